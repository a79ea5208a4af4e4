#pragma once
// The main window: the column of command buttons, the name label, the arena, the parameter
// editor over it and the two note memos.

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "view/app_state.h"
#include "view/arena_view.h"
#include "view/frame_loop.h"
#include "view/parameter_steps.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vandro {

class ArenaCanvas;
class ErrorReporter;
class FileChooser;
class ParamEditPanel;

/// What the window needs from outside: the program passes the real ones, tests their own.
struct WindowServices {
    FileChooser& chooser;
    ErrorReporter& errors;
    FrameClock& clock;
    std::filesystem::path notesFolder;     ///< where the note files are read and written
    std::filesystem::path shippedHelp;     ///< the help text installed with the program
    std::optional<std::string> firstFile;  ///< loaded by the first load step instead of asking
};

inline constexpr const char* kHelpFileName = "buttons.txt";
inline constexpr const char* kNotesFileName = "Editing.txt";

class TFmVandro : public QMainWindow, public LoadListener {
  public:
    TFmVandro(AppState& state, WindowServices services, QWidget* parent = nullptr);
    ~TFmVandro() override;

    // Handlers of the buttons, each entered through the general error handling.
    void EditParamsClick();
    void SaveDataClick();
    void StepClick();
    void RunProgClick();
    void NewFileClick();
    void PauseToggleClick();
    void SetTrailsClick();
    void ExitProgClick();
    void HelpButtClick();

    /// Closes the editor: stops the run, sets the scene up, recounts, saves the editing notes.
    void EndEdit();

    // The controls, by the names the program gives them.
    QPushButton* EditParams = nullptr;
    QPushButton* SaveData = nullptr;
    QPushButton* StepFrame = nullptr;
    QPushButton* RunProg = nullptr;
    QPushButton* NewFile = nullptr;
    QPushButton* PauseToggle = nullptr;
    QPushButton* SetTrails = nullptr;
    QPushButton* ExitProg = nullptr;
    QPushButton* HelpButt = nullptr;
    QLabel* Label4 = nullptr;                          ///< the name label
    vandro::ParamEditPanel* ParamEditPanel = nullptr;  ///< the parameter editor
    QPlainTextEdit* Memo1 = nullptr;                   ///< the help memo
    QPlainTextEdit* Memo2 = nullptr;                   ///< the editing-notes memo
    ArenaCanvas* Canvas = nullptr;

    ArenaView& View() { return *view_; }
    FrameLoop& Loop() { return *loop_; }
    QString StatusText() const;

  private:
    void TableLoaded(const LoadReport& report) override;

    void InitVandro();
    void BuildControls();
    QPushButton* AddButton(const char* caption, QRect place, const char* keys,
                           void (TFmVandro::*handler)());
    void LoadNotes();
    void WriteMemo(QPlainTextEdit* memo, const char* fileName);
    bool& NoteIsLatin1(const QPlainTextEdit* memo);
    void CloseEditorForRun();
    void SceneSetUp();
    void ArenaClicked(QPoint pixel);
    void ShowStatus(const QString& text);
    void Guarded(void (TFmVandro::*handler)());

    AppState& state_;
    WindowServices services_;
    std::unique_ptr<ArenaView> view_;
    std::unique_ptr<ParameterSteps> steps_;
    std::unique_ptr<FrameLoop> loop_;
    bool helpIsLatin1_ = false;    ///< buttons.txt was not UTF-8: it is written back as read
    bool notesAreLatin1_ = false;  ///< the same for Editing.txt
};

}  // namespace vandro
