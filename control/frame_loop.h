#pragma once
// The frame loop: one frame at most every 1/30 s, each doing one of three things — the load step
// and scene set-up, one steering step drawn on the arena, or nothing — and the run commands that
// steer it (RUN, PAUSE/CONTINUE, NEW FILE, STEP, and the scene reset that other commands end
// with). The run state, the load-done flag and the pause are the loop's own: nothing else
// writes them.

#include <QObject>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "base/error_report.h"
#include "control/parameter_steps.h"
#include "model/scene.h"
#include "model/step_observers.h"
#include "view/arena_view.h"

namespace vandro {

/// A monotonic clock in nanoseconds, behind an interface so that tests drive frames without
/// waiting.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    virtual std::int64_t NowNanoseconds() = 0;
    /// Sleeps until the clock reads at least `deadline`; used only for the last fraction of a
    /// millisecond that the timer cannot wait.
    virtual void SleepUntil(std::int64_t deadline) = 0;
};

/// The program's clock: std::chrono::steady_clock.
class SteadyFrameClock : public FrameClock {
  public:
    std::int64_t NowNanoseconds() override;
    void SleepUntil(std::int64_t deadline) override;
};

/// The shortest time from the start of one frame to the start of the next: 1/30 s.
inline constexpr std::int64_t kFrameNanoseconds = 1'000'000'000 / 30;

/// A frame that comes at most this early sleeps out the rest instead of arming the timer
/// again: the timer counts whole milliseconds, and rounding every wait up would slow the
/// frames to 29 a second.
inline constexpr std::int64_t kLastWaitNanoseconds = 2'000'000;

enum class RunState : std::int32_t { Stopped = 0, Running = 1 };

class FrameLoop : public QObject {
    Q_OBJECT

  public:
    /// `clientSize` gives the window's current client area for scene set-ups.
    FrameLoop(Scene& scene, ArenaView& view, ParameterSteps& steps, FrameClock& clock,
              ErrorReporter& reporter, std::function<QSize()> clientSize,
              QObject* parent = nullptr);

    /// Starts the loop: Stopped, load not done, not paused; the first frame runs as soon as the
    /// event loop is idle and opens the load dialog.
    void StartFrameLoop();

    /// One frame, run by the loop's timer. Coming sooner than 1/30 s after the previous frame's
    /// start, it arms the timer for the rest and does nothing (or, when under 2 ms are left,
    /// sleeps them out first). It does nothing while a frame is still under way (the modal load
    /// dialog keeps the event loop running). An error raised by the frame's work goes to the
    /// error reporter, and the loop goes on. After a frame the timer is armed for the next one
    /// only when that one has work (a load, or a step): an idle loop (stopped, or paused)
    /// sleeps until RUN, CONTINUE or NEW FILE wakes it, still 1/30 s at least after the last
    /// frame's start.
    void FrameTick();

    /// The scene reset that RUN, the load step, SAVE PAR, END EDIT and hiding the help end
    /// with: stops the run, sets the scene up afresh on the arena and tells the window.
    void ResetScene();

    /// RUN: sets the scene up and runs; a paused loop stays still until CONTINUE. The window
    /// closes an open editor first.
    void RunCommand();

    /// PAUSE / CONTINUE: flips the pause.
    void PauseCommand();

    /// NEW FILE: stops the run; the next frame opens the load dialog.
    void NewFileCommand();

    /// STEP: while running and paused, one steering step drawn on the arena; else nothing.
    void StepCommand();

    /// `observer` sees every drawn step after the arena view, until the loop ends; it must
    /// outlive the loop.
    void AddStepObserver(StepObserver& observer) { observers_.Add(observer); }

    RunState State() const { return runState_; }
    bool LoadDone() const { return loadDone_; }
    bool Paused() const { return paused_; }

    /// While a hold lives, frames do nothing. A window command that shows a dialog or a
    /// message box runs the event loop inside it, and the run stands still meanwhile, as it
    /// does under the load dialog.
    class Hold {
      public:
        explicit Hold(FrameLoop& loop) : loop_(loop) { ++loop_.holds_; }
        ~Hold() { --loop_.holds_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        FrameLoop& loop_;
    };

    /// The timer that paces the frames; exposed for tests of the pacing.
    const QTimer& PacingTimer() const { return timer_; }

  signals:
    /// The arena's picture changed; the view's changed region says where (it is cleared once
    /// every receiver has been told).
    void pictureChanged();
    /// A load step ended, loaded or not; the scene set-up follows at once.
    void tableLoaded(const vandro::LoadReport& report);
    /// The scene was set up afresh: the run is stopped and the persons are at their start.
    void sceneReset();
    /// A steering step is about to be drawn: the scene is as the step will find it.
    void aboutToStep();
    /// One steering step was drawn on the arena, by a running frame or by STEP.
    void stepped();

  private:
    /// True when the next frame would do something: load, or step.
    bool HasWork() const;
    /// Arms the timer for the next frame when a command has given the sleeping loop work.
    void WakeIfWork();
    void Dispatch();
    void LoadStep();
    void DrawnSteerStep();
    void ScheduleNextFrame();
    void NotifyIfChanged();

    Scene& scene_;
    ArenaView& view_;
    StepObserverFanOut observers_;  ///< the view first, then those added
    ParameterSteps& steps_;
    FrameClock& clock_;
    ErrorReporter& reporter_;
    std::function<QSize()> clientSize_;
    QTimer timer_;
    RunState runState_ = RunState::Stopped;
    bool loadDone_ = false;
    bool paused_ = false;
    std::int64_t nextFrameDue_ = 0;  ///< clock time before which no frame starts
    bool inFrame_ = false;
    int holds_ = 0;  ///< Hold objects alive
};

}  // namespace vandro
