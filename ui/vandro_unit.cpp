#include "ui/vandro_unit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStringDecoder>

#include "model/parameter_file.h"
#include "platform/error_report.h"
#include "ui/arena_canvas.h"
#include "ui/editor/param_edit_panel.h"
#include "ui/note_file.h"

namespace vandro {
namespace {

const QColor kLime(0, 255, 0);

// The first of the families that is installed, so a font named by the layout gets its
// metric-compatible or nearest free stand-in where it is missing.
QFont FontFromFamilies(const QStringList& families, int pixelSize) {
    const QStringList installed = QFontDatabase::families();
    QFont font;
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPixelSize(pixelSize);
    return font;
}

// The name label's font: 12 points measured as cell height, internal leading included.
QFont NameLabelFont(const QFont& base, int logicalDpi) {
    const int cellHeight = 12 * logicalDpi / 72;
    QFont font = base;
    for (int pixels = cellHeight; pixels > 4; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cellHeight) break;
    }
    return font;
}

// A note file is shown as UTF-8 when it is valid UTF-8, and otherwise as Latin-1, so that an
// old file in a one-byte code page comes back byte for byte when it is written again.
QString DecodeNote(const std::string& bytes, bool& latin1) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    latin1 = utf8.hasError();
    if (!latin1) return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string EncodeNote(const QString& text, bool latin1) {
    const QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    return bytes.toStdString();
}

QString LoadStatusText(const LoadReport& report) {
    const QString name =
        QString::fromStdString(std::filesystem::path(report.fileName).filename().string());
    switch (report.result.status) {
        case LoadStatus::Loaded:
            return QStringLiteral("Loaded %1").arg(name);
        case LoadStatus::TooShort:
            return QStringLiteral(
                       "%1 is too short to be a parameter file (%2 bytes); the default scene "
                       "is used")
                .arg(name)
                .arg(report.result.fileSize);
        case LoadStatus::Missing:
            return QStringLiteral("%1 was not found; the default scene is used").arg(name);
        case LoadStatus::Unreadable:
            return QStringLiteral("%1 could not be read; the default scene is used").arg(name);
    }
    return {};
}

}  // namespace

TFmVandro::TFmVandro(AppState& state, WindowServices services, QWidget* parent)
    : QMainWindow(parent), state_(state), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("FmVandro"));
    setFont(FontFromFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 11));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kWindowGrey);
    setPalette(grey);

    view_ = std::make_unique<ArenaView>(state_);
    steps_ = std::make_unique<ParameterSteps>(state_, services_.chooser, *this);
    if (services_.firstFile) steps_->LoadFirstFile(*services_.firstFile);

    BuildControls();
    loop_ = std::make_unique<FrameLoop>(
        state_, *view_, *steps_, services_.clock, services_.errors,
        [this] { return Canvas->size(); }, [this] { Canvas->update(view_->TakeChangedRect()); });
    loop_->closeEditor = [this] { CloseEditorForRun(); };

    RunGuarded(services_.errors, [this] { InitVandro(); });
}

// The controls call into the view and the frame loop: they go first.
TFmVandro::~TFmVandro() { delete takeCentralWidget(); }

void TFmVandro::BuildControls() {
    Canvas = new ArenaCanvas([this]() -> const QImage& { return view_->Image(); }, this);
    Canvas->setAutoFillBackground(false);
    Canvas->setFocusPolicy(Qt::ClickFocus);  // a click on the arena leaves the box typed in
    Canvas->clicked = [this](QPoint pixel) { ArenaClicked(pixel); };
    Canvas->resized = [this](QSize size) { view_->Resize(size); };
    setCentralWidget(Canvas);

    EditParams = AddButton("EDIT PAR", {8, 0, 65, 25}, "E", &TFmVandro::EditParamsClick);
    SaveData = AddButton("SAVE PAR", {8, 32, 65, 25}, "Ctrl+S", &TFmVandro::SaveDataClick);
    StepFrame = AddButton("STEP", {8, 64, 65, 25}, "S", &TFmVandro::StepClick);
    RunProg = AddButton("RUN", {8, 112, 65, 25}, "R", &TFmVandro::RunProgClick);
    NewFile = AddButton("NEW FILE", {8, 144, 65, 25}, "Ctrl+O", &TFmVandro::NewFileClick);
    PauseToggle = AddButton(kPauseCaption, {8, 176, 65, 25}, "Space", &TFmVandro::PauseToggleClick);
    SetTrails = AddButton("Trails Off", {8, 208, 65, 25}, "T", &TFmVandro::SetTrailsClick);
    ExitProg = AddButton("EXIT PROG", {8, 240, 65, 25}, "Ctrl+Q", &TFmVandro::ExitProgClick);
    HelpButt = AddButton("Help Buttons", {8, 280, 75, 25}, "F1", &TFmVandro::HelpButtClick);

    Label4 = new QLabel(Canvas);
    Label4->setGeometry(0, 328, 81, 25);
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setAutoFillBackground(true);
    QPalette white = Label4->palette();
    white.setColor(QPalette::Window, Qt::white);
    Label4->setPalette(white);

    ParamEditPanel = new vandro::ParamEditPanel(state_, services_.errors, Canvas);
    ParamEditPanel->move(80, -8);

    Memo1 = new QPlainTextEdit(Canvas);
    Memo1->setGeometry(536, 136, 185, 313);
    QPalette lime = Memo1->palette();
    lime.setColor(QPalette::Base, kLime);
    Memo1->setPalette(lime);

    Memo2 = new QPlainTextEdit(Canvas);
    Memo2->setGeometry(432, 0, 345, 569);
    Memo2->setFont(FontFromFamilies({"Courier", "Courier New", "Liberation Mono"}, 10));
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);

    statusBar()->setSizeGripEnabled(false);
}

QPushButton* TFmVandro::AddButton(const char* caption, QRect place, const char* keys,
                                  void (TFmVandro::*handler)()) {
    auto* button = new QPushButton(QString::fromUtf8(caption), Canvas);
    button->setGeometry(place);
    const QKeySequence shortcut(QString::fromUtf8(keys));
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(button->text(), shortcut.toString(QKeySequence::NativeText)));
    connect(button, &QPushButton::clicked, this, [this, handler] { Guarded(handler); });
    auto* key = new QShortcut(shortcut, this);
    connect(key, &QShortcut::activated, this, [this, handler] { Guarded(handler); });
    return button;
}

void TFmVandro::Guarded(void (TFmVandro::*handler)()) {
    // A command leaves the box being typed in, as a click elsewhere does, so that the box
    // limits its value before the command saves or runs the scene. Keyboard shortcuts reach
    // here without moving the focus.
    Canvas->setFocus(Qt::ShortcutFocusReason);
    // No frame runs inside a dialog or a message box the command shows.
    const FrameLoop::Hold hold(*loop_);
    RunGuarded(services_.errors, [this, handler] { (this->*handler)(); });
}

void TFmVandro::InitVandro() {
    ParamEditPanel->hide();  // the copy panel inside it starts hidden
    state_.copyPanelShown = false;
    state_.runState = RunState::Stopped;
    state_.loadDone = false;
    LoadNotes();
    Memo1->hide();
    Memo2->hide();
    loop_->StartFrameLoop();
}

// A note file that cannot be read does not stop start-up: its error is shown and the memo
// starts empty; a missing one is created when the memo is next written.
void TFmVandro::LoadNotes() {
    QStringList missing;
    const auto load = [&](QPlainTextEdit* memo, const char* name,
                          const std::filesystem::path& fallback) {
        RunGuarded(services_.errors, [&] {
            std::optional<std::string> text = ReadNoteFile(services_.notesFolder, name);
            if (!text) {
                missing << QString::fromUtf8(name);
                if (!fallback.empty()) {
                    text = ReadNoteFile(fallback.parent_path(), fallback.filename().string());
                }
            }
            memo->setPlainText(DecodeNote(text.value_or(""), NoteIsLatin1(memo)));
        });
    };
    load(Memo1, kHelpFileName, services_.shippedHelp);
    load(Memo2, kNotesFileName, {});
    if (!missing.isEmpty()) {
        ShowStatus(QStringLiteral("%1 not found in %2; created when next written")
                       .arg(missing.join(QStringLiteral(" and ")),
                            QString::fromStdString(services_.notesFolder.string())));
    }
}

bool& TFmVandro::NoteIsLatin1(const QPlainTextEdit* memo) {
    return memo == Memo1 ? helpIsLatin1_ : notesAreLatin1_;
}

void TFmVandro::WriteMemo(QPlainTextEdit* memo, const char* fileName) {
    WriteNoteFile(services_.notesFolder, fileName,
                  EncodeNote(memo->toPlainText(), NoteIsLatin1(memo)));
}

void TFmVandro::TableLoaded(const LoadReport& report) {
    if (report.result.Loaded()) {  // a file not loaded leaves the label as it was
        Label4->setFont(NameLabelFont(font(), logicalDpiY()));
        Label4->setText(QString::fromStdString(report.nameLabel));
    }
    if (report.chosen) ShowStatus(LoadStatusText(report));
    ParamEditPanel->AnswerTableLoaded();
}

void TFmVandro::SceneSetUp() {
    view_->SceneSetUp(Canvas->size());
    Canvas->update();
}

void TFmVandro::EditParamsClick() {
    state_.editMode = !state_.editMode;
    Memo2->setVisible(state_.editMode);
    if (state_.editMode) {
        ParamEditPanel->ShowPerson(state_.currentPerson);
        EditParams->setText(QStringLiteral("END EDIT"));
    } else {
        EndEdit();
    }
    ParamEditPanel->setVisible(state_.editMode);
}

void TFmVandro::EndEdit() {
    EditParams->setText(QStringLiteral("EDIT PAR"));
    state_.runState = RunState::Stopped;
    ParamEditPanel->hide();
    SceneSetUp();
    state_.usedCount = CountUsed(state_.table);
    WriteMemo(Memo2, kNotesFileName);
}

// RUN closes an open editor exactly as END EDIT does, ending in the same state.
void TFmVandro::CloseEditorForRun() {
    if (!state_.editMode) return;
    state_.editMode = false;
    Memo2->hide();
    EndEdit();
}

void TFmVandro::SaveDataClick() {
    const SaveReport report = steps_->SaveParameters(*view_, Canvas->size());
    Canvas->update();
    if (!report.chosen) return;
    const QString name =
        QString::fromStdString(std::filesystem::path(report.fileName).filename().string());
    ShowStatus(report.status == SaveStatus::Saved
                   ? QStringLiteral("Saved %1").arg(name)
                   : QStringLiteral("%1 could not be created; nothing was saved").arg(name));
}

void TFmVandro::StepClick() { loop_->StepCommand(); }

void TFmVandro::RunProgClick() { loop_->RunCommand(); }

void TFmVandro::NewFileClick() { loop_->NewFileCommand(); }

void TFmVandro::PauseToggleClick() {
    PauseToggle->setText(QString::fromStdString(loop_->PauseCommand()));
}

void TFmVandro::SetTrailsClick() {
    state_.trailsOn = !state_.trailsOn;
    SetTrails->setText(state_.trailsOn ? QStringLiteral("Trails On")
                                       : QStringLiteral("Trails Off"));
}

void TFmVandro::ExitProgClick() { QCoreApplication::exit(0); }

void TFmVandro::HelpButtClick() {
    state_.helpShown = !state_.helpShown;
    // Hiding writes the help text back first; if that fails the memo stays shown.
    if (!state_.helpShown) WriteMemo(Memo1, kHelpFileName);
    Memo1->setVisible(state_.helpShown);
    if (!state_.helpShown) SceneSetUp();
}

void TFmVandro::ArenaClicked(QPoint pixel) {
    if (!state_.editMode) return;
    if (const std::optional<int> person = view_->PersonAt(pixel)) {
        RunGuarded(services_.errors, [&] { ParamEditPanel->SelectPerson(*person); });
    }
}

void TFmVandro::ShowStatus(const QString& text) { statusBar()->showMessage(text); }

QString TFmVandro::StatusText() const { return statusBar()->currentMessage(); }

}  // namespace vandro
