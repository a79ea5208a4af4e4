#pragma once
// The copy set-up's controls in the editor panel: the row check boxes, the copy panel with its
// options and range, and the button that opens it and copies (CopyRange, editing/copy_range).
// Whether the copy panel is shown and which boxes are checked is read from the controls
// themselves; the range is kept apart, as the last integer each range box held.

#include <QObject>
#include <array>
#include <cstdint>

#include "editing/copy_range.h"
#include "editing/editor_rows.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace vandro {

class ErrorReporter;
class SpinEdit;

/// The copy controls of the editor panel and their handlers.
class CopySetUp : public QObject {
    Q_OBJECT

  public:
    /// Makes the controls on `panel` at their places, the copy panel hidden.
    CopySetUp(ErrorReporter& reporter, QWidget* panel);

    bool CopyPanelShown() const;
    bool RandomPosition() const;
    /// The range as FIRST and LAST last held it (PersonIndexOf the table's count).
    int CopyFirst() const { return copyFirst_; }
    int CopyLast() const { return copyLast_; }
    /// The persons of the table the range names: how FIRST and LAST read their values.
    void SetPersonCount(int count) { personCount_ = count; }

  signals:
    /// EXEC COPY: the person the editor shows is to be copied onto persons `first` to `last`
    /// with `options` (CopyRange). The editor makes the copy, as one undo step, before the
    /// handler goes on.
    void copyRequested(int first, int last, const vandro::CopyOptions& options);

  private:
    // The handlers of the copy controls, reached only through the controls themselves.
    void CopyExecClick();
    void StartCopyChange();
    void EndCopyChange();
    void SetAllClick();
    void SetNoneClick();

    void BuildRowCheckBoxes(QWidget* panel);
    void BuildButtons(QWidget* panel);
    void BuildCopyPanel(QWidget* panel);
    void OnClick(QPushButton* button, void (CopySetUp::*handler)());
    void SetAllRowsChecked(bool checked);
    CopyOptions Options() const;

    ErrorReporter& reporter_;

    int copyFirst_ = 0;
    int copyLast_ = 0;
    int personCount_ = kFilePersonCount;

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
