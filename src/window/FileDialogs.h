#pragma once

// The real dialogs: modal QFileDialogs and one question over the window. Each kind of dialog
// opens where the same kind was last confirmed, also in a later session.

#include "Dialogs.h"

#include <QPointer>
#include <QWidget>

class FileDialogs : public Dialogs {
public:
    FileDialogs() = default;
    // The window the dialogs are modal to; set once the window exists.
    void setWindow(QWidget* window) { window_ = window; }

    std::optional<std::filesystem::path> chooseDirectory() override;
    std::optional<std::filesystem::path>
    chooseDestination(const std::filesystem::path& audited = {}) override;
    std::optional<std::filesystem::path> saveFile(const std::string& suggestedName,
                                                  ReportType type) override;
    std::optional<std::filesystem::path> openFile(ReportType type) override;
    bool stopCopying() override;
    bool showFolder(const std::filesystem::path& folder) override;

private:
    QPointer<QWidget> window_;
};
