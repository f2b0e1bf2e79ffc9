#include "KeystoreModule.h"

#include "KeyStore.h"
#include "PhotoAudit.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace KeystoreModule {
namespace {

const CorvaleKeychain* loaded = nullptr;
CorvaleKeychainClose* closeModule = nullptr;

// Installed, the module sits in the package's private library folder, found relative to this
// program so that a package unpacked elsewhere still finds its own; in a build tree it sits
// beside the program.
std::vector<fs::path> candidates() {
    std::error_code ec;
    const auto self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    const auto folder = self.parent_path();
    return {(folder / CORVALE_KEYSTORE_FROM_BINDIR / CORVALE_KEYSTORE_MODULE).lexically_normal(),
            folder / CORVALE_KEYSTORE_MODULE};
}

[[noreturn]] void unavailable(const fs::path& module, const std::string& why) {
    throw IdentifierKey::Unavailable(PhotoAudit::sentence(
        "The desktop's secret store cannot be asked without its module", module, why));
}

} // namespace

const CorvaleKeychain* door() {
    if (loaded != nullptr) {
        return loaded;
    }
    const auto places = candidates();
    if (places.empty()) {
        unavailable(CORVALE_KEYSTORE_MODULE, "this program cannot tell which folder it is in");
    }
    for (const auto& module : places) {
        struct stat info {};
        if (::stat(module.c_str(), &info) != 0) {
            continue;
        }
        // The loader's own message names symbols and search paths; the person needs the file.
        void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            unavailable(module, "it could not be loaded from " + module.parent_path().string());
        }
        auto* openModule =
            reinterpret_cast<CorvaleKeychainOpen*>(::dlsym(handle, "corvale_keychain_open"));
        closeModule =
            reinterpret_cast<CorvaleKeychainClose*>(::dlsym(handle, "corvale_keychain_close"));
        if (openModule == nullptr || closeModule == nullptr) {
            unavailable(module, module.parent_path().string() + " holds another program's file");
        }
        loaded = openModule();
        if (loaded == nullptr) {
            unavailable(module, "it could not start the secret store's connection");
        }
        // Never unloaded: Qt's threads and the application object live until the process ends.
        return loaded;
    }
    unavailable(places.front(), "it is not in " + places.front().parent_path().string());
}

void finish(int status) {
    if (loaded == nullptr) {
        return;
    }
    if (loaded->unanswered() != 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    closeModule();
}

} // namespace KeystoreModule
