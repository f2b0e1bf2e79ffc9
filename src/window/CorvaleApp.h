#pragma once

// The application: starts Qt and opens the one window over a new workspace.

#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

class CorvaleApp {
public:
    // Runs the application loop until the window closes; returns the loop's exit code.
    static int run(int argc, char** argv);

    // The application's resource directory: "resources" next to the executable in a build
    // tree, <prefix>/share/corvale once installed; none when neither exists.
    static std::optional<std::filesystem::path> resourceDirectory();

    // The folders and files named on the command line, after the program's name, as the
    // desktop entry's %F hands them over; none when an argument is an option we do not know.
    static std::optional<std::vector<std::filesystem::path>>
    openedItems(const QStringList& arguments);
};
