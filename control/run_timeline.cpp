#include "control/run_timeline.h"

#include <algorithm>

namespace vandro {

RunTimeline::RunTimeline(Scene& scene, ArenaView& view, LastStepSignals& stepSignals,
                         FrameLoop& loop, RunHistoryLimits limits, QObject* parent)
    : QObject(parent),
      scene_(scene),
      view_(view),
      stepSignals_(stepSignals),
      loop_(loop),
      history_(limits) {
    connect(&loop, &FrameLoop::aboutToStep, this, &RunTimeline::BeforeStep);
    connect(&loop, &FrameLoop::stepped, this, &RunTimeline::AfterStep);
    connect(&loop, &FrameLoop::sceneReset, this, &RunTimeline::SceneWasReset);
}

bool RunTimeline::CanMove() const {
    return history_.Started() && loop_.State() == RunState::Running && loop_.Paused();
}

void RunTimeline::SceneWasReset() {
    history_.Start(scene_);
    shown_ = 0;
    shownScene_.reset();
    newest_.reset();
    emit historyChanged();
}

// CONTINUE or STEP from a past frame: the run goes on from the frame shown.
void RunTimeline::BeforeStep() {
    if (!history_.Started()) return;
    if (InThePast()) DropLaterFrames();
    history_.TakeNewest(scene_);
}

void RunTimeline::AfterStep() {
    if (!history_.Started()) return;
    history_.AfterStep(scene_, stepSignals_);
    shown_ = history_.Newest();
    emit historyChanged();
    emit frameShown(shown_);
}

void RunTimeline::DropLaterFrames() {
    history_.DropAfter(shown_);
    shownScene_.reset();
    newest_.reset();
    emit historyChanged();
}

void RunTimeline::TakeEditOfShownFrame() {
    if (!InThePast()) {
        history_.TakeNewest(scene_);  // an edit at the newest frame becomes a key frame
        return;
    }
    if (!shownScene_ || SameSceneState(scene_, *shownScene_)) return;
    DropLaterFrames();
    history_.TakeNewest(scene_);
}

void RunTimeline::ShowFrame(std::int64_t frame) {
    if (!CanMove()) return;
    TakeEditOfShownFrame();
    frame = std::clamp(frame, history_.Oldest(), history_.Newest());
    if (frame == shown_) return;
    if (!InThePast()) newest_ = view_.SavePicture();  // leaving the newest frame: keep its picture
    history_.Restore(frame, scene_, stepSignals_);
    shown_ = frame;
    if (InThePast()) {
        shownScene_ = scene_;
        view_.DrawStoredScene();
    } else {
        shownScene_.reset();
        // Zoomed, panned or resized since, the picture would not fit the view: it is drawn anew.
        if (newest_ && newest_->image.size() == view_.Image().size() &&
            newest_->mapping == view_.Mapping()) {
            view_.RestorePicture(*newest_);
        } else {
            view_.DrawStoredScene();
        }
        newest_.reset();
    }
    emit frameDrawn();
    emit frameShown(shown_);
}

}  // namespace vandro
