/*
 * Builds the copy controls and turns their state into a copy request. The copy button works in two
 * presses: the first opens the copy panel, the second hides it and emits the range and the
 * options. The range is followed as the boxes change, while ticks are read from the check boxes at
 * the second press. No person is copied here; the receiver of the signal does that.
 */
#include "ui/editor/copy_setup.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "base/error_report.h"
#include "platform/guarded_connect.h"
#include "platform/spin_edit.h"
#include "ui/editor/editor_controls.h"

namespace vandro {
namespace {

// Panel pixels of the copy controls.
constexpr int kRowCheckLeft = 200;
constexpr int kCheckSize = 17;

}  // namespace

CopySetUp::CopySetUp(ErrorReporter& reporter, QWidget* panel)
    : QObject(panel), reporter_(reporter) {
    // The row boxes come first: the ALL and NONE handlers and Options go through their pointers,
    // which are null until this has run.
    BuildRowCheckBoxes(panel);
    BuildButtons(panel);
    BuildCopyPanel(panel);
}

void CopySetUp::BuildRowCheckBoxes(QWidget* panel) {
    // Names count from 1, rows and the array from 0: CheckBox1 stands at row 0 and is kept in
    // checkBoxes_[0].
    for (int n = 1; n <= kEditorRowCount; ++n) {
        // Every box carries the same caption; at 17 pixels wide only the box itself shows.
        QCheckBox* box = MakeCheckBox(
            "CheckBox1", QRect(kRowCheckLeft, EditorRowTop(n - 1), kCheckSize, kCheckSize), panel);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n));
        checkBoxes_[static_cast<std::size_t>(n - 1)] = box;
    }
}

void CopySetUp::BuildButtons(QWidget* panel) {
    setNone_ = MakeButton("SetNone", "NONE", QRect(184, 8, 41, 17), panel);
    setAll_ = MakeButton("SetAll", "ALL", QRect(184, 32, 41, 17), panel);
    copyExec_ = MakeButton("CopyExec", "SET UP COPY", QRect(240, 88, 97, 25), panel);
    copyExec_->setToolTip(QStringLiteral(
        "<p>Opens the copy set-up; pressed again, copies the ticked rows of the person shown "
        "onto persons FIRST to LAST.</p><p>Ctrl+Z undoes a copy.</p>"));
    OnClick(setNone_, &CopySetUp::SetNoneClick);
    OnClick(setAll_, &CopySetUp::SetAllClick);
    OnClick(copyExec_, &CopySetUp::CopyExecClick);
}

void CopySetUp::BuildCopyPanel(QWidget* panel) {
    copyPanel_ = new QFrame(panel);
    copyPanel_->setObjectName(QStringLiteral("CopyPanel"));
    copyPanel_->setGeometry(224, 128, 129, 121);
    // Hidden explicitly, since CopyPanelShown reads this flag and the first press of the copy
    // button must find the panel closed.
    copyPanel_->hide();
    setRandom_ = MakeCheckBox("Random Position", QRect(8, 0, 105, 17), copyPanel_);
    setRandom_->setObjectName(QStringLiteral("SetRandom"));
    seqPers_ = MakeCheckBox("Sequence Pers", QRect(8, 24, 105, 17), copyPanel_);
    seqPers_->setObjectName(QStringLiteral("SeqPers"));
    MakeLabel("Label2", "FIRST", {8, 48}, copyPanel_);
    MakeLabel("Label3", "LAST", {8, 80}, copyPanel_);
    // Minimum and maximum 0: the range boxes have no limits.
    startCopy_ = MakeSpinEdit("StartCopy", copyPanel_, {48, 48}, 0, 0, 1);
    ConnectGuarded(startCopy_, &SpinEdit::changed, this, reporter_, [this] { StartCopyChange(); });
    endCopy_ = MakeSpinEdit("EndCopy", copyPanel_, {48, 80}, 0, 0, 1);
    ConnectGuarded(endCopy_, &SpinEdit::changed, this, reporter_, [this] { EndCopyChange(); });
}

// Handlers run through ConnectGuarded with the reporter; the lambda drops the checked flag that
// QPushButton::clicked carries, which the handlers do not take.
void CopySetUp::OnClick(QPushButton* button, void (CopySetUp::*handler)()) {
    ConnectGuarded(button, &QPushButton::clicked, this, reporter_,
                   [this, handler] { (this->*handler)(); });
}

// Asks isHidden rather than isVisible: a Qt child widget is not visible while its parent is not
// shown, even when it was itself opened, and the copy button would then take an open panel for a
// closed one.
bool CopySetUp::CopyPanelShown() const { return !copyPanel_->isHidden(); }

bool CopySetUp::RandomPosition() const { return setRandom_->isChecked(); }

// The panel's own state decides which press this is, so no separate flag can disagree with it. The
// caption goes from SET UP COPY to EXEC COPY, and after a copy to SET COPY.
void CopySetUp::CopyExecClick() {
    if (!CopyPanelShown()) {
        copyExec_->setText(QStringLiteral("EXEC COPY"));
        copyPanel_->show();
        return;
    }
    copyPanel_->hide();
    emit copyRequested(copyFirst_, copyLast_, Options());
    copyExec_->setText(QStringLiteral("SET COPY"));
}

void CopySetUp::StartCopyChange() {
    // Text that is not an integer, such as a box emptied while typing, leaves the last good index
    // in place, so a copy made then still uses it.
    if (startCopy_->HasIntegerText()) copyFirst_ = PersonIndexOf(startCopy_->Value(), personCount_);
}

void CopySetUp::EndCopyChange() {
    if (endCopy_->HasIntegerText()) copyLast_ = PersonIndexOf(endCopy_->Value(), personCount_);
}

void CopySetUp::SetAllClick() { SetAllRowsChecked(true); }

void CopySetUp::SetNoneClick() { SetAllRowsChecked(false); }

void CopySetUp::SetAllRowsChecked(bool checked) {
    for (QCheckBox* box : checkBoxes_) box->setChecked(checked);
}

CopyOptions CopySetUp::Options() const {
    CopyOptions options;
    // Row r of the options is box r, so options.rows must not be longer than checkBoxes_.
    for (std::size_t r = 0; r < options.rows.size(); ++r)
        options.rows[r] = checkBoxes_[r]->isChecked();
    options.randomPosition = RandomPosition();
    options.sequencePers = seqPers_->isChecked();
    return options;
}

}  // namespace vandro
