#pragma once
// The file dialogs of the program: Qt's own, which confirm before a save replaces a file and
// refuse to open a name that does not exist.

#include <QString>

#include "control/file_chooser.h"

class QWidget;

namespace vandro {

class QtFileChooser : public FileChooser {
  public:
    explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::string> ChooseOpen(const FileDialogRequest& request) override;
    std::optional<std::string> ChooseSave(const FileDialogRequest& request) override;
    bool ConfirmReplace(const std::string& path) override;
    bool ConfirmOtherForm(const std::string& reason, const std::string& path) override;

  private:
    QWidget* parent_;
};

/// A filter as "Person Parameters|*.per" turned into Qt's "Person Parameters (*.per)".
QString QtFilter(const std::string& filter);

}  // namespace vandro
