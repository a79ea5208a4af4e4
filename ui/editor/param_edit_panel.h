#pragma once
// The parameter editor: the light-green panel that shows one person of the table at a time as
// twenty labelled rows of boxes and writes every change of a box straight into that person's
// record. The copy set-up's controls live in the same panel.
//
// The handlers carry the names of the controls they answer. Each runs through RunGuarded when
// a user action starts it; called by the program (the window, or another handler) it lets an
// error reach its caller.

#include <QFrame>
#include <array>

#include "ui/editor/copy_setup.h"
#include "ui/editor/editor_rows.h"
#include "view/app_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vandro {

class ErrorReporter;
class RowLabelImage;
class SpinEdit;
class UpDown;

class ParamEditPanel : public QFrame {
    Q_OBJECT

  public:
    /// The panel, 353 by 569 pixels, with the copy panel hidden and the selector showing 1.
    ParamEditPanel(AppState& state, ErrorReporter& reporter, QWidget* parent = nullptr);

    /// The answer to a finished load step: the selector to 0, the row labels drawn, person 0
    /// shown.
    void AnswerTableLoaded();
    /// Draws the twenty row labels into `Image1`.
    void DrawRowLabels();
    /// Puts person `i`'s values into the rows. Every box whose text changes writes its rounded
    /// and limited value back into the record of `currentPerson`. An index outside 0 to 255
    /// shows nothing.
    void ShowPerson(int i);
    /// Sets the selector to `i`, which shows that person (a click on the person in the arena).
    void SelectPerson(int i);

    // Parameter editor
    void SetPersonNumChange();
    void SpinEdit1Change() { SpinEditChange(1); }
    void SpinEdit2Change() { SpinEditChange(2); }
    void SpinEdit3Change() { SpinEditChange(3); }
    void SpinEdit4Change() { SpinEditChange(4); }
    void SpinEdit5Change() { SpinEditChange(5); }
    void SpinEdit6Change() { SpinEditChange(6); }
    void SpinEdit7Change() { SpinEditChange(7); }
    void SpinEdit8Change() { SpinEditChange(8); }
    void SpinEdit9Change() { SpinEditChange(9); }
    void SpinEdit10Change() { SpinEditChange(10); }
    void SpinEdit11Change() { SpinEditChange(11); }
    void SpinEdit12Change() { SpinEditChange(12); }
    void SpinEdit13Change() { SpinEditChange(13); }
    void SpinEdit14Change() { SpinEditChange(14); }
    void SpinEdit15Change() { SpinEditChange(15); }
    void SpinEdit16Change() { SpinEditChange(16); }
    void SpinEdit17Change() { SpinEditChange(17); }
    void SpinEdit18Change() { SpinEditChange(18); }
    /// The change handler of `SpinEdit<spinEdit>`, 1 to 18.
    void SpinEditChange(int spinEdit);
    void SeekUpDownClick();
    void SeekDestinClick();
    void ActInactClick();
    void ClearAllClick();

    // Copy set-up
    void CopyExecClick();
    void StartCopyChange();
    void EndCopyChange();
    void SetRandomClick();
    void SetAllClick();
    void SetNoneClick();

    // The controls, by the names the program gives them; the panel owns them.
    // `SpinEdits[n - 1]` is `SpinEdit<n>` and `CheckBoxes[n - 1]` is `CheckBox<n>`.
    QLabel* Label1 = nullptr;
    SpinEdit* SetPersonNum = nullptr;  ///< the person selector
    RowLabelImage* Image1 = nullptr;   ///< the row labels
    std::array<SpinEdit*, kSpinEditCount> SpinEdits{};
    QLineEdit* SeekEd = nullptr;  ///< shows the seek mode; typing in it has no effect
    UpDown* SeekUpDown = nullptr;
    UpDown* SeekDestin = nullptr;  ///< a second seek-mode up-down that follows only its clicks
    QLineEdit* ActEdit = nullptr;  ///< shows the activity; typing in it has no effect
    UpDown* ActInact = nullptr;
    QPushButton* ClearAll = nullptr;
    std::array<QCheckBox*, kEditorRowCount> CheckBoxes{};  ///< the rows a copy takes
    QPushButton* SetAll = nullptr;
    QPushButton* SetNone = nullptr;
    QPushButton* CopyExec = nullptr;
    QFrame* CopyPanel = nullptr;  ///< the copy options, shown between SET UP and EXEC COPY
    QCheckBox* SetRandom = nullptr;
    QCheckBox* SeqPers = nullptr;
    QLabel* Label2 = nullptr;
    SpinEdit* StartCopy = nullptr;
    QLabel* Label3 = nullptr;
    SpinEdit* EndCopy = nullptr;

  private:
    void BuildPersonSelector();
    void BuildRows();
    void BuildModeRows();
    void BuildCopyControls();
    void BuildCopyPanel();
    /// Connects a button's click to a handler entered through RunGuarded.
    void OnClick(QPushButton* button, void (ParamEditPanel::*handler)());

    /// The record of `currentPerson`, or nullptr when the selector names no record.
    PersonRecord* ShownRecord();
    void SetSeekMode(int seekMode);
    void SetAllRowsChecked(bool checked);
    CopyRows CheckedRows() const;

    AppState& state_;
    ErrorReporter& reporter_;
};

}  // namespace vandro
