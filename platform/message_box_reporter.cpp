/*
 * Shows an error in a modal box that holds the caller until the user closes it.
 */
#include "platform/message_box_reporter.h"

#include <QApplication>
#include <QMessageBox>

namespace vandro {

std::string WithFullStop(std::string text) {
    // Emptiness is tested first, as back() needs a character.
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

void MessageBoxReporter::ShowError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QString::fromStdString(WithFullStop(text)), QMessageBox::Ok, parent_);
    box.exec();
}

}  // namespace vandro
