#pragma once
// The copy set-up's controls in the editor panel: the row check boxes, the copy panel with its
// options and range, and the button that opens it and copies (CopyRange, editing/copy_range).

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>

#include "editing/copy_range.h"
#include "editing/editor_rows.h"
#include "model/scene.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace vandro {

class EditHistory;
class ErrorReporter;
class SpinEdit;

/// The copy controls of the editor panel and their handlers.
class CopySetUp : public QObject {
    Q_OBJECT

  public:
    /// Makes the controls on `panel` at their places, the copy panel hidden. `source` tells
    /// the person the editor shows, whom a copy copies. Each copy is one step of `history`.
    CopySetUp(Scene& scene, ErrorReporter& reporter, EditHistory& history, QWidget* panel,
              std::function<int()> source);

    void CopyExecClick();
    void StartCopyChange();
    void EndCopyChange();
    void SetRandomClick();
    void SetAllClick();
    void SetNoneClick();

    bool CopyPanelShown() const { return copyPanelShown_; }
    bool RandomPosition() const { return randomPosition_; }
    std::int16_t CopyFirst() const { return copyFirst_; }
    std::int16_t CopyLast() const { return copyLast_; }

  signals:
    /// EXEC COPY wrote into the table. What a receiver writes into the table belongs to the
    /// copy's undo step.
    void copied();

  private:
    void BuildRowCheckBoxes(QWidget* panel);
    void BuildButtons(QWidget* panel);
    void BuildCopyPanel(QWidget* panel);
    void OnClick(QPushButton* button, void (CopySetUp::*handler)());
    void SetAllRowsChecked(bool checked);
    CopyOptions Options() const;

    Scene& scene_;
    ErrorReporter& reporter_;
    EditHistory& history_;
    std::function<int()> source_;

    bool copyPanelShown_ = false;
    bool randomPosition_ = false;
    std::int16_t copyFirst_ = 0;
    std::int16_t copyLast_ = 0;

    std::array<QCheckBox*, kEditorRowCount> checkBoxes_{};
    QPushButton* setAll_ = nullptr;
    QPushButton* setNone_ = nullptr;
    QPushButton* copyExec_ = nullptr;
    QFrame* copyPanel_ = nullptr;
    QCheckBox* setRandom_ = nullptr;
    QCheckBox* seqPers_ = nullptr;
    SpinEdit* startCopy_ = nullptr;
    SpinEdit* endCopy_ = nullptr;
};

}  // namespace vandro
