#include "FileDialogs.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

QString nameFilter(ReportType type) {
    return type == ReportType::json ? QObject::tr("JSON (*.json)")
                                    : QObject::tr("Comma-separated values (*.csv)");
}

QString suffix(ReportType type) {
    return type == ReportType::json ? QStringLiteral("json") : QStringLiteral("csv");
}

// Only a confirmed dialog with a location counts; every other outcome is a cancellation.
std::optional<std::filesystem::path> answer(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

} // namespace

std::optional<std::filesystem::path> FileDialogs::chooseDirectory() {
    QFileDialog dialog(window_);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return answer(dialog);
}

std::optional<std::filesystem::path> FileDialogs::saveFile(const std::string& suggestedName,
                                                           ReportType type) {
    QFileDialog dialog(window_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter(type));
    dialog.setDefaultSuffix(suffix(type));
    dialog.selectFile(QString::fromStdString(suggestedName));
    return answer(dialog);
}

std::optional<std::filesystem::path> FileDialogs::openFile(ReportType type) {
    QFileDialog dialog(window_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(type));
    return answer(dialog);
}

bool FileDialogs::stopCopying() {
    QMessageBox question(window_);
    question.setIcon(QMessageBox::Warning);
    question.setWindowTitle(QObject::tr("Copies are being written"));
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
