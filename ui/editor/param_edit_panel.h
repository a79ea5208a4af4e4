#pragma once
// The parameter editor: the light-green panel that shows one person of the table at a time as
// twenty labelled rows of boxes and writes every change of a box straight into that person's
// record. The copy set-up's controls live in the same panel.
//
// The handlers carry the names of the controls they answer; the eighteen boxes share one that
// takes the box's number. The controls' signals enter them through RunGuarded, also when the
// program sets a box's value; called by the program (the window, or a test) a handler lets an
// error reach its caller. The controls are the panel's own, named by their roles
// (`SpinEdit1`, `SeekUpDown`, ...) with setObjectName.
//
// Every change the panel makes to the table is an undo step of its history (Ctrl+Z undoes,
// Ctrl+Shift+Z and Ctrl+Y redo while the panel is shown). The values a show writes back into a
// record when a person is selected are no step of their own.

#include <QFrame>
#include <array>
#include <cstdint>

#include "editing/copy_range.h"
#include "editing/edit_history.h"
#include "editing/editor_rows.h"
#include "model/scene.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vandro {

class CopySetUp;
class ErrorReporter;
class RowLabelImage;
class SpinEdit;
class UpDown;

class ParamEditPanel : public QFrame {
    Q_OBJECT

  public:
    /// The panel, 353 by 569 pixels, closed, with the copy panel hidden and the selector
    /// showing 1. It edits the table of `scene`; the copy set-up draws from its generator.
    ParamEditPanel(Scene& scene, ErrorReporter& reporter, QWidget* parent = nullptr);

    /// Opens the editor (EDIT PAR): shows the current person and the panel.
    void Open();
    /// Closes it (END EDIT): hides the panel.
    void Close();
    bool EditMode() const { return editMode_; }

    /// The person shown, as the selector last set it: 0 to the table's last person, or
    /// outside when a value typed into the selector names no record.
    int CurrentPerson() const { return currentPerson_; }

    /// The answer to a finished load step: the selector and the person boxes over the table's
    /// persons, the selector to 0, the row labels drawn, person 0 shown.
    void AnswerTableLoaded();
    /// Draws the twenty row labels into `Image1`.
    void DrawRowLabels();
    /// Puts person `i`'s values into the rows. Every box whose text changes writes its rounded
    /// and limited value back into the record of the current person. An index outside the
    /// table shows nothing.
    void ShowPerson(int i);
    /// Sets the selector to `i`, which shows that person (a click on the person in the arena).
    void SelectPerson(int i);

    /// A drag in the arena moved the current person's start to (x, y) world units: the InitX
    /// and InitY boxes take the values, rounded to whole units and limited to their ranges, and
    /// store them. With `movePosition` (the scene is stopped) the person stands there too. The
    /// moves of one drag, numbered `drag` (1 or more), are one undo step.
    void DragStartTo(double x, double y, bool movePosition, int drag);
    /// The same for the current person's destination, through the Destination X and Y boxes.
    void DragDestinationTo(double x, double y, int drag);

    /// The undo history of the table's and the layout's edits.
    EditHistory& History() { return history_; }
    /// Ctrl+Z and its redo keys: the panel's own while it is shown; the drawing tool's
    /// otherwise.
    void UndoStep();
    void RedoStep();

    // The handlers of the up-downs and CLEAR ABOVE, public so that a test can reach them while
    // the focus stays in the selector (a click would first leave it).
    void SeekUpDownClick();
    void ActInactClick();
    void ClearAllClick();

    /// The copy set-up inside the panel.
    CopySetUp& Copy() { return *copy_; }

  signals:
    /// The selector named another person (or the same one again).
    void currentPersonChanged(int person);
    /// The table changed by an edit of the panel, an undo or a redo.
    void tableEdited();
    /// An undo or a redo changed the scene's layout.
    void layoutRestored();

  private:
    // The handlers reached only through their controls.
    void SetPersonNumChange();
    /// The change handler of the box `SpinEdit<spinEdit>`, 1 to 18.
    void SpinEditChange(int spinEdit);
    void SeekDestinClick();

    void BuildPersonSelector();
    void BuildRows();
    void BuildModeRows();
    void BuildClearButton();
    void BuildUndoKeys();
    void SetRowToolTips();
    /// Shows the person of a step just undone or redone, if there was one.
    void ShowRestored(std::optional<int> person);
    void CopyShownPerson(int first, int last, const CopyOptions& options);
    void DragBoxesTo(int rowX, int rowY, double x, double y, int drag,
                     const std::function<void()>& after);

    /// The record of the current person, or nullptr when the selector names no record.
    PersonRecord* ShownRecord();
    void SetSeekMode(int seekMode);
    /// Runs `edit`, which changes persons within `reach` only, as one undo step made on the
    /// current person.
    void Edit(std::optional<EditKey> key, std::initializer_list<PersonRange> reach,
              const std::function<void()>& edit);
    /// The same for an edit of the current person alone.
    void EditShown(std::optional<EditKey> key, const std::function<void()>& edit);

    Scene& scene_;
    ErrorReporter& reporter_;
    bool editMode_ = false;
    int currentPerson_ = 0;
    EditHistory history_;
    int showing_ = 0;           ///< ShowPerson calls under way: box changes are write-backs
    bool showingOnly_ = false;  ///< an undo shows a record: the boxes write nothing back

    SpinEdit* setPersonNum_ = nullptr;                   ///< the person selector
    RowLabelImage* image1_ = nullptr;                    ///< the row labels
    std::array<SpinEdit*, kSpinEditCount> spinEdits_{};  ///< `SpinEdit1` first
    QLineEdit* seekEd_ = nullptr;  ///< shows the seek mode; typing in it has no effect
    UpDown* seekUpDown_ = nullptr;
    UpDown* seekDestin_ = nullptr;  ///< a second seek-mode up-down that follows only its clicks
    QLineEdit* actEdit_ = nullptr;  ///< shows the activity; typing in it has no effect
    UpDown* actInact_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    CopySetUp* copy_ = nullptr;
};

}  // namespace vandro
