#pragma once

// The dialogs that the commands open, and the one hand-over to the desktop (showing a folder in
// the file manager). The window supplies the real, modal ones; tests answer them from a script. A
// file dialog answers a location or "cancelled" (no value), and a cancelled dialog makes its
// command do nothing at all.

#include <filesystem>
#include <optional>
#include <string>

// The report formats that the save and open dialogs offer, one per dialog.
enum class ReportType { json, csv };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A directory picker: directories only, one of them.
    virtual std::optional<std::filesystem::path> chooseDirectory() = 0;

    // The picker of where copies go: a folder, a new one allowed, inside which the copy run
    // makes its own, never one inside `audited`, the folder whose photos are copied. By default
    // the plain directory picker.
    virtual std::optional<std::filesystem::path>
    chooseDestination(const std::filesystem::path& audited = {}) {
        (void)audited;
        return chooseDirectory();
    }

    // A save dialog proposing `suggestedName`, offering the one file type `type`.
    virtual std::optional<std::filesystem::path> saveFile(const std::string& suggestedName,
                                                          ReportType type) = 0;

    // An open dialog for one existing file of type `type`; no folders.
    virtual std::optional<std::filesystem::path> openFile(ReportType type) = 0;

    // Asked when the window is closed while copies are being written: true to stop the run and
    // close, false (the safe answer, also for a dismissed question) to go on copying.
    virtual bool stopCopying() = 0;

    // Opens `folder` in the desktop's file manager; false when nothing took it.
    virtual bool showFolder(const std::filesystem::path& folder) = 0;

protected:
    Dialogs() = default;
    Dialogs(const Dialogs&) = default;
    Dialogs& operator=(const Dialogs&) = default;
};
