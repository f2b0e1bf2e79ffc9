#include "CorvaleApp.h"

#include "Corvale.h"
#include "CorvaleWindow.h"
#include "FileDialogs.h"
#include "KeyStore.h"
#include "Translations.h"
#include "Widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QStringList>
#include <QUrl>
#include <cstdio>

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

std::optional<std::vector<std::filesystem::path>>
CorvaleApp::openedItems(const QStringList& arguments) {
    std::vector<std::filesystem::path> items;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnd && argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return std::nullopt; // Qt has taken its own options out already
        } else {
            // A file manager may hand over a file: URL where a path was asked for.
            const QUrl url(argument);
            const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
            items.emplace_back(QFile::encodeName(path).toStdString());
        }
    }
    return items;
}

int CorvaleApp::run(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvale"));
    QApplication::setDesktopFileName(QStringLiteral("corvale"));
    QApplication::setWindowIcon(applicationIcon());
    // Read before anything else is set up: an unknown option is refused at once.
    QStringList arguments = QCoreApplication::arguments();
    const auto language = Translations::takeLanguage(arguments);
    const auto items = openedItems(arguments);
    if (!items) {
        std::fprintf(stderr,
                     "Usage: corvale [--language NAME] [DIR | FILE]\nTry corvale --help.\n");
        return 2;
    }

    // The system's language, or the one asked for: a tester's way to see another one.
    const QLocale locale = language ? QLocale(*language) : QLocale::system();
    if (language) {
        QLocale::setDefault(locale);
    }
    const auto resources = resourceDirectory();
    Translations translations(resources ? QFile::decodeName((*resources / "translations").c_str())
                                        : QString());
    translations.install(locale);

    const auto keys = IdentifierKey::forInstallation(corvale_keychain);
    FileDialogs dialogs;
    Corvale workspace(
        dialogs, [&keys] { return IdentifierKey::obtain(*keys); }, resources);
    workspace.setSettings(std::make_shared<UserSettings>());
    workspace.setRemembered(PhotoAudit::rememberedFolder());
    CorvaleWindow window(workspace);
    dialogs.setWindow(&window);
    // For tools/screenshot, whose picture shows a filter and a selected line: the filter of this
    // field is turned on, and the line of this path below the example folder is selected, once
    // the audit is back.
    if (const QString field = qEnvironmentVariable("CORVALE_SCREENSHOT_FILTER"); !field.isEmpty()) {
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
                             for (const auto& item : workspace.items()) {
                                 if (item.path == wanted) {
                                     workspace.setSelection(item.row.id());
                                 }
                             }
                         });
    }
    // What the desktop hands over ("Open with", a file manager's drop on the launcher, a
    // terminal): the first item. Audited before the window first shows, so the example audit,
    // which waits for an empty workspace, never starts.
    if (!items->empty()) {
        workspace.open(items->front());
    }
    // The default size where the screen has room for it; on a small screen, the screen less
    // what its title bar takes.
    if (const QScreen* screen = window.screen()) {
        window.resize(CorvaleWindow::initialSize(screen->availableGeometry().size() -
                                                 QSize(0, CorvaleWindow::titleBarAllowance)));
    }
    window.show();
    return QApplication::exec();
}
