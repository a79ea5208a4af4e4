#include "ui/qt_file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace vandro {
namespace {

QString StartPath(const FileDialogRequest& request) {
    const QString folder = QString::fromStdString(request.startFolder);
    if (request.fileName.empty()) return folder;
    // The last name used is offered again, in the starting folder.
    const QString name = QFileInfo(QString::fromStdString(request.fileName)).fileName();
    return QDir(folder).filePath(name);
}

std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace

QString QtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    if (parts.size() != 2) return QString::fromStdString(filter);
    return QStringLiteral("%1 (%2)").arg(parts[0], parts[1]);
}

std::optional<std::string> QtFileChooser::ChooseOpen(const FileDialogRequest& request) {
    return Chosen(QFileDialog::getOpenFileName(parent_, QString(), StartPath(request),
                                               QtFilter(request.filter)));
}

std::optional<std::string> QtFileChooser::ChooseSave(const FileDialogRequest& request) {
    return Chosen(QFileDialog::getSaveFileName(parent_, QString(), StartPath(request),
                                               QtFilter(request.filter)));
}

bool QtFileChooser::ConfirmReplace(const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    return QMessageBox::question(
               parent_, QString(),
               QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace vandro
