#include "ui/vandro_unit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

#include "base/error_report.h"
#include "control/run_timeline.h"
#include "model/parameter_file.h"
#include "ui/arena_canvas.h"
#include "ui/arena_drag.h"
#include "ui/arena_navigation.h"
#include "ui/colour_by_control.h"
#include "ui/editor/param_edit_panel.h"
#include "ui/inspector/loop_inspector.h"
#include "ui/layout_tool.h"
#include "ui/note_file.h"
#include "ui/run_recording.h"
#include "ui/status_line.h"
#include "ui/timeline_bar.h"
#include "video/video_error.h"

namespace vandro {
namespace {

const QColor kLime(0, 255, 0);
// What the status line says after RUN while paused: the scene is set up and stands still.
constexpr const char* kWaitingForContinue = "Set up and paused: CONTINUE (Space) starts the run";

// The captions of the PAUSE / CONTINUE toggle.
constexpr const char* kPauseCaption = "PAUSE";
constexpr const char* kContinueCaption = "CONTINUE";
const QColor kRecordingCaption(255, 0, 0);  ///< REC's caption while it records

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

QString FramesText(qint64 frames) {
    return frames == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(frames);
}

}  // namespace

TFmVandro::TFmVandro(Scene& scene, WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      scene_(scene),
      services_(std::move(services)),
      helpNote_(services_.notesFolder, kHelpFileName),
      editingNote_(services_.notesFolder, kNotesFileName) {
    setWindowTitle(QStringLiteral("FmVandro"));
    setFont(FontFromFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 11));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kWindowGrey);
    setPalette(grey);

    view_ = std::make_unique<ArenaView>(scene_.table);
    view_->ShowLayout(&scene_.layout);
    steps_ = std::make_unique<ParameterSteps>(
        services_.chooser, ParameterDialogFilters{kOpenParameterFilter, kSaveParameterFilter});
    if (services_.firstFile) steps_->LoadFirstFile(*services_.firstFile);

    BuildControls();
    loop_ = std::make_unique<FrameLoop>(scene_, *view_, *steps_, services_.clock, services_.errors,
                                        [this] { return canvas_->size(); });
    ConnectLoop();
    ConnectDrag();
    BuildLayoutTool();
    BuildNavigation();
    recording_ = std::make_unique<RunRecording>(*loop_, *view_);
    ConnectRecording();
    BuildTimeline();
    BuildColourBy();
    BuildInspector();

    RunGuarded(services_.errors, [this] { InitVandro(); });
}

// The controls call into the view and the frame loop: they go first.
TFmVandro::~TFmVandro() { delete takeCentralWidget(); }

void TFmVandro::BuildControls() {
    canvas_ = new ArenaCanvas([this]() -> const QImage& { return view_->Image(); }, this);
    canvas_->setObjectName(QStringLiteral("Canvas"));
    canvas_->setAutoFillBackground(false);
    canvas_->setFocusPolicy(Qt::ClickFocus);  // a click on the arena leaves the box typed in
    connect(canvas_, &ArenaCanvas::clicked, this, &TFmVandro::ArenaClicked);
    connect(canvas_, &ArenaCanvas::resized, this, [this](QSize size) { view_->Resize(size); });
    // The arena, with the timeline under it (BuildTimeline).
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(canvas_, 1);
    setCentralWidget(central);

    editParams_ =
        AddButton("EditParams", "EDIT PAR", {8, 0, 65, 25}, "E", &TFmVandro::EditParamsClick);
    AddButton("SaveData", "SAVE PAR", {8, 32, 65, 25}, "Ctrl+S", &TFmVandro::SaveDataClick);
    AddButton("StepFrame", "STEP", {8, 64, 65, 25}, "S", &TFmVandro::StepClick);
    QPushButton* run = AddButton("RunProg", "RUN", {8, 112, 65, 25}, "R", &TFmVandro::RunProgClick);
    run->setToolTip(run->toolTip() +
                    QStringLiteral(": puts everybody back at the start and runs; while paused it "
                                   "sets the scene up and waits for CONTINUE"));
    AddButton("NewFile", "NEW FILE", {8, 144, 65, 25}, "Ctrl+O", &TFmVandro::NewFileClick);
    pauseToggle_ = AddButton("PauseToggle", kPauseCaption, {8, 176, 65, 25}, "Space",
                             &TFmVandro::PauseToggleClick);
    setTrails_ =
        AddButton("SetTrails", "Trails Off", {8, 208, 65, 25}, "T", &TFmVandro::SetTrailsClick);
    AddButton("ExitProg", "EXIT PROG", {8, 240, 65, 25}, "Ctrl+Q", &TFmVandro::ExitProgClick);
    AddButton("HelpButt", "Help Buttons", {8, 280, 75, 25}, "F1", &TFmVandro::HelpButtClick);
    // Below the name label, apart from the run's own commands.
    recordVideo_ =
        AddButton("RecordVideo", "REC", {8, 368, 65, 25}, "V", &TFmVandro::RecordVideoClick);
    recordVideo_->setCheckable(true);

    label4_ = new QLabel(canvas_);
    label4_->setObjectName(QStringLiteral("Label4"));
    label4_->setGeometry(0, 328, 81, 25);
    label4_->setAlignment(Qt::AlignCenter);
    label4_->setFont(NameLabelFont(font(), logicalDpiY()));
    label4_->setAutoFillBackground(true);
    QPalette white = label4_->palette();
    white.setColor(QPalette::Window, Qt::white);
    label4_->setPalette(white);

    paramEditPanel_ = new ParamEditPanel(scene_, services_.errors, canvas_);
    paramEditPanel_->move(80, -8);
    BuildMemos();
    statusBar()->setSizeGripEnabled(false);
    status_ = std::make_unique<StatusLine>(*statusBar(),
                                           QString::fromStdString(services_.notesFolder.string()));
}

void TFmVandro::BuildMemos() {
    memo1_ = new QPlainTextEdit(canvas_);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    memo1_->setGeometry(536, 136, 185, 313);
    QPalette lime = memo1_->palette();
    lime.setColor(QPalette::Base, kLime);
    memo1_->setPalette(lime);
    // Lines break at spaces only: breaking a word longer than the memo is wide as well costs
    // time that grows with the square of its length, and a note file of one long line froze
    // the window. Such a word runs on past the memo's edge.
    memo1_->setWordWrapMode(QTextOption::WordWrap);
    memo1_->setAutoFillBackground(true);  // hides the picture under it whole, as the buttons do

    memo2_ = new QPlainTextEdit(canvas_);
    memo2_->setObjectName(QStringLiteral("Memo2"));
    memo2_->setGeometry(432, 0, 345, 569);
    memo2_->setFont(FontFromFamilies({"Courier", "Courier New", "Liberation Mono"}, 10));
    memo2_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo2_->setAutoFillBackground(true);
}

QPushButton* TFmVandro::AddButton(const char* name, const char* caption, QRect place,
                                  const char* keys, void (TFmVandro::*handler)()) {
    auto* button = new QPushButton(QString::fromUtf8(caption), canvas_);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Its own grey behind its rounded corners, so that it hides the picture under it whole:
    // Qt then leaves what it covers out of the canvas's repaints, and the walkers passing
    // under the column, which change the picture there in most frames, do not paint it again.
    button->setAutoFillBackground(true);
    const QKeySequence shortcut(QString::fromUtf8(keys));
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(button->text(), shortcut.toString(QKeySequence::NativeText)));
    connect(button, &QPushButton::clicked, this, [this, handler] { Guarded(handler); });
    auto* key = new QShortcut(shortcut, this);
    connect(key, &QShortcut::activated, this, [this, handler] { Guarded(handler); });
    return button;
}

void TFmVandro::ConnectLoop() {
    connect(loop_.get(), &FrameLoop::pictureChanged, this,
            [this] { canvas_->update(view_->TakeChangedRegion()); });
    connect(loop_.get(), &FrameLoop::tableLoaded, this, &TFmVandro::TableLoaded);
    connect(loop_.get(), &FrameLoop::sceneReset, this, &TFmVandro::ShowStoppedSceneToPickFrom);
    connect(loop_.get(), &FrameLoop::sceneReset, this, &TFmVandro::ShowSceneStopped);
    connect(loop_.get(), &FrameLoop::stepped, this, &TFmVandro::CountFrame);
}

// Drags in the arena go to the editor; while the scene is stopped the arena shows each change.
void TFmVandro::ConnectDrag() {
    drag_ = new ArenaDrag(
        *view_, scene_.table, *paramEditPanel_, services_.errors,
        [this] { return loop_->State() == RunState::Stopped; }, this);
    connect(canvas_, &ArenaCanvas::dragged, drag_, &ArenaDrag::Move);
    connect(canvas_, &ArenaCanvas::released, drag_, &ArenaDrag::Release);
    connect(paramEditPanel_, &ParamEditPanel::tableEdited, this,
            &TFmVandro::ShowStoppedSceneToPickFrom);
}

// The DRAW button below LOOPS and its key W: off, walls, exits, sources, off again.
void TFmVandro::BuildLayoutTool() {
    layoutTool_ = new LayoutTool(
        *view_, scene_, paramEditPanel_->History(),
        [this] { return paramEditPanel_->CurrentPerson(); }, this);
    drawLayout_ =
        AddButton("DrawLayout", "DRAW", {8, 432, 65, 25}, "W", &TFmVandro::DrawLayoutClick);
    drawLayout_->setCheckable(true);
    drawLayout_->setToolTip(drawLayout_->toolTip() +
                            QStringLiteral(": draws walls, then exits, then sources; again, off"));
    connect(canvas_, &ArenaCanvas::dragged, layoutTool_, &LayoutTool::Move);
    connect(canvas_, &ArenaCanvas::released, this, [this](QPoint pixel) {
        RunGuarded(services_.errors, [&] { layoutTool_->Release(pixel); });
    });
    connect(canvas_, &ArenaCanvas::doubleClicked, layoutTool_, &LayoutTool::DoubleClick);
    connect(layoutTool_, &LayoutTool::overlayChanged, canvas_, [this] { canvas_->update(); });
    connect(layoutTool_, &LayoutTool::message, this, &TFmVandro::ShowStatus);
    connect(layoutTool_, &LayoutTool::layoutEdited, this, &TFmVandro::LayoutChanged);
    connect(layoutTool_, &LayoutTool::modeChanged, this, [this](LayoutToolMode mode) {
        static constexpr const char* kCaptions[] = {"DRAW", "WALLS", "EXITS", "SOURCES"};
        drawLayout_->setText(QString::fromLatin1(kCaptions[static_cast<int>(mode)]));
        drawLayout_->setChecked(mode != LayoutToolMode::Off);
        EnableLayoutToolKeys();
        ShowStoppedSceneToPickFrom();  // the persons to draw among
    });
    connect(paramEditPanel_, &ParamEditPanel::layoutRestored, this, [this] {
        layoutTool_->Forget();
        LayoutChanged();
    });
    connect(loop_.get(), &FrameLoop::tableLoaded, layoutTool_, &LayoutTool::Forget);

    const auto key = [this](std::vector<QShortcut*>& group, const QList<QKeySequence>& keys,
                            std::function<void()> action) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this,
                [this, action] { RunGuarded(services_.errors, action); });
        group.push_back(shortcut);
    };
    const auto keys = [](std::initializer_list<const char*> names) {
        QList<QKeySequence> sequences;
        for (const char* name : names) sequences << QKeySequence(QString::fromLatin1(name));
        return sequences;
    };
    key(layoutToolKeys_, keys({"Escape"}), [this] { layoutTool_->SetMode(LayoutToolMode::Off); });
    key(layoutToolKeys_, keys({"Return", "Enter"}), [this] { layoutTool_->EndPolyline(); });
    key(layoutToolKeys_, keys({"Delete", "Backspace"}), [this] { layoutTool_->DeleteSelected(); });
    key(layoutUndoKeys_, keys({"Ctrl+Z"}), [this] { paramEditPanel_->UndoStep(); });
    key(layoutUndoKeys_, keys({"Ctrl+Shift+Z", "Ctrl+Y"}), [this] { paramEditPanel_->RedoStep(); });
    EnableLayoutToolKeys();
}

void TFmVandro::EnableLayoutToolKeys() {
    for (QShortcut* key : layoutToolKeys_) key->setEnabled(layoutTool_->On());
    for (QShortcut* key : layoutUndoKeys_)
        key->setEnabled(layoutTool_->On() && !paramEditPanel_->EditMode());
}

void TFmVandro::LayoutChanged() {
    loop_->ResetScene();
    RecountUsed(scene_);  // as END EDIT does: births and exits change what is in use
    canvas_->update();
}

// While the run is stopped nothing else draws on the arena, so while the editor, the loop
// inspector or the drawing tool is open it shows the table as it stands: every person where it
// stands, to be picked before RUN, and every change at once. What a drag leaves behind while
// running stays until the next scene set-up.
void TFmVandro::ShowStoppedSceneToPickFrom() {
    const bool picking =
        paramEditPanel_->EditMode() || !inspector_->isHidden() || layoutTool_->On();
    // RUN while paused sets the scene up and waits: no step has drawn the walkers yet either.
    const bool notStepped =
        loop_->State() == RunState::Stopped || (loop_->Paused() && timeline_->Newest() == 0);
    if (!picking || !notStepped) return;
    view_->DrawStoredScene();
    canvas_->update(view_->TakeChangedRegion());
}

// The keys of zoom, pan and fit; the mouse's wheel and drags come from the canvas. Pan goes with
// Ctrl, so that the arrow keys alone stay free for stepping through a run.
void TFmVandro::BuildNavigation() {
    navigation_ = new ArenaNavigation(*view_, scene_.table, *canvas_, this);
    const auto key = [this](const char* keys, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        connect(shortcut, &QShortcut::activated, navigation_, action);
    };
    key("+", [this] { navigation_->ZoomIn(); });
    key("=", [this] { navigation_->ZoomIn(); });
    key("-", [this] { navigation_->ZoomOut(); });
    key("Home", [this] { navigation_->Fit(); });
    key("Ctrl+Left", [this] { navigation_->PanStep(-1, 0); });
    key("Ctrl+Right", [this] { navigation_->PanStep(1, 0); });
    key("Ctrl+Up", [this] { navigation_->PanStep(0, 1); });
    key("Ctrl+Down", [this] { navigation_->PanStep(0, -1); });
    // A table just loaded is shown in its start view once its set-up has put it at its start.
    connect(loop_.get(), &FrameLoop::tableLoaded, this, [this] { startViewDue_ = true; });
    connect(loop_.get(), &FrameLoop::sceneReset, this, [this] {
        if (!std::exchange(startViewDue_, false)) return;
        navigation_->ShowStart();
    });
}

// The LOOPS button below REC, the O key of the overlay, and the inspector that
// follows the frame loop and paints the overlay over the canvas.
void TFmVandro::BuildInspector() {
    inspector_ =
        new LoopInspector(scene_.table, stepSignals_, *view_, *loop_, *timeline_, *canvas_, this);
    canvas_->SetOverlay([this](QPainter& painter) {
        colourBy_->Paint(painter);
        inspector_->PaintOverlay(painter);
        layoutTool_->Paint(painter);
    });
    AddButton("LoopsButton", "LOOPS", {8, 400, 65, 25}, "L", &TFmVandro::LoopsClick);
    connect(new QShortcut(QKeySequence(QStringLiteral("O")), this), &QShortcut::activated,
            inspector_, &LoopInspector::ToggleOverlay);
    connect(paramEditPanel_, &ParamEditPanel::currentPersonChanged, inspector_,
            &LoopInspector::SelectPerson);
    connect(navigation_, &ArenaNavigation::viewChanged, inspector_, &LoopInspector::ViewChanged);
    connect(inspector_, &LoopInspector::colourSignalChosen, colourBy_, &ColourByControl::SetSignal);
    connect(colourBy_, &ColourByControl::changed, inspector_,
            [this] { inspector_->ShowColourSignal(colourBy_->Signal()); });
}

// The slider under the arena, the keys that move through the frames while paused, and the
// status line's part that says how far back the history reaches.
void TFmVandro::BuildTimeline() {
    timeline_ = std::make_unique<RunTimeline>(scene_, *view_, stepSignals_, *loop_);
    timelineBar_ = new TimelineBar(
        *timeline_,
        [this] {
            if (!loop_->Paused()) PauseToggleClick();
        },
        centralWidget());
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(timelineBar_);
    connect(timelineBar_, &TimelineBar::textChanged, this,
            [this](const QString& text) { status_->ShowTimeline(text); });
    connect(timeline_.get(), &RunTimeline::frameDrawn, this, &TFmVandro::FrameShownByTimeline);
    const auto moveKey = [this](const char* key, std::int64_t frames) {
        connect(new QShortcut(QKeySequence(QString::fromLatin1(key)), this), &QShortcut::activated,
                this, [this, frames] { timeline_->MoveBy(frames); });
    };
    moveKey("Left", -1);
    moveKey("Right", 1);
    moveKey("PgUp", -10);
    moveKey("PgDown", 10);
}

// A frame shown without a step was drawn by the timeline: the canvas shows it.
void TFmVandro::FrameShownByTimeline() {
    canvas_->update(view_->TakeChangedRegion());
    colourBy_->RepaintAll();
}

// The C key, the arena's menu (a right click) and the inspector's list choose the signal.
void TFmVandro::BuildColourBy() {
    colourBy_ = new ColourByControl(scene_.table, stepSignals_, *view_, *loop_, *canvas_, this);
    connect(new QShortcut(QKeySequence(QStringLiteral("C")), this), &QShortcut::activated,
            colourBy_, &ColourByControl::Cycle);
    connect(canvas_, &ArenaCanvas::menuClicked, this,
            [this](QPoint pixel) { colourBy_->ShowMenu(canvas_->mapToGlobal(pixel)); });
}

void TFmVandro::Guarded(void (TFmVandro::*handler)()) {
    // A command leaves the box being typed in, as a click elsewhere does, so that the box
    // limits its value before the command saves or runs the scene. Keyboard shortcuts reach
    // here without moving the focus.
    canvas_->setFocus(Qt::ShortcutFocusReason);
    // No frame runs inside a dialog or a message box the command shows.
    const FrameLoop::Hold hold(*loop_);
    RunGuarded(services_.errors, [this, handler] { (this->*handler)(); });
}

void TFmVandro::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    activateWindow();
}

void TFmVandro::InitVandro() {
    paramEditPanel_->Close();  // the copy panel inside it starts hidden
    LoadNotes();
    memo1_->hide();
    memo2_->hide();
    loop_->StartFrameLoop();
}
// A note file that cannot be read does not stop start-up: its error is shown and the memo
// starts empty; a missing one is created when the memo is next written.
void TFmVandro::LoadNotes() {
    const auto load = [&](NoteFile& note, QPlainTextEdit* memo,
                          const std::filesystem::path& fallback) {
        RunGuarded(services_.errors, [&] { note.Load(*memo, fallback); });
        if (note.Missing()) status_->NoteMissing(QString::fromStdString(note.Name()));
    };
    load(helpNote_, memo1_, services_.shippedHelp);
    load(editingNote_, memo2_, {});
}

void TFmVandro::SaveNote(NoteFile& note, const QPlainTextEdit* memo) {
    const QString name = QString::fromStdString(note.Name());
    try {
        note.Save(*memo);
    } catch (const std::exception&) {
        status_->NoteNotWritten(name);
        throw;  // the general error handling shows why
    }
    status_->NoteWritten(name);
}

// The table-loaded notification: runs inside the load step's frame, which is guarded.
void TFmVandro::TableLoaded(const LoadReport& report) {
    if (report.result.Loaded()) ShowName(report);  // a file not loaded leaves the label as it was
    status_->ShowLoad(report);
    paramEditPanel_->AnswerTableLoaded();  // which also forgets the edits of the table before
}

// The label keeps its place, size and font. A name too wide for it shows from its first letter
// on; the whole file name is in the tooltip.
void TFmVandro::ShowName(const LoadReport& report) {
    const QString name = QString::fromStdString(report.nameLabel);
    label4_->setText(name);
    label4_->setToolTip(QString::fromStdString(report.fileName));
    const bool fits =
        label4_->fontMetrics().horizontalAdvance(name) <= label4_->contentsRect().width();
    label4_->setAlignment((fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

void TFmVandro::EditParamsClick() {
    const bool open = !paramEditPanel_->EditMode();
    memo2_->setVisible(open);
    if (open) {
        paramEditPanel_->Open();
        editParams_->setText(QStringLiteral("END EDIT"));
        EnableLayoutToolKeys();
        ShowStoppedSceneToPickFrom();
    } else {
        EndEdit();
    }
}

void TFmVandro::EndEdit() {
    editParams_->setText(QStringLiteral("EDIT PAR"));
    paramEditPanel_->Close();
    EnableLayoutToolKeys();
    loop_->ResetScene();  // stops the run
    RecountUsed(scene_);
    SaveNote(editingNote_, memo2_);
}

// RUN closes an open editor exactly as END EDIT does, ending in the same state.
void TFmVandro::CloseEditorForRun() {
    if (!paramEditPanel_->EditMode()) return;
    memo2_->hide();
    EndEdit();
}

void TFmVandro::SaveDataClick() {
    SaveReport report;
    try {
        report = steps_->SaveParameters(scene_);
    } catch (const ParameterFileError& e) {
        // Thrown past the scene reset, as the user is to see the error with the scene left as
        // it was.
        status_->ShowSaveFailed(steps_->FileName(), e.what());
        throw;
    }
    loop_->ResetScene();
    status_->ShowSave(report);
    // The file saved is where the edits begin again.
    if (report.status == SaveStatus::Saved) paramEditPanel_->History().Clear();
}

void TFmVandro::StepClick() { loop_->StepCommand(); }

void TFmVandro::RunProgClick() {
    // An error while closing the editor (its notes not written) keeps the run from starting.
    CloseEditorForRun();
    loop_->RunCommand();
    if (loop_->Paused()) ShowStatus(QString::fromLatin1(kWaitingForContinue));
}

void TFmVandro::NewFileClick() {
    paramEditPanel_->History().Clear();  // the next frame loads another table
    loop_->NewFileCommand();
}

// The frame rate of a run, once a second, in the status line; STEP's frames are no run's. The
// persons in the scene and out of a scene with exits or sources are counted at every frame.
void TFmVandro::CountFrame() {
    if (loop_->Paused()) {
        if (HasInAndOut()) ShowScene(std::nullopt);
        return;
    }
    if (const std::optional<double> rate = frameRate_.Stepped(services_.clock.NowNanoseconds())) {
        shownRate_ = rate;
        ShowScene(rate);
    } else if (HasInAndOut()) {
        ShowScene(shownRate_);
    }
}

bool TFmVandro::HasInAndOut() const {
    return !scene_.layout.exits.empty() || !scene_.layout.sources.empty();
}

void TFmVandro::ShowSceneStopped() {
    frameRate_.Reset();
    shownRate_.reset();
    ShowScene(std::nullopt);
}

void TFmVandro::ShowScene(std::optional<double> framesPerSecond) {
    std::optional<FlowCounts> flow;
    if (HasInAndOut()) flow = CountFlow(scene_.table, scene_.flow);
    status_->ShowScene(scene_.table.Count(), CountUsed(scene_.table), flow, framesPerSecond);
}

void TFmVandro::PauseToggleClick() {
    loop_->PauseCommand();
    ShowSceneStopped();  // paused, or counting afresh from CONTINUE
    // The run the status line said was waiting goes on now.
    if (StatusText() == QString::fromLatin1(kWaitingForContinue)) ShowStatus({});
    pauseToggle_->setText(QString::fromLatin1(loop_->Paused() ? kContinueCaption : kPauseCaption));
}

void TFmVandro::SetTrailsClick() {
    view_->SetTrailsOn(!view_->TrailsOn());
    setTrails_->setText(view_->TrailsOn() ? QStringLiteral("Trails On")
                                          : QStringLiteral("Trails Off"));
}

void TFmVandro::ExitProgClick() { QCoreApplication::exit(0); }

void TFmVandro::HelpButtClick() {
    helpShown_ = !helpShown_;
    // Hiding writes the help text back first; if that fails the memo stays shown.
    if (!helpShown_) SaveNote(helpNote_, memo1_);
    memo1_->setVisible(helpShown_);
    if (!helpShown_) loop_->ResetScene();
}

void TFmVandro::RecordVideoClick() {
    if (recording_->Recording()) {
        recording_->Stop();  // RecordingEnded tells where the file went
        return;
    }
    ShowRecordingState();  // a click has pressed the button already; it stays up until started
    const std::optional<std::string> chosen = services_.chooser.ChooseSave(
        FileDialogRequest{DialogStartFolder(), kSaveVideoFilter, videoName_});
    if (!chosen) return;
    videoName_ = *chosen;
    const QString name = QString::fromStdString(std::filesystem::path(*chosen).filename().string());
    try {
        recording_->Start(*chosen);
    } catch (const VideoError& e) {
        ShowStatus(QStringLiteral("%1: %2; nothing is recorded").arg(name, e.what()));
        return;
    }
    ShowRecordingState();
}

void TFmVandro::ConnectRecording() {
    connect(recording_.get(), &RunRecording::frameRecorded, this, [this](qint64 frames) {
        const QString name =
            QString::fromStdString(std::filesystem::path(videoName_).filename().string());
        ShowStatus(QStringLiteral("Recording %1: %2").arg(name, FramesText(frames)));
    });
    connect(recording_.get(), &RunRecording::ended, this, &TFmVandro::RecordingEnded);
}

// The button stays pressed in, its caption red, while a recording goes on.
void TFmVandro::ShowRecordingState() {
    const bool on = recording_->Recording();
    recordVideo_->setChecked(on);
    QPalette palette = recordVideo_->palette();
    palette.setColor(QPalette::ButtonText,
                     on ? kRecordingCaption : this->palette().color(QPalette::ButtonText));
    recordVideo_->setPalette(palette);
}

void TFmVandro::RecordingEnded(const QString& path, const RecordingResult& result) {
    ShowRecordingState();
    if (result.error.empty()) {
        ShowStatus(QStringLiteral("Recorded %1 to %2").arg(FramesText(result.frames), path));
    } else {
        ShowStatus(QStringLiteral("Recording failed, nothing kept: %1: %2")
                       .arg(path, QString::fromStdString(result.error)));
    }
}

void TFmVandro::DrawLayoutClick() {
    layoutTool_->NextMode();
    drawLayout_->setChecked(layoutTool_->On());  // a click has toggled it already
}

void TFmVandro::LoopsClick() {
    inspector_->ToggleShown();
    ShowStoppedSceneToPickFrom();
}

// A click on a person selects it in the open editor, and for the inspector always.
// One press selects one person once: with the editor open the drag takes the person or the
// ring under the mouse and shows it in the editor; otherwise the person nearest the click is
// selected, in the open editor and in the inspector.
void TFmVandro::ArenaClicked(QPoint pixel) {
    if (layoutTool_->On()) {
        layoutTool_->Press(pixel);  // the drawing tool takes the arena's clicks while it is on
        return;
    }
    std::optional<int> person = drag_->Press(pixel);
    if (!person) {
        person = view_->PersonAt(pixel);
        if (!person) return;
        if (paramEditPanel_->EditMode()) {
            RunGuarded(services_.errors, [&] { paramEditPanel_->SelectPerson(*person); });
        }
    }
    inspector_->SelectPerson(*person);
}

void TFmVandro::ShowStatus(const QString& text) { status_->Show(text); }

QString TFmVandro::StatusText() const { return status_->Text(); }

QString TFmVandro::NoteFilesText() const { return status_->NotesText(); }

QString TFmVandro::SceneStatusText() const { return status_->SceneText(); }

}  // namespace vandro
