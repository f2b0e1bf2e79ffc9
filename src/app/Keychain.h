#pragma once

// The desktop's secret store (Secret Service, Keychain, Credential Manager) behind a table of
// plain C functions. The window links the door in; the command line loads it, with Qt and
// QtKeychain, from the keystore module only when the installation's key is asked of the secret
// store, so that its other runs load no Qt at all. Plain C, so that the module and the program
// that loads it share no C++ objects, exceptions or allocations.

#include <stddef.h>

extern "C" {

enum CorvaleKeychainAnswer {
    corvaleKeychainFound = 0,
    corvaleKeychainMissing = 1,
    // No store answered in time, or it refused; the entry's state is unknown.
    corvaleKeychainSilent = 2
};

struct CorvaleKeychain {
    // Reads the key's entry, waiting at most `timeoutMs`; returns a CorvaleKeychainAnswer. When
    // found, `take` receives the bytes before read() returns.
    int (*read)(long timeoutMs, void (*take)(void* context, const char* bytes, size_t size),
                void* context);
    // 1 once the store has confirmed that it holds `bytes` under the entry, else 0.
    int (*write)(long timeoutMs, const char* bytes, size_t size);
    // 1 while a request sent to the store is still without an answer (one that timed out, most
    // likely on a bus that accepts connections but never replies), else 0.
    int (*unanswered)(void);
};

// The door. A QCoreApplication must exist; without one the store stays silent.
const CorvaleKeychain* corvale_keychain(void);

// The keystore module's two entry points, which the program finds by name. open() makes an
// application object for a program that has none, and returns the door, or null when that
// failed; close() ends that application object (Qt's shutdown, the keychain thread's end) and
// must not be called while a request is unanswered.
typedef const CorvaleKeychain* CorvaleKeychainOpen(void);
typedef void CorvaleKeychainClose(void);
}

namespace IdentifierKey {

// The entry's name in every store, and the secret store's service name.
inline constexpr const char* entryName = "manifestKey";
inline constexpr const char* serviceName = "Corvale";

} // namespace IdentifierKey
