#pragma once
// The status line under the arena, always true: on the left what became of the last load, save
// or recording (each replaces what was there); on the right the scene's number of persons and,
// while it runs, its frame rate, the frame shown and how far back the run's history reaches,
// and, while a note file is missing or could not be written, which one, until it has been
// written.

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "control/parameter_steps.h"
#include "model/scene_flow.h"

class QLabel;
class QStatusBar;

namespace vandro {

/// What the status line says of a load step: loaded, refused with the reason (the default scene
/// is used then), or no file chosen.
QString LoadStatusText(const LoadReport& report);

/// What it says of a save that was tried (a cancelled save says nothing).
QString SaveStatusText(const SaveReport& report);

/// What it says of the scene: its persons (and how many of them are in use, where not all are),
/// for a scene with exits or sources those in the scene and out, and the frames a second while
/// it runs.
QString SceneStatusText(int persons, int used, std::optional<FlowCounts> flow,
                        std::optional<double> framesPerSecond);

class StatusLine {
  public:
    /// Adds the note files' part to `bar`; `notesFolder` is where the note files live.
    StatusLine(QStatusBar& bar, QString notesFolder);

    /// Replaces the left part; an empty text clears it.
    void Show(const QString& text);
    QString Text() const;

    void ShowLoad(const LoadReport& report);
    /// A cancelled save clears the left part: what it said was of an earlier file.
    void ShowSave(const SaveReport& report);
    /// A write that failed after the file was created; `error` is the reason.
    void ShowSaveFailed(const std::string& fileName, const std::string& error);

    /// The scene holds `persons` records, `used` of them in use, with `flow` in the scene and
    /// out where it has exits or sources; it runs at `framesPerSecond`, or does not run.
    void ShowScene(int persons, int used, std::optional<FlowCounts> flow,
                   std::optional<double> framesPerSecond);
    QString SceneText() const;

    /// The note file `name` was not found at start-up, could not be written, or was written.
    void NoteMissing(const QString& name);
    void NoteNotWritten(const QString& name);
    void NoteWritten(const QString& name);
    /// The note files' part, empty while both are in place.
    QString NotesText() const;

    /// The timeline's part (TimelineText).
    void ShowTimeline(const QString& text);
    QString TimelineText() const;

  private:
    void ShowNotes();

    /// A part whose text changes as the run goes, up to every frame.
    struct RunningPart {
        explicit RunningPart(QLabel* shown) : label(shown) {}
        void Show(const QString& text);

        QLabel* label;
        QFont measuredFont;     ///< the font textWidth was measured in
        QString measuredShape;  ///< the last text measured, its digits written as 0
        int textWidth = -1;     ///< its width; -1 before the first text
        bool digitsOfOneWidth = false;
    };

    QStatusBar& bar_;
    RunningPart scene_;
    RunningPart timeline_;
    QLabel* notes_;
    QString notesFolder_;
    QStringList missing_;     ///< not found at start-up, not written since
    QStringList notWritten_;  ///< the last write failed
};

}  // namespace vandro
