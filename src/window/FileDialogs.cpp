#include "FileDialogs.h"

#include "PhotoAudit.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString nameFilter(ReportType type) {
    return type == ReportType::json
               ? QCoreApplication::translate("FileDialogs", "JSON (*.json)")
               : QCoreApplication::translate("FileDialogs", "Comma-separated values (*.csv)");
}

QString suffix(ReportType type) {
    return type == ReportType::json ? QStringLiteral("json") : QStringLiteral("csv");
}

// Where each kind of dialog was last confirmed. Only folders the user chose themselves, kept in
// the desktop's settings for this program; nothing of it goes into a report.
QString settingsKey(const char* kind) {
    return QStringLiteral("folders/") + QLatin1String(kind);
}

// Opens the dialog where its kind was last confirmed, while that folder still exists.
void startWhereLastUsed(QFileDialog& dialog, const char* kind) {
    const QString last = QSettings().value(settingsKey(kind)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        dialog.setDirectory(last);
    }
}

// Only a confirmed dialog with a location counts; every other outcome is a cancellation.
std::optional<std::filesystem::path> answer(const char* kind, const QString& chosen) {
    QSettings settings;
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo info(chosen);
    settings.setValue(settingsKey(kind), info.isDir() ? chosen : info.absolutePath());
    return std::filesystem::path(QFile::encodeName(chosen).toStdString());
}

std::optional<std::filesystem::path> answer(QFileDialog& dialog, const char* kind) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return answer(kind, dialog.selectedFiles().front());
}

// A folder dialog that takes what was typed as the folder meant: a whole path with or without
// its last "/", one relative to the folder shown, or one below "~". Qt's own dialog takes a
// typed path it cannot match to an entry of the shown folder as that folder itself, and so
// would audit a folder nobody asked for. What is not a folder is refused here, by name, and the
// dialog stays open.
class FolderDialog : public QFileDialog {
public:
    explicit FolderDialog(QWidget* parent) : QFileDialog(parent) {
        // Qt's dialog rewrites a typed path to its last part at once, before the folder shown
        // has changed, and so loses what was meant; what the field held before Qt's own
        // rewrite is kept here. Qt's handler runs first and its rewrite arrives nested, so the
        // outer call, which comes last, carries what was typed.
        setOption(QFileDialog::DontUseNativeDialog);
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            connect(edit, &QLineEdit::textChanged, this,
                    [this](const QString& text) { typed_ = text; });
            // Once the dialog has moved into another folder, the field's text is relative to it.
            connect(this, &QFileDialog::directoryEntered, this,
                    [this, edit] { typed_ = edit->text(); });
        }
    }

    // The folder chosen, once the dialog was confirmed.
    QString chosen() const { return chosen_; }

    void accept() override {
        const QString target = typedPath();
        if (target.isEmpty()) {
            // Nothing typed: the entry selected, or the folder shown, as Qt's dialog has it.
            const QStringList files = selectedFiles();
            chosen_ = files.isEmpty() ? directory().absolutePath() : files.front();
        } else {
            chosen_ = target;
        }
        if (!takes(chosen_)) {
            chosen_.clear();
            return;
        }
        QDialog::accept();
    }

protected:
    // What the name field holds as a path, made whole; empty when nothing is typed.
    QString typedPath() const {
        QString typed = typed_.trimmed();
        // An entry picked from the list shows in quotation marks when several are.
        if (typed.size() >= 2 && typed.startsWith(QLatin1Char('"')) &&
            typed.endsWith(QLatin1Char('"'))) {
            typed = typed.mid(1, typed.size() - 2);
        }
        if (typed.isEmpty()) {
            return {};
        }
        if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) {
            typed = QDir::homePath() + typed.mid(1);
        }
        const QString whole = QDir::isAbsolutePath(typed) ? typed : directory().filePath(typed);
        return QDir::cleanPath(whole);
    }

    // False when the dialog must stay open; the user has been told why.
    virtual bool takes(const QString& path) {
        const QFileInfo info(path);
        if (info.isDir()) {
            return true;
        }
        refuse(
            info.exists() || info.isSymLink()
                ? QCoreApplication::translate(
                      "FileDialogs", "\u201c%1\u201d is not a folder. Choose a folder to audit.")
                      .arg(QDir::toNativeSeparators(path))
                : QCoreApplication::translate(
                      "FileDialogs", "There is no folder \u201c%1\u201d. Choose a folder to audit.")
                      .arg(QDir::toNativeSeparators(path)));
        return false;
    }

    void refuse(const QString& sentence) { QMessageBox::warning(this, windowTitle(), sentence); }

private:
    QString typed_;
    QString chosen_;
};

// Where a folder dialog first opens: where its kind was last confirmed, but never inside the
// folder `avoid` (the audited one), whose parent it opens in instead.
void startOutside(QFileDialog& dialog, const char* kind, const std::filesystem::path& avoid) {
    startWhereLastUsed(dialog, kind);
    if (avoid.empty()) {
        return;
    }
    const std::filesystem::path shown =
        QFile::encodeName(dialog.directory().absolutePath()).toStdString();
    try {
        if (PhotoAudit::insideScanned(avoid, shown)) {
            dialog.setDirectory(QFile::decodeName(avoid.parent_path().c_str()));
        }
    } catch (const std::exception&) {
        // A folder that cannot be resolved is no reason to keep the chooser closed.
    }
}

// The chooser of where copies go. Qt's own dialog accepts only a folder that exists and answers
// a typed new name with "Directory not found."; here a typed name that does not exist yet, in a
// folder that does, is made and chosen, as the dialog's new-folder button would have made it.
// A folder inside the audited one is refused: its copies would be audited with the photos.
class DestinationDialog : public FolderDialog {
public:
    DestinationDialog(QWidget* parent, std::filesystem::path audited)
        : FolderDialog(parent), audited_(std::move(audited)) {}

private:
    bool takes(const QString& path) override {
        const QFileInfo info(path);
        if (!audited_.empty()) {
            bool inside = false;
            try {
                inside = PhotoAudit::insideScanned(audited_, QFile::encodeName(path).toStdString());
            } catch (const std::exception&) {
                inside = false; // the run's own check names what cannot be resolved
            }
            if (inside) {
                refuse(
                    QCoreApplication::translate(
                        "FileDialogs",
                        "\u201c%1\u201d is inside the audited folder \u201c%2\u201d, so "
                        "its copies would be audited with the photos next time. "
                        "Choose a folder outside it.")
                        .arg(QDir::toNativeSeparators(path), QFile::decodeName(audited_.c_str())));
                return false;
            }
        }
        if (info.isDir()) {
            return true; // a folder that exists, as Qt's dialog takes it
        }
        // Not exists() alone: it follows links, and a link, even a dangling one, is nothing to
        // make a folder through.
        if (info.exists() || info.isSymLink()) {
            refuse(QCoreApplication::translate(
                       "FileDialogs",
                       "\u201c%1\u201d is not a folder. Choose a folder, or type the name "
                       "of a new one.")
                       .arg(info.fileName()));
            return false;
        }
        if (info.fileName().isEmpty() || !QFileInfo(info.path()).isDir()) {
            refuse(
                QCoreApplication::translate(
                    "FileDialogs", "There is no folder \u201c%1\u201d to make \u201c%2\u201d in.")
                    .arg(QDir::toNativeSeparators(info.path()), info.fileName()));
            return false;
        }
        // mkdir never follows a link in the name it makes. The mode is the umask's, as for any
        // folder the user makes; the copies' own folder inside is made the same way.
        if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0777) != 0) {
            const int error = errno;
            refuse(QCoreApplication::translate("FileDialogs",
                                               "Could not make the folder \u201c%1\u201d: %2.")
                       .arg(info.fileName(), QString::fromLocal8Bit(std::strerror(error))));
            return false;
        }
        return true;
    }

    std::filesystem::path audited_;
};

} // namespace

std::optional<std::filesystem::path> FileDialogs::chooseDirectory() {
    FolderDialog dialog(window_);
    startWhereLastUsed(dialog, "audit");
    dialog.setWindowTitle(QCoreApplication::translate("FileDialogs", "Choose a Folder to Audit"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return answer("audit", dialog.chosen());
}

std::optional<std::filesystem::path>
FileDialogs::chooseDestination(const std::filesystem::path& audited) {
    DestinationDialog dialog(window_, audited);
    startOutside(dialog, "copies", audited);
    dialog.setWindowTitle(
        QCoreApplication::translate("FileDialogs", "Choose Where to Save Verified Copies"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Our own dialog, so that it can say beforehand what will be made; it has a button for a
    // new folder, and the one chosen is never written into directly.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept,
                        QCoreApplication::translate("FileDialogs", "Save Here"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* note =
            new QLabel(QCoreApplication::translate(
                           "FileDialogs", "A new folder \u201cVerified photos \u2026\u201d is made "
                                          "inside the folder you choose."),
                       &dialog);
        note->setObjectName(QStringLiteral("destinationNote"));
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return answer("copies", dialog.chosen());
}

std::optional<std::filesystem::path> FileDialogs::saveFile(const std::string& suggestedName,
                                                           ReportType type) {
    QFileDialog dialog(window_);
    startWhereLastUsed(dialog, "reports");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter(type));
    dialog.setDefaultSuffix(suffix(type));
    dialog.selectFile(QString::fromStdString(suggestedName));
    return answer(dialog, "reports");
}

std::optional<std::filesystem::path> FileDialogs::openFile(ReportType type) {
    QFileDialog dialog(window_);
    startWhereLastUsed(dialog, "reports");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(type));
    return answer(dialog, "reports");
}

bool FileDialogs::stopCopying() {
    QMessageBox question(window_);
    question.setIcon(QMessageBox::Warning);
    // Short, so that a title bar of any width shows it whole.
    question.setWindowTitle(QCoreApplication::translate("FileDialogs", "Stop Copying?"));
    question.setText(QCoreApplication::translate("FileDialogs", "Stop writing copies and close?"));
    question.setInformativeText(QCoreApplication::translate(
        "FileDialogs", "The images not reached yet will have no copy, and the folder will be "
                       "marked as interrupted."));
    auto* stop = question.addButton(QCoreApplication::translate("FileDialogs", "Stop and Close"),
                                    QMessageBox::DestructiveRole);
    auto* goOn = question.addButton(QCoreApplication::translate("FileDialogs", "Continue Copying"),
                                    QMessageBox::RejectRole);
    question.setDefaultButton(goOn);
    question.setEscapeButton(goOn);
    question.exec();
    return question.clickedButton() == stop;
}

bool FileDialogs::showFolder(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(folder.c_str())));
}
