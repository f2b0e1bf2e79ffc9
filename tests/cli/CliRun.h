#pragma once

// Runs the built corvale-cli through the shell, its output and errors caught in files, for the
// end-to-end tests: the exit status and both streams come back whole.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace cli_test {

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void put(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// `argument` in single quotes, as the shell takes it word for word.
inline std::string quoted(const std::string& argument) {
    std::string result = "'";
    for (const char c : argument) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

struct Invocation {
    std::vector<std::string> arguments;
    std::optional<std::string> input; // standard input; /dev/null without one
    std::string program = CORVALE_CLI;
    // What the shell puts before the program: variable assignments, or a command that runs it
    // as another user.
    std::string prefix;
};

// A fresh folder for one suite's runs, made the children's home, data and cache folders and
// session bus address, so that no run reaches the user's files or secret store, even one that
// forgets
// --key-file.
inline std::filesystem::path isolatedScratch(const std::string& name) {
    auto pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    const std::filesystem::path scratch = pattern;
    ::setenv("HOME", (scratch / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (scratch / "no-bus").string()).c_str(), 1);
    return scratch;
}

// Runs `call` with its streams in files named after `stem` (stem.out, stem.err, and stem.in for
// the input), which must be unique to the call.
inline Outcome runCli(const std::filesystem::path& stem, const Invocation& call) {
    const std::string base = stem.string();
    std::string command = call.prefix + " " + quoted(call.program);
    for (const auto& argument : call.arguments) {
        command += " " + quoted(argument);
    }
    const std::string in = call.input ? base + ".in" : "/dev/null";
    if (call.input) {
        put(in, *call.input);
    }
    command += " >" + quoted(base + ".out") + " 2>" + quoted(base + ".err") + " <" + quoted(in);
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(base + ".out"), slurp(base + ".err")};
}

} // namespace cli_test
