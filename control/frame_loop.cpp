#include "control/frame_loop.h"

#include <chrono>
#include <thread>
#include <utility>

namespace vandro {

std::int64_t SteadyFrameClock::NowNanoseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

void SteadyFrameClock::SleepUntil(std::int64_t deadline) {
    const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline)};
    std::this_thread::sleep_until(until);
}

FrameLoop::FrameLoop(Scene& scene, ArenaView& view, ParameterSteps& steps, FrameClock& clock,
                     ErrorReporter& reporter, std::function<QSize()> clientSize, QObject* parent)
    : QObject(parent),
      scene_(scene),
      view_(view),
      steps_(steps),
      clock_(clock),
      reporter_(reporter),
      clientSize_(std::move(clientSize)) {
    observers_.Add(view_);
    // One shot, armed again at the end of every frame for the time left to the next one: the
    // event loop sleeps in between, and while a frame's work is under way no tick is pending.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameLoop::FrameTick);
}

void FrameLoop::StartFrameLoop() {
    runState_ = RunState::Stopped;
    loadDone_ = false;
    paused_ = false;
    nextFrameDue_ = clock_.NowNanoseconds();
    timer_.start(0);
}

void FrameLoop::FrameTick() {
    if (inFrame_) return;
    if (holds_ > 0) {
        // Looked at again a frame's time later, so that a dialog's loop is not kept busy.
        timer_.start(static_cast<int>(kFrameNanoseconds / 1'000'000));
        return;
    }
    std::int64_t now = clock_.NowNanoseconds();
    if (now < nextFrameDue_) {
        if (nextFrameDue_ - now > kLastWaitNanoseconds) {
            ScheduleNextFrame();
            return;
        }
        clock_.SleepUntil(nextFrameDue_);
        now = clock_.NowNanoseconds();
    }
    // Measured from this frame's start, not from when it was due: time lost by a slow frame
    // is not made up by hurrying the next ones.
    nextFrameDue_ = now + kFrameNanoseconds;
    inFrame_ = true;
    RunGuarded(reporter_, [this] {
        Dispatch();
        NotifyIfChanged();
    });
    inFrame_ = false;
    // A frame with nothing to do would do nothing again until a command gives it work: the
    // loop sleeps until then instead of waking 30 times a second, and the command wakes it.
    if (HasWork()) {
        ScheduleNextFrame();
    } else {
        timer_.stop();
    }
}

bool FrameLoop::HasWork() const {
    return (runState_ == RunState::Stopped && !loadDone_) ||
           (runState_ == RunState::Running && !paused_);
}

void FrameLoop::WakeIfWork() {
    // A frame under way arms the timer itself when it ends; an armed timer is on its way.
    if (inFrame_ || timer_.isActive() || !HasWork()) return;
    ScheduleNextFrame();  // still no sooner than 1/30 s after the last frame's start
}

void FrameLoop::Dispatch() {
    if (runState_ == RunState::Stopped && !loadDone_) {
        LoadStep();
    } else if (runState_ == RunState::Running && !paused_) {
        DrawnSteerStep();
    }
}

void FrameLoop::LoadStep() {
    const LoadReport report = steps_.LoadParameters(scene_);
    emit tableLoaded(report);
    loadDone_ = true;
    ResetScene();
}

void FrameLoop::DrawnSteerStep() {
    emit aboutToStep();
    StepScene(scene_, &observers_);
    emit stepped();
}

void FrameLoop::ScheduleNextFrame() {
    const std::int64_t wait = nextFrameDue_ - clock_.NowNanoseconds();
    constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
    // Rounded down: the fraction of a millisecond left when the timer fires is slept out.
    const std::int64_t waitMilliseconds = wait <= 0 ? 0 : wait / kNanosecondsPerMillisecond;
    timer_.start(static_cast<int>(waitMilliseconds));
}

void FrameLoop::ResetScene() {
    runState_ = RunState::Stopped;
    SceneSetUp(scene_, view_, clientSize_());
    emit sceneReset();
    NotifyIfChanged();
}

void FrameLoop::RunCommand() {
    ResetScene();
    runState_ = RunState::Running;
    WakeIfWork();
}

void FrameLoop::PauseCommand() {
    paused_ = !paused_;
    WakeIfWork();
}

void FrameLoop::NewFileCommand() {
    loadDone_ = false;
    runState_ = RunState::Stopped;
    WakeIfWork();
}

void FrameLoop::StepCommand() {
    if (runState_ != RunState::Running || !paused_) return;
    DrawnSteerStep();
    NotifyIfChanged();
}

void FrameLoop::NotifyIfChanged() {
    if (!view_.HasChanges()) return;
    emit pictureChanged();
    // The window may have taken the changed region to repaint just that; what it left is
    // on its way to the screen all the same, so idle frames after this one call nobody.
    view_.TakeChangedRegion();
}

}  // namespace vandro
