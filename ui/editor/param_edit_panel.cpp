#include "ui/editor/param_edit_panel.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>

#include "base/error_report.h"
#include "platform/guarded_connect.h"
#include "platform/spin_edit.h"
#include "platform/up_down.h"
#include "ui/editor/copy_setup.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/row_label_image.h"

namespace vandro {
namespace {

// Panel pixels.
constexpr QSize kPanelSize(353, 569);
constexpr QColor kPanelColour(192, 220, 192);
constexpr int kRowBoxLeft = 128;
constexpr QSize kModeTextSize(49, 21);
constexpr QSize kUpDownSize(16, 24);

// Undo and redo, menu-less: the keys are named in the tooltips.
const QKeySequence kUndoKey(QStringLiteral("Ctrl+Z"));
const QList<QKeySequence> kRedoKeys{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                    QKeySequence(QStringLiteral("Ctrl+Y"))};

const QString kUndoHint = QStringLiteral("Ctrl+Z undoes, Ctrl+Shift+Z or Ctrl+Y redoes.");

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

// Rich text, so that the tip is wrapped to a readable width: what the row's value is, then
// for a loop's row what the loop does.
QString RowToolTip(int row) {
    const RowHelp help = HelpOfRow(row);
    QString tip = QStringLiteral("<p>%1</p>").arg(Text(help.value));
    if (help.loop != nullptr) {
        tip += QStringLiteral("<p>The %1 loop: %2</p>")
                   .arg(Text(help.loop->title), Text(help.loop->description));
    }
    return tip + QStringLiteral("<p>%1</p>").arg(kUndoHint);
}

// The selector shows 1 until the first load step brings the editor to person 0.
constexpr int kSelectorStart = 1;
constexpr int kSeekDestinStart = 1;

UpDown* MakeModeUpDown(const char* name, QWidget* parent, QPoint place) {
    auto* upDown = new UpDown(parent);
    upDown->setObjectName(QString::fromLatin1(name));
    upDown->setGeometry(QRect(place, kUpDownSize));
    upDown->SetRange(0, 2);
    return upDown;
}

// A box that only shows a text: a letter typed into it does nothing. Without this the window
// took it for its shortcut, since a read-only box does not claim the keys it cannot use ("r"
// in the mode box closed the editor and started the run). Keys with Ctrl or Alt stay the
// window's.
class ShowingBox : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (typed) {
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
};

QLineEdit* MakeModeText(const char* name, QWidget* parent, int row) {
    auto* text = new ShowingBox(parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setGeometry(QRect(QPoint(kRowBoxLeft, EditorRowTop(row)), kModeTextSize));
    // The mode is set with the up-downs; the box only shows it.
    text->setReadOnly(true);
    return text;
}

QString ModeText(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ParamEditPanel::ParamEditPanel(Scene& scene, ErrorReporter& reporter, QWidget* parent)
    : QFrame(parent), scene_(scene), reporter_(reporter), history_(scene.table, &scene.layout) {
    setObjectName(QStringLiteral("ParamEditPanel"));
    setFrameShape(QFrame::NoFrame);
    setFixedSize(kPanelSize);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kPanelColour);
    setPalette(colours);
    setAutoFillBackground(true);

    // The order of creation is the order of stacking: SeekDestin lies over row 13's box.
    BuildPersonSelector();
    BuildRows();
    BuildModeRows();
    BuildClearButton();
    SetRowToolTips();
    BuildUndoKeys();
    copy_ = new CopySetUp(reporter_, this);
    connect(copy_, &CopySetUp::copyRequested, this, &ParamEditPanel::CopyShownPerson);
}

void ParamEditPanel::BuildPersonSelector() {
    auto* label1 = new QLabel(QStringLiteral("PERSON "), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(17, 24, 48, 13);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    setPersonNum_ = MakeSpinEdit("SetPersonNum", this, {64, 16}, 0, kFilePersonCount - 1, 1);
    setPersonNum_->SetValue(kSelectorStart);  // before the handler is connected: runs nothing
    ConnectGuarded(setPersonNum_, &SpinEdit::changed, this, reporter_,
                   [this] { SetPersonNumChange(); });
    image1_ = new RowLabelImage(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(8, 56, 121, 481);
}

void ParamEditPanel::BuildRows() {
    for (std::size_t r = 0; r < kEditorRows.size(); ++r) {
        const EditorRow& row = kEditorRows[r];
        if (!row.HasSpinEdit()) continue;
        const QByteArray name = QByteArrayLiteral("SpinEdit") + QByteArray::number(row.spinEdit);
        SpinEdit* box =
            MakeSpinEdit(name.constData(), this, {kRowBoxLeft, EditorRowTop(static_cast<int>(r))},
                         row.minimum, row.maximum, row.step);
        const int number = row.spinEdit;
        ConnectGuarded(box, &SpinEdit::changed, this, reporter_,
                       [this, number] { SpinEditChange(number); });
        spinEdits_[static_cast<std::size_t>(number - 1)] = box;
    }
}

void ParamEditPanel::BuildModeRows() {
    seekEd_ = MakeModeText("SeekEd", this, kSeekModeRow);
    seekUpDown_ = MakeModeUpDown("SeekUpDown", this, {176, EditorRowTop(kSeekModeRow)});
    ConnectGuarded(seekUpDown_, &UpDown::clicked, this, reporter_, [this] { SeekUpDownClick(); });
    actEdit_ = MakeModeText("ActEdit", this, kActivityRow);
    actInact_ = MakeModeUpDown("ActInact", this, {177, EditorRowTop(kActivityRow)});
    ConnectGuarded(actInact_, &UpDown::clicked, this, reporter_, [this] { ActInactClick(); });
    // Over the right end of row 13's box, so created after it to lie on top.
    seekDestin_ = MakeModeUpDown("SeekDestin", this, {176, EditorRowTop(kSeekDestinRow)});
    seekDestin_->SetPosition(kSeekDestinStart);
    ConnectGuarded(seekDestin_, &UpDown::clicked, this, reporter_, [this] { SeekDestinClick(); });
}

// Each row's label in the picture, its box and its up-down tell what the row's field does.
void ParamEditPanel::SetRowToolTips() {
    QStringList tips;
    for (int r = 0; r < kEditorRowCount; ++r) tips << RowToolTip(r);
    image1_->SetRowToolTips(tips, kEditorRowPitch);
    for (const EditorRow& row : kEditorRows) {
        if (row.HasSpinEdit()) {
            const int r = static_cast<int>(&row - kEditorRows.data());
            spinEdits_[static_cast<std::size_t>(row.spinEdit - 1)]->setToolTip(tips[r]);
        }
    }
    for (QWidget* control : {static_cast<QWidget*>(seekEd_), static_cast<QWidget*>(seekUpDown_)})
        control->setToolTip(tips[kSeekModeRow]);
    for (QWidget* control : {static_cast<QWidget*>(actEdit_), static_cast<QWidget*>(actInact_)})
        control->setToolTip(tips[kActivityRow]);
}

void ParamEditPanel::BuildClearButton() {
    clearAll_ = MakeButton("ClearAll", "CLEAR ABOVE", QRect(240, 56, 97, 25), this);
    clearAll_->setToolTip(
        QStringLiteral("Makes every person after the one shown Unused. Ctrl+Z undoes it."));
    ConnectGuarded(clearAll_, &QPushButton::clicked, this, reporter_, [this] { ClearAllClick(); });
}

// Active while the panel is shown, wherever the focus is in the window; a spin box leaves
// these keys to them instead of undoing its own text.
void ParamEditPanel::BuildUndoKeys() {
    auto* undo = new QShortcut(kUndoKey, this);
    undo->setContext(Qt::WindowShortcut);
    ConnectGuarded(undo, &QShortcut::activated, this, reporter_, [this] { UndoStep(); });
    auto* redo = new QShortcut(this);
    redo->setKeys(kRedoKeys);
    redo->setContext(Qt::WindowShortcut);
    ConnectGuarded(redo, &QShortcut::activated, this, reporter_, [this] { RedoStep(); });
}

void ParamEditPanel::UndoStep() { ShowRestored(history_.Undo()); }

void ParamEditPanel::RedoStep() { ShowRestored(history_.Redo()); }

void ParamEditPanel::Open() {
    editMode_ = true;
    ShowPerson(currentPerson_);
    show();
}

void ParamEditPanel::Close() {
    editMode_ = false;
    hide();
}

PersonRecord* ParamEditPanel::ShownRecord() {
    if (!IsPersonIndex(scene_.table, currentPerson_)) return nullptr;
    return &scene_.table[currentPerson_];
}

void ParamEditPanel::AnswerTableLoaded() {
    // The rows written back below belong to person 0.
    currentPerson_ = 0;
    setPersonNum_->SetRange(0, std::max(scene_.table.Count(), 1) - 1);
    setPersonNum_->SetValue(0);
    const EditorRow& sought = kEditorRows[kSeekPerNumRow];
    spinEdits_[static_cast<std::size_t>(sought.spinEdit - 1)]->SetRange(
        sought.minimum, RowMaximum(sought, scene_.table));
    copy_->SetPersonCount(scene_.table.Count());
    DrawRowLabels();
    ShowPerson(0);
    // Steps made on the table that was there before do not fit the one loaded.
    history_.Clear();
}

void ParamEditPanel::DrawRowLabels() {
    std::array<std::string_view, kEditorRowCount> labels;
    for (std::size_t r = 0; r < labels.size(); ++r) labels[r] = kEditorRows[r].label;
    image1_->DrawLabels(labels, kEditorRowPitch);
}

void ParamEditPanel::ShowPerson(int i) {
    if (!IsPersonIndex(scene_.table, i))
        return;  // a selector value outside the table shows nothing
    const QScopedValueRollback<int> showing(showing_, showing_ + 1);
    // Row order matters: each box whose text changes writes its field back at once.
    for (const EditorRow& row : kEditorRows) {
        if (row.HasSpinEdit())
            spinEdits_[static_cast<std::size_t>(row.spinEdit - 1)]->SetValue(
                ShownValue(row, scene_.table, i));
    }
    const PersonRecord& person = scene_.table[i];
    if (const auto text = SeekModeText(person.SeekMode)) seekEd_->setText(ModeText(*text));
    seekUpDown_->SetPosition(person.SeekMode);
    if (const auto text = ActivityText(person.Activity)) actEdit_->setText(ModeText(*text));
    actInact_->SetPosition(person.Activity + 1);
}

void ParamEditPanel::SelectPerson(int i) {
    setPersonNum_->SetValue(i);
    // The selector runs ShowPerson only when its text changed; a click on the person already
    // selected shows it again all the same.
    ShowPerson(currentPerson_);
}

void ParamEditPanel::SetPersonNumChange() {
    if (!setPersonNum_->HasIntegerText()) return;
    currentPerson_ = PersonIndexOf(setPersonNum_->Value(), scene_.table.Count());
    ShowPerson(currentPerson_);
    emit currentPersonChanged(currentPerson_);
}

void ParamEditPanel::ShowRestored(std::optional<int> person) {
    if (!person) return;  // nothing to undo or redo
    {
        // The record is shown as the undo wrote it, exact values included.
        const QScopedValueRollback<bool> showingOnly(showingOnly_, true);
        SelectPerson(*person);
    }
    if (history_.RestoredLayout()) emit layoutRestored();
    emit tableEdited();
}

void ParamEditPanel::Edit(std::optional<EditKey> key, std::initializer_list<PersonRange> reach,
                          const std::function<void()>& edit) {
    if (history_.Record(currentPerson_, key, reach, edit)) emit tableEdited();
}

void ParamEditPanel::EditShown(std::optional<EditKey> key, const std::function<void()>& edit) {
    Edit(key, {{currentPerson_, currentPerson_}}, edit);
}

// The copy may move the person shown (Random Position over the source): the boxes show the
// record again, and what the show writes back belongs to the copy's step.
void ParamEditPanel::CopyShownPerson(int first, int last, const CopyOptions& options) {
    Edit(std::nullopt, {{first, last}, {currentPerson_, currentPerson_}}, [&] {
        CopyRange(scene_.table, currentPerson_, first, last, options, scene_.random);
        ShowPerson(currentPerson_);
    });
}

void ParamEditPanel::SpinEditChange(int spinEdit) {
    const SpinEdit& box = *spinEdits_.at(static_cast<std::size_t>(spinEdit - 1));
    if (showingOnly_ || ShownRecord() == nullptr || !box.HasIntegerText()) return;
    const EditorRow& row = RowOfSpinEdit(spinEdit);
    // The value as typed, even outside the box's range: the box limits it when left.
    const auto store = [&] { StoreValue(row, scene_.table, currentPerson_, box.Value()); };
    // A show's write-back joins the step under way (CLEAR ABOVE, a copy), if any.
    if (showing_ > 0) {
        store();
        return;
    }
    const int rowIndex = static_cast<int>(&row - kEditorRows.data());
    EditShown(EditKey{currentPerson_, rowIndex, 0}, store);
}

void ParamEditPanel::DragStartTo(double x, double y, bool movePosition, int drag) {
    DragBoxesTo(kInitXRow, kInitYRow, x, y, drag, [this, movePosition] {
        if (!movePosition) return;
        PersonRecord& person = *ShownRecord();
        person.PosX = person.InitX;
        person.PosY = person.InitY;
    });
}

void ParamEditPanel::DragDestinationTo(double x, double y, int drag) {
    DragBoxesTo(kDestXRow, kDestYRow, x, y, drag, [] {});
}

// The boxes store the values as a typed value is stored, and show them.
void ParamEditPanel::DragBoxesTo(int rowX, int rowY, double x, double y, int drag,
                                 const std::function<void()>& after) {
    if (ShownRecord() == nullptr) return;
    const auto moveBox = [this](int row, double value) {
        const EditorRow& r = kEditorRows[static_cast<std::size_t>(row)];
        spinEdits_[static_cast<std::size_t>(r.spinEdit - 1)]->SetValue(
            RoundLimited(value, r.minimum, r.maximum));
    };
    EditShown(EditKey{currentPerson_, rowX, drag}, [&] {
        moveBox(rowX, x);
        moveBox(rowY, y);
        after();
    });
}

void ParamEditPanel::SetSeekMode(int seekMode) {
    PersonRecord* person = ShownRecord();
    if (person == nullptr) return;
    EditShown(std::nullopt, [&] { person->SeekMode = static_cast<std::int16_t>(seekMode); });
    if (const auto text = SeekModeText(seekMode)) seekEd_->setText(ModeText(*text));
}

void ParamEditPanel::SeekUpDownClick() { SetSeekMode(seekUpDown_->Position()); }

// This up-down is never set by the program: its own position is the mode it gives.
void ParamEditPanel::SeekDestinClick() { SetSeekMode(seekDestin_->Position()); }

void ParamEditPanel::ActInactClick() {
    PersonRecord* person = ShownRecord();
    if (person == nullptr) return;
    const int activity = actInact_->Position() - 1;
    EditShown(std::nullopt, [&] { person->Activity = static_cast<std::int16_t>(activity); });
    if (const auto text = ActivityText(activity)) actEdit_->setText(ModeText(*text));
}

void ParamEditPanel::ClearAllClick() {
    const int current = currentPerson_;
    // The person shown is within reach too: showing it again writes its boxes back.
    const int last = IsPersonIndex(scene_.table, current) ? scene_.table.Count() - 1 : current;
    Edit(std::nullopt, {{current, last}}, [&] {
        // With a selector outside the table no record is addressed, so none is cleared.
        if (IsPersonIndex(scene_.table, current)) {
            for (int k = current + 1; k < scene_.table.Count(); ++k) ClearRecord(scene_.table, k);
        }
        setPersonNum_->SetValue(current);
        ShowPerson(currentPerson_);
    });
}

}  // namespace vandro
