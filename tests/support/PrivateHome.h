#pragma once

// CTest runs each test case of a Qt suite as a process of its own, many at once. Settings, the
// identifier key and the remembered audits all live below the home folder, so processes that
// shared one would read each other's choices half-way through a case. Each process gets a home
// of its own before the application object reads where its folders are.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace Support {

class PrivateHome {
public:
    PrivateHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/corvale-home-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        setenv("HOME", folder_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_ / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder_ / ".cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ / ".local/share").c_str(), 1);
    }
    ~PrivateHome() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::filesystem::path folder_;
};

} // namespace Support
