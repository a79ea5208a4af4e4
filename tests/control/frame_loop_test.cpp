#include "control/frame_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "model/scene.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/table_builders.h"
#include "tests/support/test_clock.h"

namespace vandro {
namespace {

using testing::ScriptedFileChooser;
using testing::TestClock;

class FrameLoopTest : public ::testing::Test {
  protected:
    FrameLoopTest() {
        QObject::connect(&loop, &FrameLoop::pictureChanged, [this] { ++repaints; });
        QObject::connect(&loop, &FrameLoop::tableLoaded, [this](const LoadReport&) { ++loads; });
        QObject::connect(&loop, &FrameLoop::sceneReset, [this] { ++resets; });
        QObject::connect(&loop, &FrameLoop::stepped, [this] { ++steps_; });
    }

    // One frame's pause of the clock, then the frame.
    void NextFrame() {
        // A full period makes the frame due exactly, so the tick runs it without sleeping out a
        // remainder.
        clock.Advance(kFrameNanoseconds);
        loop.FrameTick();
    }

    // Starts the loop and runs its first frame: the load dialog (cancelled: the default scene,
    // person 0 walking from (-450, 100)).
    void StartUp() {
        // The clock is not moved between these calls, because the first frame is due at once.
        loop.StartFrameLoop();
        loop.FrameTick();
    }

    bool PersonZeroAtStart() const {
        // The floats are compared exactly on purpose: any movement, however small, counts as
        // having left the start.
        return scene.table[0].PosX == scene.table[0].InitX &&
               scene.table[0].PosY == scene.table[0].InitY;
    }

    Scene scene{RandomGenerator(5, RandomGenerator::HeadingNoise::Off)};
    ScriptedFileChooser chooser;
    ParameterSteps steps{chooser, {}};
    ArenaView view{scene.table};
    TestClock clock;
    testing::RecordingReporter reporter;
    // Declared after everything passed to it, so those objects are built before the loop and
    // destroyed after it. The callback fixes the picture at 1080 x 800, on which the expected
    // image size and pixel positions in the tests depend.
    FrameLoop loop{scene, view, steps, clock, reporter, [] { return QSize(1080, 800); }};
    int repaints = 0;
    int loads = 0;
    int resets = 0;
    // Counts stepped signals; the similarly named steps is the ParameterSteps object given to the
    // loop.
    int steps_ = 0;
};

TEST_F(FrameLoopTest, StartUpOpensTheLoadDialogOnTheFirstFrameAndThenIdles) {
    loop.StartFrameLoop();
    EXPECT_EQ(loop.State(), RunState::Stopped);
    EXPECT_FALSE(loop.LoadDone());
    EXPECT_FALSE(loop.Paused());
    EXPECT_TRUE(loop.PacingTimer().isActive());
    EXPECT_EQ(loop.PacingTimer().interval(), 0);

    loop.FrameTick();
    EXPECT_EQ(chooser.openRequests.size(), 1u);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(resets, 1) << "the load step ends with the scene set-up";
    EXPECT_TRUE(loop.LoadDone());
    EXPECT_EQ(loop.State(), RunState::Stopped);
    EXPECT_EQ(scene.usedCount, 1);
    EXPECT_EQ(view.Image().size(), QSize(1080, 800));
    EXPECT_EQ(repaints, 1);

    for (int f = 0; f < 5; ++f) NextFrame();
    EXPECT_EQ(chooser.openRequests.size(), 1u);
    EXPECT_TRUE(PersonZeroAtStart());
    EXPECT_EQ(repaints, 1) << "idle frames change nothing";
    EXPECT_TRUE(reporter.shown.empty());

    // Puts the loop into a running, paused, loaded state first, so that each of the three checks
    // after the restart sees a value that had to change.
    loop.RunCommand();  // starting again resets the run state and the pause
    loop.PauseCommand();
    loop.StartFrameLoop();
    EXPECT_EQ(loop.State(), RunState::Stopped);
    EXPECT_FALSE(loop.LoadDone());
    EXPECT_FALSE(loop.Paused());
}

TEST_F(FrameLoopTest, SceneResetStopsTheRunPutsThePersonsBackAndTellsTheWindow) {
    StartUp();
    loop.RunCommand();
    NextFrame();
    // Without this the later check would prove nothing, since a person who never moved is also at
    // the start.
    ASSERT_FALSE(PersonZeroAtStart());
    // Taken just before the reset, so the count covers only the signal that ResetScene itself
    // sends.
    const int before = resets;
    loop.ResetScene();
    EXPECT_EQ(loop.State(), RunState::Stopped);
    EXPECT_TRUE(PersonZeroAtStart());
    EXPECT_EQ(resets, before + 1);
    NextFrame();
    EXPECT_TRUE(PersonZeroAtStart()) << "stopped: frames do nothing";
}

TEST_F(FrameLoopTest, RunStepsEveryFrameAndRunAgainPutsThePersonsBack) {
    StartUp();
    loop.RunCommand();
    EXPECT_EQ(loop.State(), RunState::Running);
    // One repaint came from the load frame and the second from the command itself, before any
    // running frame; the next frame makes it three.
    EXPECT_EQ(repaints, 2);
    NextFrame();
    EXPECT_FALSE(PersonZeroAtStart());
    EXPECT_EQ(repaints, 3);
    const float afterOne = scene.table[0].PosX;
    NextFrame();
    EXPECT_GT(scene.table[0].PosX, afterOne);

    loop.RunCommand();
    EXPECT_TRUE(PersonZeroAtStart());
    EXPECT_EQ(loop.State(), RunState::Running);
    // The view's cached point has to go back along with the table: the start (-450, 100) falls on
    // pixel (130, 300) in a 1080 x 800 picture.
    EXPECT_EQ(view.CachedPoint(0), QPoint(130, 300));
}

TEST_F(FrameLoopTest, NoFrameRunsWhileAWindowCommandHoldsTheLoop) {
    StartUp();
    loop.RunCommand();
    {
        // Lives only to the end of this block. The clock still advances a full period for each
        // tick, so the hold alone keeps the frames from running, and the tick after the block
        // steps again.
        const FrameLoop::Hold hold(loop);  // a save dialog or a message box is up
        for (int f = 0; f < 3; ++f) NextFrame();
        EXPECT_TRUE(PersonZeroAtStart());
        EXPECT_TRUE(loop.PacingTimer().isActive());  // looked at again later
    }
    NextFrame();
    EXPECT_FALSE(PersonZeroAtStart());
}

TEST_F(FrameLoopTest, PauseBeforeRunSetsTheSceneUpButNothingMovesUntilContinue) {
    StartUp();
    EXPECT_FALSE(loop.Paused());
    loop.PauseCommand();
    EXPECT_TRUE(loop.Paused());
    // Moves the person off the start by hand, so the next check shows that the run command
    // restores the position even while paused.
    scene.table[0].PosX = 5.0f;
    loop.RunCommand();
    EXPECT_TRUE(PersonZeroAtStart());
    for (int f = 0; f < 3; ++f) NextFrame();
    EXPECT_TRUE(PersonZeroAtStart());
    EXPECT_EQ(loop.State(), RunState::Running);

    loop.PauseCommand();
    EXPECT_FALSE(loop.Paused());
    NextFrame();
    EXPECT_FALSE(PersonZeroAtStart());
}

TEST_F(FrameLoopTest, NewFileWhileRunningStopsAtOnceAndLoadsOnTheNextFrame) {
    StartUp();
    loop.RunCommand();
    NextFrame();
    loop.NewFileCommand();
    // The command only stops the run and clears the load mark; the dialog belongs to the next
    // frame, so the request count stays at 1 until then.
    EXPECT_EQ(loop.State(), RunState::Stopped);
    EXPECT_FALSE(loop.LoadDone());
    EXPECT_EQ(chooser.openRequests.size(), 1u) << "nothing happens until the next frame";

    NextFrame();
    EXPECT_EQ(chooser.openRequests.size(), 2u);
    EXPECT_TRUE(loop.LoadDone());
    EXPECT_EQ(loop.State(), RunState::Stopped);
    EXPECT_TRUE(PersonZeroAtStart());
}

TEST_F(FrameLoopTest, StepRunsOneDrawnFrameOnlyWhileRunningAndPaused) {
    StartUp();
    loop.StepCommand();  // stopped
    loop.PauseCommand();
    loop.StepCommand();  // stopped and paused
    EXPECT_TRUE(PersonZeroAtStart());

    loop.RunCommand();
    // Copied after the run command, so the model and the loop's scene take their step from the
    // same state. The tables must then match byte for byte, which shows that drawing does not
    // affect the result.
    Scene model = scene;  // the same step without any drawing, for comparison
    StepScene(model, nullptr);
    const int before = repaints;
    loop.StepCommand();
    EXPECT_TRUE(testing::SameBytes(model.table, scene.table));
    // Counts from the start of the test, so it also shows that the two earlier step commands,
    // given while stopped, sent no signal.
    EXPECT_EQ(steps_, 1);
    EXPECT_EQ(view.CachedPoint(0),
              ScreenPoint(view.Mapping(), scene.table[0].PosX, scene.table[0].PosY));
    EXPECT_EQ(repaints, before + 1);

    // Pausing toggles, so this call continues the run. No tick follows, which leaves the step
    // command as the only thing that could change the table.
    loop.PauseCommand();
    const PersonTable running = scene.table;
    loop.StepCommand();  // running, not paused: the frames do the stepping
    EXPECT_TRUE(testing::SameBytes(running, scene.table));
}

TEST_F(FrameLoopTest, FramesComeNoSoonerThanAThirtiethOfASecondApart) {
    constexpr std::int64_t kMillisecond = 1'000'000;
    StartUp();
    loop.RunCommand();
    NextFrame();
    const std::int64_t frameStart = clock.now;
    const float afterOne = scene.table[0].PosX;
    // A period is a thirtieth of a second, about 33.33 ms, and the timer takes whole milliseconds,
    // so it is set to 33 and fires slightly early.
    EXPECT_EQ(loop.PacingTimer().interval(), 33) << "armed for the whole milliseconds left";

    clock.Advance(kFrameNanoseconds - 3 * kMillisecond);
    loop.FrameTick();
    EXPECT_EQ(scene.table[0].PosX, afterOne) << "too early: no step";
    EXPECT_TRUE(loop.PacingTimer().isActive());
    EXPECT_EQ(loop.PacingTimer().interval(), 3) << "armed again for the rest";
    EXPECT_EQ(clock.sleeps, 0);

    // The timer fires when under a millisecond is left: that is slept out, then the frame runs.
    clock.Advance(2 * kMillisecond + kMillisecond / 2);
    loop.FrameTick();
    EXPECT_EQ(clock.sleeps, 1);
    // The 3 ms left shrink to 0.5 ms after the 2.5 ms advance, and the sleep covers exactly that
    // half, so the frame starts one full period after the previous one.
    EXPECT_EQ(clock.now, frameStart + kFrameNanoseconds);
    EXPECT_GT(scene.table[0].PosX, afterOne);
}

TEST_F(FrameLoopTest, LostTimeIsNotMadeUp) {
    StartUp();
    loop.RunCommand();
    // Five periods pass before a single tick. That runs one frame, and the next is due a full
    // period after this late one; otherwise the missed frames would follow at once.
    clock.Advance(5 * kFrameNanoseconds);
    loop.FrameTick();
    const float afterLateFrame = scene.table[0].PosX;
    // Leaves one nanosecond more than kLastWaitNanoseconds, so the tick neither sleeps nor steps.
    // The second advance completes the period exactly, which is why no sleep is counted at the
    // end.
    clock.Advance(kFrameNanoseconds - kLastWaitNanoseconds - 1);
    loop.FrameTick();
    EXPECT_EQ(scene.table[0].PosX, afterLateFrame);
    clock.Advance(kLastWaitNanoseconds + 1);
    loop.FrameTick();
    EXPECT_GT(scene.table[0].PosX, afterLateFrame);
    EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(FrameLoopTest, AFrameThatTookLongerThanItsShareDoesNotWait) {
    // The time passes inside the frame, while the dialog is up. The period counts from the frame's
    // start, so three periods are already gone when the run command arms the timer, and the
    // interval is 0 instead of 33.
    chooser.whileShown = [this] { clock.Advance(3 * kFrameNanoseconds); };  // a slow user
    loop.StartFrameLoop();
    loop.FrameTick();
    loop.RunCommand();
    EXPECT_TRUE(loop.PacingTimer().isActive());
    EXPECT_EQ(loop.PacingTimer().interval(), 0);
}

TEST_F(FrameLoopTest, AnIdleLoopSleepsUntilACommandGivesItWork) {
    StartUp();
    EXPECT_FALSE(loop.PacingTimer().isActive()) << "stopped after the load: nothing to do";

    clock.Advance(5 * kFrameNanoseconds);
    loop.RunCommand();
    EXPECT_TRUE(loop.PacingTimer().isActive());
    EXPECT_EQ(loop.PacingTimer().interval(), 0) << "the last frame is long past";
    NextFrame();
    EXPECT_TRUE(loop.PacingTimer().isActive()) << "running: the next step is due";

    loop.PauseCommand();
    // This paused frame moves nothing but still counts as the latest frame. Continuing right after
    // it therefore waits 33 ms; counted from the last step, a full period would have passed and
    // the interval would be 0.
    NextFrame();
    EXPECT_FALSE(loop.PacingTimer().isActive()) << "paused: asleep";
    loop.PauseCommand();  // CONTINUE, at once after a frame: no sooner than 1/30 s after it
    EXPECT_TRUE(loop.PacingTimer().isActive());
    EXPECT_EQ(loop.PacingTimer().interval(), 33);

    loop.ResetScene();  // stopped: the armed timer fires once more and finds nothing to do
    NextFrame();
    EXPECT_FALSE(loop.PacingTimer().isActive());
    loop.NewFileCommand();
    EXPECT_TRUE(loop.PacingTimer().isActive()) << "the next frame opens the load dialog";
}

TEST_F(FrameLoopTest, FramesDoNotRunWhileTheLoadDialogIsUp) {
    int nestedTicks = 0;
    chooser.whileShown = [&] {
        if (nestedTicks > 0) return;  // without the guard the dialog would open again and again
        for (; nestedTicks < 3; ++nestedTicks) {
            // Makes every nested tick due by the clock, so that pacing cannot be what holds it
            // back.
            clock.Advance(kFrameNanoseconds);
            loop.FrameTick();
        }
    };
    StartUp();
    EXPECT_EQ(nestedTicks, 3);
    EXPECT_EQ(chooser.openRequests.size(), 1u);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(loop.LoadDone());

    chooser.whileShown = nullptr;
    loop.NewFileCommand();
    NextFrame();
    EXPECT_EQ(chooser.openRequests.size(), 2u) << "the guard is lifted after the frame";
}

TEST_F(FrameLoopTest, AnErrorInAFrameIsReportedAndTheLoopGoesOn) {
    chooser.whileShown = [this] {
        // Clears itself so that the failure happens once and the dialog of the following frame
        // goes through.
        chooser.whileShown = nullptr;
        throw std::runtime_error("Cannot open file \"x.per\"");
    };
    StartUp();
    ASSERT_EQ(reporter.shown.size(), 1u);
    EXPECT_EQ(reporter.shown[0], "Cannot open file \"x.per\"");
    EXPECT_FALSE(loop.LoadDone()) << "the frame's remaining steps did not run";
    EXPECT_EQ(loads, 0);
    // The load is still outstanding after the error, so the timer stays armed and the next frame
    // tries again. The failed attempt was recorded too, which gives two open requests below.
    EXPECT_TRUE(loop.PacingTimer().isActive());

    NextFrame();
    EXPECT_EQ(chooser.openRequests.size(), 2u);
    EXPECT_TRUE(loop.LoadDone());
    EXPECT_EQ(reporter.shown.size(), 1u);
}

// Runs the event loop until `done` holds or a generous deadline passes.
bool ProcessEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    // Asked again after the loop, so a condition met during the last pass counts even if the
    // deadline has gone by.
    return done();
}

TEST(FrameLoopTimer, DrivesTheFramesFromTheEventLoop) {
    Scene scene{RandomGenerator(5, RandomGenerator::HeadingNoise::Off)};
    ScriptedFileChooser chooser;
    ParameterSteps steps{chooser, {}};
    ArenaView view{scene.table};
    SteadyFrameClock clock;
    testing::RecordingReporter reporter;
    FrameLoop loop{scene, view, steps, clock, reporter, [] { return QSize(400, 300); }};
    int repaints = 0;
    QObject::connect(&loop, &FrameLoop::pictureChanged, [&] { ++repaints; });

    loop.StartFrameLoop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return loop.LoadDone(); }));
    loop.RunCommand();
    // Read after the run command, which repaints once itself, so the three further repaints must
    // come from frames fired by the timer.
    const int before = repaints;
    // Uses at least three, not exactly three, because real time decides how many frames run before
    // the condition is looked at again. The position check below likewise asks only for movement,
    // not a distance.
    ASSERT_TRUE(ProcessEventsUntil([&] { return repaints >= before + 3; }));
    EXPECT_NE(scene.table[0].PosX, scene.table[0].InitX);
    EXPECT_EQ(chooser.openRequests.size(), 1u);
}

}  // namespace
}  // namespace vandro
