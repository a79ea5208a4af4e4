#include "ui/editor/param_edit_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "base/error_report.h"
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

// The selector shows 1 until the first load step brings the editor to person 0.
constexpr int kSelectorStart = 1;
constexpr int kSeekDestinStart = 1;

UpDown* MakeModeUpDown(const char* name, ErrorReporter& reporter, QWidget* parent, QPoint place) {
    auto* upDown = new UpDown(reporter, parent);
    upDown->setObjectName(QString::fromLatin1(name));
    upDown->setGeometry(QRect(place, kUpDownSize));
    upDown->SetRange(0, 2);
    return upDown;
}

QLineEdit* MakeModeText(const char* name, QWidget* parent, int row) {
    auto* text = new QLineEdit(parent);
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
    : QFrame(parent), scene_(scene), reporter_(reporter) {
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
    copy_ = new CopySetUp(scene_, reporter_, this, [this] { return CurrentPerson(); });
}

void ParamEditPanel::BuildPersonSelector() {
    auto* label1 = new QLabel(QStringLiteral("PERSON "), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(17, 24, 48, 13);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    setPersonNum_ = MakeSpinEdit("SetPersonNum", reporter_, this, {64, 16}, 0, kPersonCount - 1, 1);
    setPersonNum_->SetValue(kSelectorStart);  // before the handler is installed: runs nothing
    setPersonNum_->SetOnChange([this] { SetPersonNumChange(); });
    image1_ = new RowLabelImage(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(8, 56, 121, 481);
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
    for (std::size_t r = 0; r < kEditorRows.size(); ++r) {
        const EditorRow& row = kEditorRows[r];
        if (!row.HasSpinEdit()) continue;
        const QByteArray name = QByteArrayLiteral("SpinEdit") + QByteArray::number(row.spinEdit);
        SpinEdit* box = MakeSpinEdit(name.constData(), reporter_, this,
                                     {kRowBoxLeft, EditorRowTop(static_cast<int>(r))}, row.minimum,
                                     row.maximum, row.step);
        const int number = row.spinEdit;
        const auto handler = kSpinEditHandlers[static_cast<std::size_t>(number - 1)];
        box->SetOnChange([this, handler] { (this->*handler)(); });
        spinEdits_[static_cast<std::size_t>(number - 1)] = box;
    }
}

void ParamEditPanel::BuildModeRows() {
    seekEd_ = MakeModeText("SeekEd", this, kSeekModeRow);
    seekUpDown_ = MakeModeUpDown("SeekUpDown", reporter_, this, {176, EditorRowTop(kSeekModeRow)});
    seekUpDown_->SetOnClick([this] { SeekUpDownClick(); });
    actEdit_ = MakeModeText("ActEdit", this, kActivityRow);
    actInact_ = MakeModeUpDown("ActInact", reporter_, this, {177, EditorRowTop(kActivityRow)});
    actInact_->SetOnClick([this] { ActInactClick(); });
    // Over the right end of row 13's box, so created after it to lie on top.
    seekDestin_ =
        MakeModeUpDown("SeekDestin", reporter_, this, {176, EditorRowTop(kSeekDestinRow)});
    seekDestin_->SetPosition(kSeekDestinStart);
    seekDestin_->SetOnClick([this] { SeekDestinClick(); });
}

void ParamEditPanel::BuildClearButton() {
    clearAll_ = MakeButton("ClearAll", "CLEAR ABOVE", QRect(240, 56, 97, 25), this);
    connect(clearAll_, &QPushButton::clicked, this,
            [this] { RunGuarded(reporter_, [this] { ClearAllClick(); }); });
}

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
    if (!IsPersonIndex(currentPerson_)) return nullptr;
    return &scene_.table[currentPerson_];
}

void ParamEditPanel::AnswerTableLoaded() {
    // The rows written back below belong to person 0.
    currentPerson_ = 0;
    setPersonNum_->SetValue(0);
    DrawRowLabels();
    ShowPerson(0);
}

void ParamEditPanel::DrawRowLabels() {
    std::array<std::string_view, kEditorRowCount> labels;
    for (std::size_t r = 0; r < labels.size(); ++r) labels[r] = kEditorRows[r].label;
    image1_->DrawLabels(labels, kEditorRowPitch);
}

void ParamEditPanel::ShowPerson(int i) {
    if (!IsPersonIndex(i)) return;  // a selector value outside the table shows nothing
    // Row order matters: each box whose text changes writes its field back at once.
    for (const EditorRow& row : kEditorRows) {
        if (row.HasSpinEdit())
            spinEdits_[static_cast<std::size_t>(row.spinEdit - 1)]->SetValue(
                ShownValue(row, scene_.table[i]));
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
    currentPerson_ = LowSixteenBits(setPersonNum_->Value());
    ShowPerson(currentPerson_);
    emit currentPersonChanged(currentPerson_);
}

void ParamEditPanel::SpinEditChange(int spinEdit) {
    const SpinEdit& box = *spinEdits_.at(static_cast<std::size_t>(spinEdit - 1));
    PersonRecord* person = ShownRecord();
    if (person == nullptr || !box.HasIntegerText()) return;
    // The value as typed, even outside the box's range: the box limits it when left.
    StoreValue(RowOfSpinEdit(spinEdit), *person, box.Value());
}

void ParamEditPanel::SetSeekMode(int seekMode) {
    PersonRecord* person = ShownRecord();
    if (person == nullptr) return;
    person->SeekMode = static_cast<std::int16_t>(seekMode);
    if (const auto text = SeekModeText(seekMode)) seekEd_->setText(ModeText(*text));
}

void ParamEditPanel::SeekUpDownClick() { SetSeekMode(seekUpDown_->Position()); }

// This up-down is never set by the program: its own position is the mode it gives.
void ParamEditPanel::SeekDestinClick() { SetSeekMode(seekDestin_->Position()); }

void ParamEditPanel::ActInactClick() {
    PersonRecord* person = ShownRecord();
    if (person == nullptr) return;
    const int activity = actInact_->Position() - 1;
    person->Activity = static_cast<std::int16_t>(activity);
    if (const auto text = ActivityText(activity)) actEdit_->setText(ModeText(*text));
}

void ParamEditPanel::ClearAllClick() {
    const int current = currentPerson_;
    // With a selector outside the table no record is addressed, so none is cleared.
    if (IsPersonIndex(current)) {
        for (int k = current + 1; k < kPersonCount; ++k) ClearRecord(scene_.table, k);
    }
    setPersonNum_->SetValue(current);
    ShowPerson(currentPerson_);
}

}  // namespace vandro
