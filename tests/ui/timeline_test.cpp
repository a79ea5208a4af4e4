// The timeline and colour by signal in the window: going back while paused shows the frames of
// the run as they were, the inspector and the slider follow, going on from a past frame goes on
// from there; the C key, the inspector's list and the arena's fills agree.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <vector>

#include "control/run_timeline.h"
#include "model/parameter_file.h"
#include "tests/support/find_control.h"
#include "ui/colour_by_control.h"
#include "ui/inspector/loop_inspector.h"
#include "ui/inspector/loop_plot.h"
#include "ui/timeline_bar.h"
#include "window_fixture.h"

namespace vandro {
namespace {

using testing::Find;
using testing::WindowTest;

// The records of a table, for comparing them bit for bit.
std::vector<unsigned char> Bytes(const PersonTable& table) {
    const auto bytes = std::as_bytes(table.Records());
    std::vector<unsigned char> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

class TimelineTest : public WindowTest {
  protected:
    // Three walkers, run for `frames` frames, every table kept; then paused.
    TFmVandro& RunAndPause(int frames) {
        TFmVandro& w = Open(SceneFile("three.per", 3).string());
        Frame();
        Find<QPushButton>(w, "RunProg")->click();
        tables.push_back(Bytes(scene.table));
        for (int f = 0; f < frames; ++f) {
            Frame();
            tables.push_back(Bytes(scene.table));
        }
        Find<QPushButton>(w, "PauseToggle")->click();
        return w;
    }

    void Key(Qt::Key key) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), key);
    }

    std::vector<std::vector<unsigned char>> tables;  ///< frame k's records at k
};

TEST_F(TimelineTest, KeysWhilePausedShowThePastFramesAsTheRunHadThem) {
    TFmVandro& w = RunAndPause(80);
    RunTimeline& timeline = w.Timeline();
    auto* slider = Find<QSlider>(w, "TimelineSlider");
    EXPECT_EQ(timeline.Shown(), 80);
    EXPECT_EQ(slider->maximum(), 80);

    Key(Qt::Key_Left);
    EXPECT_EQ(timeline.Shown(), 79);
    EXPECT_EQ(Bytes(scene.table), tables[79]);
    Key(Qt::Key_PageUp);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(timeline.Shown(), 59);
    EXPECT_EQ(Bytes(scene.table), tables[59]);
    EXPECT_EQ(slider->value(), 59);
    EXPECT_EQ(Find<QLabel>(w, "TimelineText")->text(), TimelineText(59, 80, 0));
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Right);
    EXPECT_EQ(Bytes(scene.table), tables[70]);

    // The slider reaches any frame; the inspector follows the frame shown.
    w.Inspector().SelectPerson(1);
    slider->setValue(25);
    EXPECT_EQ(timeline.Shown(), 25);
    EXPECT_EQ(Bytes(scene.table), tables[25]);
    ASSERT_EQ(w.Inspector().Plot().SampleCount(), 25);
    EXPECT_EQ(w.Inspector().Plot().Sample(24)[kDestProxIn], scene.table[1].DestProx.In);

    // Back at the newest frame the picture comes back as it was drawn.
    const QImage newest = [&] {
        slider->setValue(80);
        return w.View().Image().copy();
    }();
    EXPECT_EQ(Bytes(scene.table), tables[80]);
    Frame();  // paused: nothing moves
    EXPECT_EQ(w.View().Image(), newest);
    EXPECT_EQ(timeline.Shown(), 80);
}

TEST_F(TimelineTest, GoingOnFromAPastFrameDropsTheLaterFramesAndRunsOnFromThere) {
    TFmVandro& w = RunAndPause(60);
    RunTimeline& timeline = w.Timeline();
    Find<QSlider>(w, "TimelineSlider")->setValue(30);
    const Scene past = scene;  // frame 30, generator and all
    Find<QPushButton>(w, "StepFrame")->click();
    EXPECT_EQ(timeline.Newest(), 31);
    EXPECT_EQ(timeline.Shown(), 31);
    Find<QPushButton>(w, "PauseToggle")->click();  // CONTINUE
    for (int f = 0; f < 10; ++f) Frame();

    Scene fresh = past;
    for (int f = 0; f < 11; ++f) StepScene(fresh, nullptr);
    EXPECT_EQ(Bytes(scene.table), Bytes(fresh.table));
    EXPECT_EQ(timeline.Newest(), 41);
}

TEST_F(TimelineTest, MovesOnlyWhilePausedAndTheSliderPausesARunningRun) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    Frame();
    Key(Qt::Key_Left);  // stopped: nothing to show
    EXPECT_FALSE(Find<QSlider>(w, "TimelineSlider")->isEnabled());
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 20; ++f) Frame();
    Key(Qt::Key_Left);  // running: the keys do nothing
    EXPECT_EQ(w.Timeline().Shown(), 20);
    Find<QSlider>(w, "TimelineSlider")->setValue(5);
    EXPECT_TRUE(w.Loop().Paused());
    EXPECT_EQ(Find<QPushButton>(w, "PauseToggle")->text(), "CONTINUE");
    EXPECT_EQ(w.Timeline().Shown(), 5);
    Find<QPushButton>(w, "RunProg")->click();  // RUN starts the history afresh
    EXPECT_EQ(w.Timeline().Newest(), 0);
}

TEST(TimelineText, SaysTheFrameAndHowFarBackTheHistoryReaches) {
    EXPECT_EQ(TimelineText(0, 0, 0), "");
    EXPECT_EQ(TimelineText(90, 90, 0), "Frame 90, history back to frame 0 (3 s)");
    EXPECT_EQ(TimelineText(200000, 200000, 0),
              "Frame 200000, history back to frame 0 (1 h 51 min)");
    EXPECT_EQ(TimelineText(45, 5400, 1800),
              "Frame 45 of 5400, history back to frame 1800 (2 min 0 s); CONTINUE or STEP goes "
              "on from here");
}

TEST_F(WindowTest, TheCKeyTheListAndTheMenuChooseTheColouringAndTheArenaShowsIt) {
    TFmVandro& w = Open(SceneFile("three.per", 3).string());
    Frame();
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 10; ++f) Frame();
    auto* list = Find<QComboBox>(w.Inspector(), "ColourList");
    EXPECT_EQ(w.ColourBy().Signal(), ColourSignal::None);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_C);
    EXPECT_EQ(w.ColourBy().Signal(), ColourSignal::Speed);
    EXPECT_EQ(list->currentText(), "speed");
    list->setCurrentIndex(list->findText("crowding (AvoidProxIn)"));
    emit list->activated(list->currentIndex());
    EXPECT_EQ(w.ColourBy().Signal(), ColourSignal::Crowding);

    // The canvas paints the fill over the picture, which stays white inside the circle.
    auto* canvas = Find<QWidget>(w, "Canvas");
    const QPoint person = w.View().CachedPoint(0);
    const QImage shown = canvas->grab().toImage();
    EXPECT_EQ(shown.pixelColor(person), *w.ColourBy().Colouring().FillOf(0));
    EXPECT_EQ(w.View().Image().pixelColor(person), QColor(255, 255, 255));
    EXPECT_EQ(shown.pixelColor(person + QPoint(5, 0)), kSeekDestinationColour);
    for (int k = 0; k < kColourSignalCount - 2; ++k) QTest::keyClick(window.get(), Qt::Key_C);
    EXPECT_EQ(w.ColourBy().Signal(), ColourSignal::None);
    EXPECT_EQ(canvas->grab().toImage().pixelColor(person), QColor(255, 255, 255));
}

}  // namespace
}  // namespace vandro
