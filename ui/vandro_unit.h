#pragma once
// The main window: the column of command buttons, the name label, the arena, the parameter
// editor over it and the two note memos. The window owns its controls (named by their roles
// with setObjectName), the help flag, and the arena view, load and save steps and frame loop of
// the scene it is given. Its handlers are reached only through its buttons and their keys.

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/frame_loop.h"
#include "control/parameter_steps.h"
#include "model/scene.h"
#include "model/step_observers.h"
#include "ui/frame_rate_meter.h"
#include "ui/note_file.h"
#include "view/arena_view.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;

namespace vandro {

class ArenaCanvas;
class ColourByControl;
class ArenaDrag;
class ArenaNavigation;
class ErrorReporter;
class FileChooser;
class LayoutTool;
class LoopInspector;
class ParamEditPanel;
class RunRecording;
class RunTimeline;
class StatusLine;
class TimelineBar;
struct RecordingResult;

/// What the window needs from outside: the program passes the real ones, tests their own.
struct WindowServices {
    FileChooser& chooser;
    ErrorReporter& errors;
    FrameClock& clock;
    std::filesystem::path notesFolder;     ///< where the note files are read and written
    std::filesystem::path shippedHelp;     ///< the help text installed with the program
    std::optional<std::string> firstFile;  ///< loaded by the first load step instead of asking
};

/// The filters of the scene files' load and save dialogs: the parameter file first, then scene
/// JSON and the binary scene file, which hold scenes of any size and their options.
inline constexpr const char* kOpenParameterFilter =
    "Person Parameters|*.per;;Scene JSON|*.json;;Binary scene|*.vsc;;"
    "Every scene|*.per *.json *.vsc";
inline constexpr const char* kSaveParameterFilter =
    "SaveFilter|*.per;;Scene JSON|*.json;;Binary scene|*.vsc";

inline constexpr const char* kHelpFileName = "buttons.txt";
inline constexpr const char* kNotesFileName = "Editing.txt";

class TFmVandro : public QMainWindow {
    Q_OBJECT

  public:
    TFmVandro(Scene& scene, WindowServices services, QWidget* parent = nullptr);
    ~TFmVandro() override;

    /// Trails behind the walkers: the arena view's, which draws them.
    bool TrailsOn() const { return view_->TrailsOn(); }
    bool HelpShown() const { return helpShown_; }
    const ArenaView& View() const { return *view_; }
    FrameLoop& Loop() { return *loop_; }
    ParamEditPanel& Editor() { return *paramEditPanel_; }
    LoopInspector& Inspector() { return *inspector_; }
    RunTimeline& Timeline() { return *timeline_; }
    ColourByControl& ColourBy() { return *colourBy_; }
    ArenaNavigation& Navigation() { return *navigation_; }
    LayoutTool& Drawing() { return *layoutTool_; }
    QString StatusText() const;
    /// The status line's part on the scene: its persons and, while it runs, the frame rate.
    QString SceneStatusText() const;
    /// The status line's part on the note files: empty while both are in place.
    QString NoteFilesText() const;

  protected:
    /// Takes the keyboard when shown: with no window manager to give it, keys would reach the
    /// window only after a click.
    void showEvent(QShowEvent* event) override;

  private:
    // Handlers of the buttons and their keys, each entered through the general error handling.
    void EditParamsClick();
    void SaveDataClick();
    void StepClick();
    void RunProgClick();
    void NewFileClick();
    void PauseToggleClick();
    void SetTrailsClick();
    void ExitProgClick();
    void HelpButtClick();
    void RecordVideoClick();
    void LoopsClick();
    void DrawLayoutClick();

    /// Closes the editor: stops the run, sets the scene up, recounts, saves the editing notes.
    void EndEdit();
    void InitVandro();
    void BuildControls();
    void BuildMemos();
    QPushButton* AddButton(const char* name, const char* caption, QRect place, const char* keys,
                           void (TFmVandro::*handler)());
    void ConnectLoop();
    void BuildInspector();
    void BuildTimeline();
    void BuildColourBy();
    void FrameShownByTimeline();
    void LoadNotes();
    void SaveNote(NoteFile& note, const QPlainTextEdit* memo);
    void CloseEditorForRun();
    void TableLoaded(const LoadReport& report);
    void ArenaClicked(QPoint pixel);
    void ShowName(const LoadReport& report);
    void ConnectDrag();
    void BuildLayoutTool();
    /// The tool's keys work while it is on; its undo keys while the editor, which has its own,
    /// is closed.
    void EnableLayoutToolKeys();
    /// The layout changed: the run stops and the scene is set up, and drawn, afresh.
    void LayoutChanged();
    void BuildNavigation();
    void ShowStoppedSceneToPickFrom();
    void ShowStatus(const QString& text);
    void CountFrame();
    void ShowSceneStopped();
    void ShowScene(std::optional<double> framesPerSecond);
    /// Whether the scene has exits or sources, whose persons in and out the status line counts.
    bool HasInAndOut() const;
    void Guarded(void (TFmVandro::*handler)());
    void ConnectRecording();
    void ShowRecordingState();
    void RecordingEnded(const QString& path, const RecordingResult& result);

    Scene& scene_;
    WindowServices services_;
    NoteFile helpNote_;     ///< buttons.txt, shown in Memo1
    NoteFile editingNote_;  ///< Editing.txt, shown in Memo2
    std::unique_ptr<ArenaView> view_;
    std::unique_ptr<ParameterSteps> steps_;
    LastStepSignals stepSignals_;  ///< the inspector's signals; outlives the loop that fills it
    std::unique_ptr<FrameLoop> loop_;
    std::unique_ptr<RunTimeline> timeline_;    ///< follows the loop, which goes after it
    std::unique_ptr<RunRecording> recording_;  ///< after the loop: goes first, closing its file
    std::unique_ptr<StatusLine> status_;
    FrameRateMeter frameRate_;
    std::optional<double> shownRate_;  ///< the frame rate the status line shows while running
    std::string videoName_;            ///< the video name last chosen, offered again
    bool helpShown_ = false;

    ArenaCanvas* canvas_ = nullptr;
    TimelineBar* timelineBar_ = nullptr;  ///< under the canvas
    ColourByControl* colourBy_ = nullptr;
    ArenaDrag* drag_ = nullptr;
    ArenaNavigation* navigation_ = nullptr;
    LayoutTool* layoutTool_ = nullptr;
    QPushButton* drawLayout_ = nullptr;
    std::vector<QShortcut*> layoutToolKeys_;  ///< Escape, Enter, Delete
    std::vector<QShortcut*> layoutUndoKeys_;  ///< undo, redo
    bool startViewDue_ = false;  ///< a table was loaded: its set-up shows it in its start view
    QPushButton* editParams_ = nullptr;
    QPushButton* pauseToggle_ = nullptr;
    QPushButton* setTrails_ = nullptr;
    QPushButton* recordVideo_ = nullptr;
    QLabel* label4_ = nullptr;  ///< the name label
    ParamEditPanel* paramEditPanel_ = nullptr;
    QPlainTextEdit* memo1_ = nullptr;     ///< the help memo
    QPlainTextEdit* memo2_ = nullptr;     ///< the editing-notes memo
    LoopInspector* inspector_ = nullptr;  ///< a tool window of its own
};

}  // namespace vandro
