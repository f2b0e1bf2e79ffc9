#pragma once

// The keystore module (the desktop's secret store, with Qt and QtKeychain), loaded when the
// installation's key is first asked of the secret store and at no other time.

#include "Keychain.h"

namespace KeystoreModule {

// The door of the module, loaded on the first call. Throws IdentifierKey::Unavailable, with a
// sentence that names the module, when it is missing or cannot be loaded.
const CorvaleKeychain* door();

// At the end of a run: ends the module's application object, or, while a request to the secret
// store is unanswered, ends the process with `status` at once (every file is written and
// closed by then), since Qt's shutdown would wait for a bus that never answers. Nothing when the
// module was never loaded.
void finish(int status);

} // namespace KeystoreModule
