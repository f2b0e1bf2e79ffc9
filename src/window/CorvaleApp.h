#pragma once

// The application: starts Qt and opens the one window over a new workspace.

#include <filesystem>
#include <optional>

class CorvaleApp {
public:
    // Runs the application loop until the window closes; returns the loop's exit code.
    static int run(int argc, char** argv);

    // The application's resource directory: "resources" next to the executable in a build
    // tree, <prefix>/share/corvale once installed; none when neither exists.
    static std::optional<std::filesystem::path> resourceDirectory();
};
