#include "ui/editor/param_edit_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "platform/error_report.h"
#include "platform/spin_edit.h"
#include "platform/up_down.h"
#include "ui/editor/row_label_image.h"

namespace vandro {
namespace {

// Panel pixels. Row r lies at top kRowsTop + kRowPitch * r.
constexpr QSize kPanelSize(353, 569);
constexpr QColor kPanelColour(192, 220, 192);
constexpr int kRowsTop = 56;
constexpr int kRowPitch = 24;
constexpr int kRowBoxLeft = 128;
constexpr int kRowCheckLeft = 200;
constexpr QSize kSpinSize(65, 22);
constexpr QSize kModeTextSize(49, 21);
constexpr QSize kUpDownSize(16, 24);
constexpr int kCheckSize = 17;
constexpr int kSeekModeRow = 15;
constexpr int kActivityRow = 17;

constexpr int RowTop(int row) { return kRowsTop + kRowPitch * row; }

// The selector shows 1 until the first load step brings the editor to person 0.
constexpr int kSelectorStart = 1;
constexpr int kSeekDestinStart = 1;

SpinEdit* MakeSpinEdit(ErrorReporter& reporter, QWidget* parent, QPoint place, int minimum,
                       int maximum, int step) {
    auto* box = new SpinEdit(reporter, parent);
    box->setGeometry(QRect(place, kSpinSize));
    box->SetRange(minimum, maximum);
    box->SetStep(step);
    return box;
}

UpDown* MakeModeUpDown(ErrorReporter& reporter, QWidget* parent, QPoint place) {
    auto* upDown = new UpDown(reporter, parent);
    upDown->setGeometry(QRect(place, kUpDownSize));
    upDown->SetRange(0, 2);
    return upDown;
}

QLineEdit* MakeModeText(QWidget* parent, int row) {
    auto* text = new QLineEdit(parent);
    text->setGeometry(QRect(QPoint(kRowBoxLeft, RowTop(row)), kModeTextSize));
    // The mode is set with the up-downs; the box only shows it.
    text->setReadOnly(true);
    return text;
}

QPushButton* MakeButton(const char* caption, QRect place, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(place);
    return button;
}

QCheckBox* MakeCheckBox(const char* caption, QRect place, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setGeometry(place);
    return box;
}

QLabel* MakeLabel(const char* text, QPoint place, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->move(place);
    label->adjustSize();
    return label;
}

QString ModeText(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ParamEditPanel::ParamEditPanel(AppState& state, ErrorReporter& reporter, QWidget* parent)
    : QFrame(parent), state_(state), reporter_(reporter) {
    setFrameShape(QFrame::NoFrame);
    setFixedSize(kPanelSize);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kPanelColour);
    setPalette(colours);
    setAutoFillBackground(true);

    BuildPersonSelector();
    BuildRows();
    BuildModeRows();
    BuildCopyControls();
    BuildCopyPanel();
}

void ParamEditPanel::BuildPersonSelector() {
    Label1 = new QLabel(QStringLiteral("PERSON "), this);
    Label1->setGeometry(17, 24, 48, 13);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    SetPersonNum = MakeSpinEdit(reporter_, this, {64, 16}, 0, kPersonCount - 1, 1);
    SetPersonNum->SetValue(kSelectorStart);  // before the handler is installed: runs nothing
    SetPersonNum->SetOnChange([this] { SetPersonNumChange(); });
    Image1 = new RowLabelImage(this);
    Image1->setGeometry(8, 56, 121, 481);
}

// The change handlers of the boxes by number, SpinEdit1Change first.
constexpr std::array<void (ParamEditPanel::*)(), kSpinEditCount> kSpinEditHandlers{
    &ParamEditPanel::SpinEdit1Change,  &ParamEditPanel::SpinEdit2Change,
    &ParamEditPanel::SpinEdit3Change,  &ParamEditPanel::SpinEdit4Change,
    &ParamEditPanel::SpinEdit5Change,  &ParamEditPanel::SpinEdit6Change,
    &ParamEditPanel::SpinEdit7Change,  &ParamEditPanel::SpinEdit8Change,
    &ParamEditPanel::SpinEdit9Change,  &ParamEditPanel::SpinEdit10Change,
    &ParamEditPanel::SpinEdit11Change, &ParamEditPanel::SpinEdit12Change,
    &ParamEditPanel::SpinEdit13Change, &ParamEditPanel::SpinEdit14Change,
    &ParamEditPanel::SpinEdit15Change, &ParamEditPanel::SpinEdit16Change,
    &ParamEditPanel::SpinEdit17Change, &ParamEditPanel::SpinEdit18Change,
};

void ParamEditPanel::BuildRows() {
    for (const EditorRow& row : kEditorRows) {
        if (!row.HasSpinEdit()) continue;
        const int rowIndex = static_cast<int>(&row - kEditorRows.data());
        SpinEdit* box = MakeSpinEdit(reporter_, this, {kRowBoxLeft, RowTop(rowIndex)}, row.minimum,
                                     row.maximum, row.step);
        const int number = row.spinEdit;
        const auto handler = kSpinEditHandlers[static_cast<std::size_t>(number - 1)];
        box->SetOnChange([this, handler] { (this->*handler)(); });
        SpinEdits[static_cast<std::size_t>(number - 1)] = box;
    }
}

void ParamEditPanel::BuildModeRows() {
    SeekEd = MakeModeText(this, kSeekModeRow);
    SeekUpDown = MakeModeUpDown(reporter_, this, {176, RowTop(kSeekModeRow)});
    SeekUpDown->SetOnClick([this] { SeekUpDownClick(); });
    ActEdit = MakeModeText(this, kActivityRow);
    ActInact = MakeModeUpDown(reporter_, this, {177, RowTop(kActivityRow)});
    ActInact->SetOnClick([this] { ActInactClick(); });
    // Over the right end of row 13's box, so created after it to lie on top.
    SeekDestin = MakeModeUpDown(reporter_, this, {176, 368});
    SeekDestin->SetPosition(kSeekDestinStart);
    SeekDestin->SetOnClick([this] { SeekDestinClick(); });
}

void ParamEditPanel::BuildCopyControls() {
    for (int n = 1; n <= kEditorRowCount; ++n) {
        // Every box carries the same caption; at 17 pixels wide only the box itself shows.
        CheckBoxes[static_cast<std::size_t>(n - 1)] = MakeCheckBox(
            "CheckBox1", QRect(kRowCheckLeft, RowTop(n - 1), kCheckSize, kCheckSize), this);
    }
    SetNone = MakeButton("NONE", QRect(184, 8, 41, 17), this);
    SetAll = MakeButton("ALL", QRect(184, 32, 41, 17), this);
    ClearAll = MakeButton("CLEAR ABOVE", QRect(240, 56, 97, 25), this);
    CopyExec = MakeButton("SET UP COPY", QRect(240, 88, 97, 25), this);
    OnClick(SetNone, &ParamEditPanel::SetNoneClick);
    OnClick(SetAll, &ParamEditPanel::SetAllClick);
    OnClick(ClearAll, &ParamEditPanel::ClearAllClick);
    OnClick(CopyExec, &ParamEditPanel::CopyExecClick);
}

void ParamEditPanel::BuildCopyPanel() {
    CopyPanel = new QFrame(this);
    CopyPanel->setGeometry(224, 128, 129, 121);
    CopyPanel->hide();
    SetRandom = MakeCheckBox("Random Position", QRect(8, 0, 105, 17), CopyPanel);
    connect(SetRandom, &QCheckBox::toggled, this,
            [this] { RunGuarded(reporter_, [this] { SetRandomClick(); }); });
    SeqPers = MakeCheckBox("Sequence Pers", QRect(8, 24, 105, 17), CopyPanel);
    Label2 = MakeLabel("FIRST", {8, 48}, CopyPanel);
    Label3 = MakeLabel("LAST", {8, 80}, CopyPanel);
    // Minimum and maximum 0: the range boxes have no limits.
    StartCopy = MakeSpinEdit(reporter_, CopyPanel, {48, 48}, 0, 0, 1);
    StartCopy->SetOnChange([this] { StartCopyChange(); });
    EndCopy = MakeSpinEdit(reporter_, CopyPanel, {48, 80}, 0, 0, 1);
    EndCopy->SetOnChange([this] { EndCopyChange(); });
}

void ParamEditPanel::OnClick(QPushButton* button, void (ParamEditPanel::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { RunGuarded(reporter_, [this, handler] { (this->*handler)(); }); });
}

PersonRecord* ParamEditPanel::ShownRecord() {
    if (!IsPersonIndex(state_.currentPerson)) return nullptr;
    return &state_.table[state_.currentPerson];
}

void ParamEditPanel::AnswerTableLoaded() {
    // The load step has set it already; the rows written back below belong to person 0.
    state_.currentPerson = 0;
    SetPersonNum->SetValue(0);
    DrawRowLabels();
    ShowPerson(0);
}

void ParamEditPanel::DrawRowLabels() {
    std::array<std::string_view, kEditorRowCount> labels;
    for (std::size_t r = 0; r < labels.size(); ++r) labels[r] = kEditorRows[r].label;
    Image1->DrawLabels(labels, kRowPitch);
}

void ParamEditPanel::ShowPerson(int i) {
    if (!IsPersonIndex(i)) return;  // a selector value outside the table shows nothing
    // Row order matters: each box whose text changes writes its field back at once.
    for (const EditorRow& row : kEditorRows) {
        if (row.HasSpinEdit())
            SpinEdits[static_cast<std::size_t>(row.spinEdit - 1)]->SetValue(
                ShownValue(row, state_.table[i]));
    }
    const PersonRecord& person = state_.table[i];
    if (const auto text = SeekModeText(person.SeekMode)) SeekEd->setText(ModeText(*text));
    SeekUpDown->SetPosition(person.SeekMode);
    if (const auto text = ActivityText(person.Activity)) ActEdit->setText(ModeText(*text));
    ActInact->SetPosition(person.Activity + 1);
}

void ParamEditPanel::SelectPerson(int i) {
    SetPersonNum->SetValue(i);
    // The selector runs ShowPerson only when its text changed; a click on the person already
    // selected shows it again all the same.
    ShowPerson(state_.currentPerson);
}

void ParamEditPanel::SetPersonNumChange() {
    if (!SetPersonNum->HasIntegerText()) return;
    state_.currentPerson = LowSixteenBits(SetPersonNum->Value());
    ShowPerson(state_.currentPerson);
}

void ParamEditPanel::SpinEditChange(int spinEdit) {
    const SpinEdit& box = *SpinEdits.at(static_cast<std::size_t>(spinEdit - 1));
    PersonRecord* person = ShownRecord();
    if (person == nullptr || !box.HasIntegerText()) return;
    // The value as typed, even outside the box's range: the box limits it when left.
    StoreValue(RowOfSpinEdit(spinEdit), *person, box.Value());
}

void ParamEditPanel::SetSeekMode(int seekMode) {
    PersonRecord* person = ShownRecord();
    if (person == nullptr) return;
    person->SeekMode = static_cast<std::int16_t>(seekMode);
    if (const auto text = SeekModeText(seekMode)) SeekEd->setText(ModeText(*text));
}

void ParamEditPanel::SeekUpDownClick() { SetSeekMode(SeekUpDown->Position()); }

// This up-down is never set by the program: its own position is the mode it gives.
void ParamEditPanel::SeekDestinClick() { SetSeekMode(SeekDestin->Position()); }

void ParamEditPanel::ActInactClick() {
    PersonRecord* person = ShownRecord();
    if (person == nullptr) return;
    const int activity = ActInact->Position() - 1;
    person->Activity = static_cast<std::int16_t>(activity);
    if (const auto text = ActivityText(activity)) ActEdit->setText(ModeText(*text));
}

void ParamEditPanel::ClearAllClick() {
    const int current = state_.currentPerson;
    // With a selector outside the table no record is addressed, so none is cleared.
    if (IsPersonIndex(current)) {
        for (int k = current + 1; k < kPersonCount; ++k) ClearRecord(state_.table, k);
    }
    SetPersonNum->SetValue(current);
    ShowPerson(state_.currentPerson);
}

void ParamEditPanel::CopyExecClick() {
    state_.copyPanelShown = !state_.copyPanelShown;
    if (state_.copyPanelShown) {
        CopyExec->setText(QStringLiteral("EXEC COPY"));
        CopyPanel->show();
        return;
    }
    CopyPanel->hide();
    CopyRange(state_, CheckedRows(), SeqPers->isChecked());
    CopyExec->setText(QStringLiteral("SET COPY"));
}

void ParamEditPanel::StartCopyChange() {
    if (StartCopy->HasIntegerText()) state_.copyFirst = LowSixteenBits(StartCopy->Value());
}

void ParamEditPanel::EndCopyChange() {
    if (EndCopy->HasIntegerText()) state_.copyLast = LowSixteenBits(EndCopy->Value());
}

void ParamEditPanel::SetRandomClick() { state_.randomPosition = SetRandom->isChecked(); }

void ParamEditPanel::SetAllClick() { SetAllRowsChecked(true); }

void ParamEditPanel::SetNoneClick() { SetAllRowsChecked(false); }

void ParamEditPanel::SetAllRowsChecked(bool checked) {
    for (QCheckBox* box : CheckBoxes) box->setChecked(checked);
}

CopyRows ParamEditPanel::CheckedRows() const {
    CopyRows rows{};
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = CheckBoxes[r]->isChecked();
    return rows;
}

}  // namespace vandro
