#include "FileDialogs.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString nameFilter(ReportType type) {
    return type == ReportType::json ? QObject::tr("JSON (*.json)")
                                    : QObject::tr("Comma-separated values (*.csv)");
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
std::optional<std::filesystem::path> answer(QFileDialog& dialog, const char* kind) {
    QSettings settings;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().front();
    const QFileInfo info(chosen);
    settings.setValue(settingsKey(kind), info.isDir() ? chosen : info.absolutePath());
    return std::filesystem::path(QFile::encodeName(chosen).toStdString());
}

// The chooser of where copies go. Qt's own dialog accepts only a folder that exists and answers
// a typed new name with "Directory not found."; here a typed name that does not exist yet, in a
// folder that does, is made and chosen, as the dialog's new-folder button would have made it.
class DestinationDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && !madeOrRefused(chosen.front())) {
            return;
        }
        QFileDialog::accept();
    }

private:
    // False when the dialog must stay open: the name is taken by something that is not a
    // folder, or the folder could not be made; the user is told which and why.
    bool madeOrRefused(const QString& path) {
        const QFileInfo info(path);
        if (info.isDir()) {
            return true; // a folder that exists, as Qt's dialog takes it
        }
        // Not exists() alone: it follows links, and a link, even a dangling one, is nothing to
        // make a folder through.
        if (info.exists() || info.isSymLink()) {
            refuse(QObject::tr("\u201c%1\u201d is not a folder. Choose a folder, or type the name "
                               "of a new one.")
                       .arg(info.fileName()));
            return false;
        }
        if (info.fileName().isEmpty() || !QFileInfo(info.path()).isDir()) {
            return true; // no folder to make it in: Qt's own message says so
        }
        // mkdir never follows a link in the name it makes. The mode is the umask's, as for any
        // folder the user makes; the copies' own folder inside is made the same way.
        if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0777) != 0) {
            const int error = errno;
            refuse(QObject::tr("Could not make the folder \u201c%1\u201d: %2.")
                       .arg(info.fileName(), QString::fromLocal8Bit(std::strerror(error))));
            return false;
        }
        return true;
    }

    void refuse(const QString& sentence) { QMessageBox::warning(this, windowTitle(), sentence); }
};

} // namespace

std::optional<std::filesystem::path> FileDialogs::chooseDirectory() {
    QFileDialog dialog(window_);
    startWhereLastUsed(dialog, "audit");
    dialog.setWindowTitle(QObject::tr("Choose a Folder to Audit"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return answer(dialog, "audit");
}

std::optional<std::filesystem::path> FileDialogs::chooseDestination() {
    DestinationDialog dialog(window_);
    startWhereLastUsed(dialog, "copies");
    dialog.setWindowTitle(QObject::tr("Choose Where to Save Verified Copies"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Our own dialog, so that it can say beforehand what will be made; it has a button for a
    // new folder, and the one chosen is never written into directly.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, QObject::tr("Save Here"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* note =
            new QLabel(QObject::tr("A new folder \u201cVerified photos \u2026\u201d is made "
                                   "inside the folder you choose."),
                       &dialog);
        note->setObjectName(QStringLiteral("destinationNote"));
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return answer(dialog, "copies");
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
    question.setWindowTitle(QObject::tr("Stop Copying?"));
    question.setText(QObject::tr("Stop writing copies and close?"));
    question.setInformativeText(
        QObject::tr("The images not reached yet will have no copy, and the folder will be "
                    "marked as interrupted."));
    auto* stop = question.addButton(QObject::tr("Stop and Close"), QMessageBox::DestructiveRole);
    auto* goOn = question.addButton(QObject::tr("Continue Copying"), QMessageBox::RejectRole);
    question.setDefaultButton(goOn);
    question.setEscapeButton(goOn);
    question.exec();
    return question.clickedButton() == stop;
}

bool FileDialogs::showFolder(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(folder.c_str())));
}
