#pragma once
// The copy set-up: spreads chosen parameters of the person shown in the editor over a range of
// persons, optionally scattering their starting places and chaining them into a queue. The
// copy controls lie in the editor panel; their flags are this module's own.

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/scene.h"
#include "ui/editor/editor_rows.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace vandro {

class EditHistory;
class ErrorReporter;
class SpinEdit;

/// Which rows a copy takes: element r is the check box of editor row r (`CheckBox<r+1>`).
using CopyRows = std::array<bool, kEditorRowCount>;

struct CopyOptions {
    CopyRows rows{};
    bool randomPosition = false;  ///< scatter each target's initial place around the source's
    bool sequencePers = false;    ///< chain targets that seek a person into a queue
};

/// Copies the checked rows of person `source` onto persons `first` to `last`, in increasing
/// order, reading the source afresh for each target (the source may lie inside the range).
/// With `randomPosition` every target's initial place is the source's moved by -100 to 99
/// units in x and in y (two fresh draws from `random`). With `sequencePers`, a target that
/// seeks a person after the copy seeks the person just below it instead of taking
/// `SeekPerNum`.
///
/// Copies nothing when `first` > `last`, when `last` > 255 or when `source` names no record;
/// a negative `first` copies from person 0.
void CopyRange(PersonTable& table, int source, int first, int last, const CopyOptions& options,
               RandomGenerator& random);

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
