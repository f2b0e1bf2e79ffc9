// The identifier key as a file readable only by its owner, through the engine's file layer.

#include "KeyFile.h"

#include "KeyStore.h"
#include "Limits.h"
#include "files/Names.h"
#include "files/NewFile.h"
#include "files/WholeFile.h"
#include "records/PhotoFault.h"
#include "text/Sentence.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
namespace Files = PhotoAudit::Files;

namespace IdentifierKey {
namespace {

[[noreturn]] void throwErrno(int code, const char* what, const fs::path& path) {
    throw Unavailable(PhotoAudit::sentence(
        what, path, PhotoAudit::systemReason(std::error_code(code, std::generic_category()))));
}

[[noreturn]] void refuse(const fs::path& path, const std::string& why) {
    throw Unavailable(PhotoAudit::sentence("Cannot use the key file", path, why));
}

// `path` as one word of a shell command, so the fix we print can be pasted as it is.
std::string shellWord(const std::string& path) {
    if (!path.empty() &&
        path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789/._-+,:@%=") == std::string::npos) {
        return path;
    }
    std::string word = "'";
    for (const char c : path) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

} // namespace

void makeKeyFolder(const fs::path& folder) {
    if (folder.empty()) {
        return;
    }
    if (!folder.parent_path().empty() && folder.parent_path() != folder) {
        fs::create_directories(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throwErrno(errno, "Cannot create the folder", folder);
    }
}

std::optional<StoredKey> readKeyFile(const fs::path& file) {
    const Files::Descriptor fd = Files::openToRead(file);
    if (!fd) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        if (errno == ELOOP) {
            refuse(file, Fault::isLink);
        }
        throwErrno(errno, "Cannot read the key file", file);
    }
    std::string bytes;
    try {
        Files::readWhole(fd, PhotoAudit::Limits::keyFileBytes, bytes);
    } catch (const PhotoFault& fault) {
        refuse(file, fault.kind() == PhotoFault::Kind::overLimit ? "it is larger than a key can be"
                                                                 : fault.reason());
    } catch (const std::system_error& error) {
        throwErrno(error.code().value(), "Cannot read the key file", file);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throwErrno(errno, "Cannot read the key file", file);
    }
    return StoredKey{std::move(bytes),
                     (info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0};
}

bool createKeyFile(const fs::path& file, const std::string& bytes) {
    const fs::path folderPath = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const Files::Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        throwErrno(errno, "Cannot create the key file", file);
    }
    const std::string name = file.filename().string();
    const std::string_view text(bytes);
    const auto write = [&](const Files::Descriptor& fd) {
        if (const int error = Files::writeAll(fd.get(), text); error != 0) {
            throwErrno(error, "Cannot write the key file", file);
        }
        if (::fsync(fd.get()) != 0) {
            throwErrno(errno, "Cannot write the key file", file);
        }
    };

    // The bytes go to a private temporary file that a no-replace move then puts in place: it
    // fails when the name exists, like O_EXCL, and unlike O_EXCL on the final name it never
    // shows a half-written key to a process that reads at the wrong moment.
    std::string temporary;
    Files::Descriptor fd;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temporary = Files::randomName("." + name + ".", 6, "", Files::Letters::lower);
        fd = Files::createNew(folder.get(), temporary.c_str(), 0600);
        if (!fd && errno != EEXIST) {
            throwErrno(errno, "Cannot create the key file", file);
        }
    }
    if (!fd) {
        throwErrno(EEXIST, "Cannot create the key file", file);
    }
    try {
        write(fd);
        if (const int error = fd.close(); error != 0) {
            throwErrno(error, "Cannot write the key file", file);
        }
    } catch (...) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        throw;
    }
    const int moved = Files::moveNoReplace(folder.get(), temporary.c_str(), name.c_str());
    if (moved == 0) {
        return true;
    }
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    if (moved == EEXIST) {
        return false;
    }
    // File systems without hard links or a no-replace rename get O_EXCL on the name itself.
    if (moved != EPERM && moved != EOPNOTSUPP && moved != ENOSYS) {
        throwErrno(moved, "Cannot create the key file", file);
    }
    const Files::Descriptor direct = Files::createNew(folder.get(), name.c_str(), 0600);
    if (!direct) {
        if (errno == EEXIST) {
            return false;
        }
        throwErrno(errno, "Cannot create the key file", file);
    }
    write(direct);
    return true;
}

FileStore::FileStore(fs::path file) : file_(std::move(file)) {}

std::string FileStore::key() {
    const auto use = [this](StoredKey stored) {
        requireStrong(stored.bytes, "The key file " + PhotoAudit::quotedName(file_),
                      "Remove the file to have a new 32-byte key made, or give a longer one.");
        // Still used: a cluster's secret files are often mounted readable by a group, and
        // refusing them would stop every run there; the user learns of it and can decide.
        warning_.reset();
        if (stored.shared) {
            warning_ = PhotoAudit::sentence("Other users may read or change the key file", file_,
                                            "it is used all the same") +
                       " Keep it private with: chmod 600 " + shellWord(file_.string());
        }
        return std::move(stored.bytes);
    };
    if (auto stored = readKeyFile(file_)) {
        return use(std::move(*stored));
    }
    makeKeyFolder(file_.parent_path());
    auto made = randomKey();
    if (createKeyFile(file_, made)) {
        return made;
    }
    // Another process created the file between our look and our move: its key is the key.
    if (auto stored = readKeyFile(file_)) {
        return use(std::move(*stored));
    }
    throw Unavailable("The key file " + PhotoAudit::quotedName(file_) +
                      " vanished while it was being created.");
}

fs::path dataFolder() {
    // XDG's base directory rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg) / "corvale";
    }
    fs::path home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
        home = env;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
        home = entry->pw_dir;
    }
    return home / ".local" / "share" / "corvale";
}

} // namespace IdentifierKey
