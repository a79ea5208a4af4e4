#pragma once
// The timeline of the window's run: it keeps the run's history as the frame loop steps, and
// shows any frame it holds while the run is paused, by bringing that frame back into the scene
// and drawing it. Going on (CONTINUE or STEP) from a past frame goes on from there and drops
// the frames after it. No widgets: the window's slider and keys call it.

#include <QObject>
#include <cstdint>
#include <optional>

#include "control/frame_loop.h"
#include "model/run_history.h"
#include "model/scene.h"
#include "model/step_observers.h"
#include "view/arena_view.h"

namespace vandro {

class RunTimeline : public QObject {
    Q_OBJECT

  public:
    /// Follows the steps and scene resets of `loop`, which steps `scene` and draws on `view`;
    /// `stepSignals` holds the signals of the steps (filled by the loop's observers) and takes
    /// those of every frame shown.
    RunTimeline(Scene& scene, ArenaView& view, LastStepSignals& stepSignals, FrameLoop& loop,
                RunHistoryLimits limits = {}, QObject* parent = nullptr);

    /// The frame the scene holds and the arena shows: 0 at the set-up, then the frames stepped.
    std::int64_t Shown() const { return shown_; }
    /// The newest frame of the run and the oldest the history can bring back.
    std::int64_t Newest() const { return history_.Newest(); }
    std::int64_t Oldest() const { return history_.Oldest(); }
    /// True while the run is paused at a frame before its newest one.
    bool InThePast() const { return shown_ < history_.Newest(); }
    const RunHistory& History() const { return history_; }

    /// True when another frame can be shown: the run is running, paused, and has a history.
    bool CanMove() const;

    /// Shows `frame`, held to Oldest() to Newest(): the scene and the signals become that
    /// frame's and the arena draws it as the table stands (the newest frame comes back with the
    /// picture it had, trails and all). An edit made at a past frame shown is where the run
    /// now goes on from: the frames after it are dropped first. Nothing unless CanMove().
    void ShowFrame(std::int64_t frame);
    /// Shows the frame `frames` after (or, negative, before) the one shown.
    void MoveBy(std::int64_t frames) { ShowFrame(shown_ + frames); }

  signals:
    /// The scene now holds `frame` and the arena shows it: after every step and every frame
    /// shown.
    void frameShown(qint64 frame);
    /// ShowFrame drew the arena afresh; its changed region says where.
    void frameDrawn();
    /// The frames the history holds changed (a step, a reset, frames dropped).
    void historyChanged();

  private:
    void BeforeStep();
    void AfterStep();
    void SceneWasReset();
    /// Makes the frame shown the run's newest when it was edited since it was shown.
    void TakeEditOfShownFrame();
    void DropLaterFrames();

    Scene& scene_;
    ArenaView& view_;
    LastStepSignals& stepSignals_;
    FrameLoop& loop_;
    RunHistory history_;
    std::int64_t shown_ = 0;
    std::optional<Scene> shownScene_;           ///< a past frame as shown, to see edits made there
    std::optional<ArenaView::Picture> newest_;  ///< the newest frame's picture, while in the past
};

}  // namespace vandro
