#include "ui/qt_file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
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

// "GIF animation (*.gif)" -> "gif"; empty when the filter names no single extension.
QString SuffixOfFilter(const QString& qtFilter) {
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
    const QRegularExpressionMatch match = pattern.match(qtFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// Once a dialog has closed, the window it belongs to takes the keyboard back: with no window
// manager to give it back, keys would reach it only after a click.
void GiveTheKeysBack(QWidget* parent) {
    if (parent != nullptr) parent->window()->activateWindow();
}

}  // namespace

QString QtFilter(const std::string& filter) {
    QStringList qtFilters;
    for (const QString& one : QString::fromStdString(filter).split(QStringLiteral(";;"))) {
        const QStringList parts = one.split('|');
        qtFilters << (parts.size() == 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1]) : one);
    }
    return qtFilters.join(QStringLiteral(";;"));
}

std::optional<std::string> QtFileChooser::ChooseOpen(const FileDialogRequest& request) {
    const QString path = QFileDialog::getOpenFileName(parent_, QString(), StartPath(request),
                                                      QtFilter(request.filter));
    GiveTheKeysBack(parent_);
    return Chosen(path);
}

std::optional<std::string> QtFileChooser::ChooseSave(const FileDialogRequest& request) {
    QString selected;
    QString path = QFileDialog::getSaveFileName(parent_, QString(), StartPath(request),
                                                QtFilter(request.filter), &selected);
    GiveTheKeysBack(parent_);
    // Where the dialog offers a choice of file types (the video's), the type decides the
    // format: a name typed without an extension takes the chosen type's.
    const bool typeChoice = request.filter.find(";;") != std::string::npos;
    if (!path.isEmpty() && typeChoice && QFileInfo(path).suffix().isEmpty()) {
        const QString suffix = SuffixOfFilter(selected);
        if (!suffix.isEmpty()) {
            path += '.' + suffix;
            if (QFileInfo::exists(path) && !ConfirmReplace(path.toStdString())) return std::nullopt;
        }
    }
    return Chosen(path);
}

bool QtFileChooser::ConfirmReplace(const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    return QMessageBox::question(
               parent_, QString(),
               QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool QtFileChooser::ConfirmOtherForm(const std::string& reason, const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    return QMessageBox::question(parent_, QString(),
                                 QStringLiteral("This scene cannot be saved as named: %1.\nSave "
                                                "it as %2 instead?")
                                     .arg(QString::fromStdString(reason), name),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

}  // namespace vandro
