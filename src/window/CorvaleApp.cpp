/*
 * Finds the resource directory and wires the key source, dialogs, workspace and window together
 * before entering Qt's event loop. The objects are locals of run(), built so that each exists
 * before the next refers to it and destroyed in reverse once the loop returns. Two environment
 * variables add handlers that set a filter or a selection when a run finishes.
 */
#include "CorvaleApp.h"

#include "Corvale.h"
#include "CorvaleWindow.h"
#include "FileDialogs.h"
#include "KeyStore.h"
#include "Widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

std::optional<std::filesystem::path> CorvaleApp::resourceDirectory() {
    const QDir executable(QCoreApplication::applicationDirPath());
    // Order decides: a directory beside the executable wins over the shared one. A plain file of
    // that name is passed over, and canonicalFilePath() resolves the ".." and any links.
    for (const QString& candidate : {executable.filePath(QStringLiteral("resources")),
                                     executable.filePath(QStringLiteral("../share/corvale"))}) {
        const QFileInfo info(candidate);
        if (info.isDir()) {
            return std::filesystem::path(QFile::encodeName(info.canonicalFilePath()).toStdString());
        }
    }
    return std::nullopt;
}

int CorvaleApp::run(int argc, char** argv) {
    // Comes first because applicationDirPath(), the icon and the widgets need a live application
    // object.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvale"));
    QApplication::setDesktopFileName(QStringLiteral("corvale"));
    QApplication::setWindowIcon(applicationIcon());

    const auto keys = IdentifierKey::forInstallation(corvale_keychain);
    FileDialogs dialogs;
    // The lambda holds `keys` by reference and asks for the key when the workspace calls it, so
    // `keys` must outlive the workspace.
    Corvale workspace(
        dialogs, [&keys] { return IdentifierKey::obtain(*keys); }, resourceDirectory());
    workspace.setSettings(std::make_shared<UserSettings>());
    CorvaleWindow window(workspace);
    // The dialogs get their window late: the workspace needs the dialogs, and the window needs the
    // workspace.
    dialogs.setWindow(&window);
    // For tools/screenshot, whose picture shows a filter and a selected line: the filter of this
    // field is turned on, and the line of this path below the example folder is selected, once
    // the audit is back.
    if (const QString field = qEnvironmentVariable("CORVALE_SCREENSHOT_FILTER"); !field.isEmpty()) {
        // The handler stays connected, so the filter is set again at every later runFinished. A
        // name that matches no field changes nothing.
        QObject::connect(&workspace, &Corvale::runFinished, &workspace,
                         [&workspace, wanted = field.toStdString()] {
                             for (const Field f : allFields) {
                                 if (rawValue(f) == wanted) {
                                     workspace.setFilter(f);
                                 }
                             }
                         });
    }
    if (const QString path = qEnvironmentVariable("CORVALE_SCREENSHOT_SELECT"); !path.isEmpty()) {
        QObject::connect(&workspace, &Corvale::runFinished, &workspace,
                         [&workspace, wanted = path.toStdString()] {
                             for (const auto& [id, relative] : workspace.paths()) {
                                 if (relative == wanted) {
                                     workspace.setSelection(id);
                                 }
                             }
                         });
    }
    // The first show queues the workspace's startup, so the handlers above are connected before
    // that run can finish.
    window.show();
    return QApplication::exec();
}
