// The loop inspector in the window: what its table and plot show as the scene runs, how a
// person is selected, and the overlay over the arena.

#include "ui/inspector/loop_inspector.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <cstdlib>
#include <memory>
#include <vector>

#include "model/parameter_file.h"
#include "model/steering_loops.h"
#include "platform/spin_edit.h"
#include "tests/support/find_control.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_file_chooser.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_clock.h"
#include "ui/arena_navigation.h"
#include "ui/editor/param_edit_panel.h"
#include "ui/inspector/loop_plot.h"
#include "ui/vandro_unit.h"

namespace vandro {
namespace {

using testing::Bits;
using testing::Find;

// A destination seeker, a follower of it, an obstacle, and an Unused record that still holds
// a walker's values.
PersonTable FourKinds() {
    PersonTable table = testing::UnusedTable();
    testing::PlaceWalker(table, 0, -300, 0, 0.2f, 300, -100);
    PersonRecord& follower = testing::PlaceWalker(table, 1, -350, 40, -0.5f);
    follower.SeekMode = SeekMode::SeekPerson;
    follower.SeekPerNum = 0;
    follower.SeekProx.R = 255;
    follower.SeekProx.G = 18;
    follower.SeekDir.G = 100;
    follower.DestProx.G = 0;
    follower.DestDir.G = 0;
    testing::PlaceObstacle(table, 2, -200, 10);
    testing::PlaceWalker(table, 3, 100, 100, 1.0f).Activity = Activity::Unused;
    return table;
}

class LoopInspectorTest : public ::testing::Test {
  protected:
    void TearDown() override { window.reset(); }

    // The window on `scene` with FourKinds loaded and the inspector open.
    TFmVandro& Open(Scene& run) {
        const std::string file = temp_.In("four.per");
        EXPECT_EQ(WriteParameterFile(file, FourKinds()), SaveStatus::Saved);
        window = std::make_unique<TFmVandro>(
            run, WindowServices{chooser, errors, clock, temp_.Path(), {}, file});
        window->resize(1080, 840);
        window->show();
        Frame();  // the load step
        Find<QPushButton>(*window, "LoopsButton")->click();
        return *window;
    }

    void Frame() {
        clock.Advance(kFrameNanoseconds);
        window->Loop().FrameTick();
    }

    LoopInspector& Inspector() { return window->Inspector(); }
    const LoopPlot& Plot() { return Inspector().Plot(); }

    // Obstacles too: they lie where the last scene set-up scattered them.
    void ClickOnPerson(int i) {
        const PersonRecord& p = scene.table[i];
        QTest::mouseClick(Find<QWidget>(*window, "Canvas"), Qt::LeftButton, Qt::NoModifier,
                          ScreenPoint(window->View().Mapping(), p.PosX, p.PosY) + QPoint(2, -1));
    }

    testing::TemporaryFolder temp_;
    Scene scene{RandomGenerator(5)};
    testing::RecordingReporter errors;
    testing::ScriptedFileChooser chooser;
    testing::TestClock clock;
    std::unique_ptr<TFmVandro> window;
};

// The number a cell or label starts with: the radians of an angle come before its degrees.
float LeadingFloat(const QString& text) {
    return std::strtof(
        text.split(QRegularExpression(QStringLiteral("\\s"))).first().toLatin1().constData(),
        nullptr);
}

// `stepped`: the person was stepped since the last scene set-up.
void ExpectShows(const LoopInspector& inspector, int i, const PersonRecord& p, bool stepped) {
    EXPECT_TRUE(Find<QLabel>(inspector, "InspectorTitle")
                    ->text()
                    .startsWith(QStringLiteral("Person %1:").arg(i)));
    const auto* table = Find<QTableWidget>(inspector, "LoopTable");
    for (int r = 0; r < static_cast<int>(kSteeringLoops.size()); ++r) {
        const SteeringLoop& loop = p.*(kSteeringLoops[static_cast<std::size_t>(r)].loop);
        const float shown[] = {loop.In, loop.R, loop.Err, loop.G, loop.Out};
        for (int c = 0; c < 5; ++c) {
            // Bit for bit, but for the sign of a zero: -0 is shown as 0.
            const float expected = shown[c] == 0.0f ? 0.0f : shown[c];
            EXPECT_EQ(Bits(LeadingFloat(table->item(r, c)->text())), Bits(expected))
                << "person " << i << " row " << r << " column " << c << ": "
                << table->item(r, c)->text().toStdString();
        }
    }
    EXPECT_EQ(LeadingFloat(Find<QLabel>(inspector, "Heading")->text()), p.Heading);
    EXPECT_EQ(Find<QLabel>(inspector, "SoughtPerson")->text(), QString::number(p.SeekPerNum));
    EXPECT_TRUE(Find<QLabel>(inspector, "SeekMode")
                    ->text()
                    .endsWith(QStringLiteral("(%1)").arg(p.SeekMode)));
    // Only a stepped person has the values of a step.
    EXPECT_EQ(Find<QLabel>(inspector, "LeftSum")->text() != QStringLiteral("\u2013"), stepped);
    EXPECT_EQ(Find<QLabel>(inspector, "Speed")->text() != QStringLiteral("\u2013"), stepped);
}

// With the inspector open and the run stopped, the arena shows every person at its start, so
// that the walker behind the leader can be picked before RUN; closed, the set-up draws none.
TEST_F(LoopInspectorTest, OpenWhileStoppedTheArenaShowsThePersonsAtTheirStartToPick) {
    TFmVandro& w = Open(scene);  // loaded, LOOPS pressed
    ASSERT_EQ(w.Loop().State(), RunState::Stopped);
    const QPoint follower = ScreenPoint(w.View().Mapping(), -350, 40);
    EXPECT_EQ(w.View().Image().pixelColor(follower + QPoint(5, 0)), kSeekPersonColour);
    ClickOnPerson(1);
    EXPECT_EQ(Inspector().Person(), 1);

    Find<QPushButton>(w, "LoopsButton")->click();  // closed: the set-up shows no walker
    Find<QPushButton>(w, "SaveData")->click();     // a set-up; the save dialog is cancelled
    EXPECT_EQ(w.View().Image().pixelColor(follower + QPoint(5, 0)), QColor(255, 255, 255));
    Find<QPushButton>(w, "LoopsButton")->click();
    EXPECT_EQ(w.View().Image().pixelColor(follower + QPoint(5, 0)), kSeekPersonColour);

    // RUN while paused sets up and waits: opened then, the inspector shows them too.
    Find<QPushButton>(w, "LoopsButton")->click();
    Find<QPushButton>(w, "PauseToggle")->click();
    Find<QPushButton>(w, "RunProg")->click();
    Frame();
    EXPECT_EQ(w.View().Image().pixelColor(follower + QPoint(5, 0)), QColor(255, 255, 255));
    Find<QPushButton>(w, "LoopsButton")->click();
    EXPECT_EQ(w.View().Image().pixelColor(follower + QPoint(5, 0)), kSeekPersonColour);
}

TEST_F(LoopInspectorTest, TheTableShowsTheSelectedRecordAfterEveryStep) {
    TFmVandro& w = Open(scene);
    ASSERT_TRUE(Inspector().isVisible());
    EXPECT_TRUE(Inspector().windowFlags().testFlag(Qt::Tool));
    for (const int person : {0, 1, 2, 3}) {
        Find<QPushButton>(w, "RunProg")->click();
        Inspector().SelectPerson(person);
        ExpectShows(Inspector(), person, scene.table[person], false);
        for (int f = 0; f < 4; ++f) {
            Frame();
            const bool active = scene.table[person].Activity == Activity::Active;
            ExpectShows(Inspector(), person, scene.table[person], active);
        }
    }
    EXPECT_GT(scene.table[1].SeekProx.In, 0.0f) << "the follower's seek loops ran";
    const auto* table = Find<QTableWidget>(Inspector(), "LoopTable");
    for (int r = 0; r < table->rowCount(); ++r) {
        EXPECT_TRUE(table->item(r, 0)->toolTip().contains(QStringLiteral("Senses"))) << r;
    }
    EXPECT_TRUE(errors.shown.empty());
}

TEST_F(LoopInspectorTest, ThePlotGainsOnePointPerFrameAndNoneWhilePaused) {
    TFmVandro& w = Open(scene);
    Find<QPushButton>(w, "RunProg")->click();
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_EQ(Plot().SampleCount(), 3);
    EXPECT_EQ(Plot().Sample(2)[kDestProxIn], scene.table[0].DestProx.In);

    Find<QPushButton>(w, "PauseToggle")->click();
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_EQ(Plot().SampleCount(), 3);
    Find<QPushButton>(w, "StepFrame")->click();
    EXPECT_EQ(Plot().SampleCount(), 4);
    Find<QPushButton>(w, "PauseToggle")->click();
    Frame();
    EXPECT_EQ(Plot().SampleCount(), 5);

    Find<QPushButton>(w, "RunProg")->click();
    EXPECT_EQ(Plot().SampleCount(), 0);
    for (int f = 0; f < LoopPlot::kFrames + 20; ++f) Frame();
    EXPECT_EQ(Plot().SampleCount(), LoopPlot::kFrames);  // the last 300 frames
    EXPECT_EQ(Plot().Sample(LoopPlot::kFrames - 1)[kAvoidProxIn], scene.table[0].AvoidProx.In);
}

TEST_F(LoopInspectorTest, SelectingAnotherPersonSwitchesTheTableAndFillsItsPlotFromTheRun) {
    TFmVandro& w = Open(scene);
    Find<QPushButton>(w, "RunProg")->click();
    std::vector<double> followerInputs;
    for (int f = 0; f < 5; ++f) {
        Frame();
        followerInputs.push_back(scene.table[1].SeekProx.In);
    }

    // With the editor closed a click selects for the inspector only; the plot shows the new
    // person's frames of the run so far, from the run's history.
    ClickOnPerson(1);
    EXPECT_EQ(Inspector().Person(), 1);
    EXPECT_EQ(w.Editor().CurrentPerson(), 0);
    ASSERT_EQ(Plot().SampleCount(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Plot().Sample(k)[kSeekProxIn], followerInputs[static_cast<std::size_t>(k)]) << k;
    }
    ExpectShows(Inspector(), 1, scene.table[1], true);
    Frame();
    ClickOnPerson(1);  // the same person again keeps its plot
    EXPECT_EQ(Plot().SampleCount(), 6);
    EXPECT_EQ(Plot().Sample(5)[kSeekProxIn], scene.table[1].SeekProx.In);
    ClickOnPerson(2);  // an obstacle
    EXPECT_EQ(Inspector().Person(), 2);

    // With the editor open its selector and a click select for both.
    Find<QPushButton>(w, "EditParams")->click();
    Frame();
    Find<SpinEdit>(w.Editor(), "SetPersonNum")->SetValue(3);
    EXPECT_EQ(Inspector().Person(), 3);
    ExpectShows(Inspector(), 3, scene.table[3], false);
    Frame();
    ClickOnPerson(0);
    EXPECT_EQ(w.Editor().CurrentPerson(), 0);
    EXPECT_EQ(Inspector().Person(), 0);
    EXPECT_EQ(Plot().SampleCount(), 8);
    EXPECT_EQ(Plot().Sample(7)[kDestProxIn], scene.table[0].DestProx.In);
}

int OverlayPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == kOverlayColour.rgb();
    }
    return count;
}

// The same seeded run twice, with the overlay on and off: the arena's picture is the same
// byte for byte after every frame, while the canvas shows the overlay over it.
TEST_F(LoopInspectorTest, TheOverlayLeavesTheArenaPictureByteIdentical) {
    std::vector<QByteArray> pictures[2];
    for (const bool overlay : {true, false}) {
        Scene run{RandomGenerator(9)};
        TFmVandro& w = Open(run);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        Find<QPushButton>(w, "SetTrails")->click();
        if (overlay) QTest::keyClick(&w, Qt::Key_O);
        EXPECT_EQ(Find<QCheckBox>(Inspector(), "OverlayBox")->isChecked(), overlay);
        Inspector().SelectPerson(1);
        Find<QPushButton>(w, "RunProg")->click();
        QWidget* canvas = Find<QWidget>(w, "Canvas");
        for (int f = 0; f < 50; ++f) {
            Frame();
            const QImage shown = canvas->grab().toImage();  // paints the canvas, overlay and all
            if (f % 10 == 0) {
                EXPECT_EQ(OverlayPixels(shown) > 0, overlay) << f;
            }
            const QImage& picture = w.View().Image();
            pictures[overlay ? 0 : 1].emplace_back(
                reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
        }
        if (overlay) {
            QTest::keyClick(&w, Qt::Key_O);  // off: gone at the next paint
            EXPECT_EQ(OverlayPixels(canvas->grab().toImage()), 0);
        }
        window.reset();
    }
    ASSERT_EQ(pictures[0].size(), 50u);
    for (std::size_t f = 0; f < pictures[0].size(); ++f) {
        EXPECT_TRUE(pictures[0][f] == pictures[1][f]) << "frame " << f + 1;
    }
}

// Overlay pixels within `reach` of `centre`.
int OverlayPixelsNear(const QImage& image, QPoint centre, int reach) {
    return OverlayPixels(image.copy(QRect(centre - QPoint(reach, reach), QSize(2, 2) * reach)));
}

TEST_F(LoopInspectorTest, TheOverlayFollowsTheViewWhenTheStoppedArenaIsZoomed) {
    TFmVandro& w = Open(scene);
    Inspector().SetOverlayOn(true);
    Inspector().SelectPerson(0);
    QWidget* canvas = Find<QWidget>(w, "Canvas");
    const auto pixelOf0 = [&] {
        return ScreenPoint(w.View().Mapping(), scene.table[0].PosX, scene.table[0].PosY);
    };
    const QPoint before = pixelOf0();
    EXPECT_GT(OverlayPixelsNear(canvas->grab().toImage(), before, 12), 0);
    w.Navigation().ZoomAt(QPointF(400, 300), 2.0);
    const QPoint after = pixelOf0();
    ASSERT_GT((after - before).manhattanLength(), 100);
    const QImage shown = canvas->grab().toImage();
    // The selection ring lies just outside the person's circle, grown with the zoom.
    EXPECT_GT(OverlayPixelsNear(shown, after, w.View().Figures().person + 8), 0);
    EXPECT_EQ(OverlayPixelsNear(shown, before, 12), 0);
}

// The inspector lies beside the main window where the screen has room, else against the
// screen's right edge; its frame is on the screen either way, so it can be moved.
TEST(LoopInspectorPlace, BesideTheWindowWhereThereIsRoomElseAtTheScreensEdgeAndOnTheScreen) {
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room beside" : "no room");
        Scene scene{RandomGenerator(5)};
        testing::RecordingReporter errors;
        testing::ScriptedFileChooser chooser;
        testing::TestClock clock;
        testing::TemporaryFolder folder;
        TFmVandro w(scene, WindowServices{chooser, errors, clock, folder.Path(), {}, {}});
        const QRect screen = w.screen()->availableGeometry();
        const int inspectorWidth = w.Inspector().sizeHint().width();
        const int width = room ? screen.width() - inspectorWidth - 20 : screen.width() - 100;
        w.setGeometry(QRect(screen.topLeft() + QPoint(0, 40), QSize(std::max(width, 200), 300)));
        w.show();
        Find<QPushButton>(w, "LoopsButton")->click();
        const QRect placed = w.Inspector().frameGeometry();
        EXPECT_TRUE(screen.contains(placed.topLeft())) << placed.x() << "," << placed.y();
        EXPECT_LE(placed.right(), screen.right());
        if (room && width >= 200) {
            EXPECT_GT(placed.left(), w.frameGeometry().right());
        } else {
            EXPECT_EQ(placed.right(), screen.right());
        }
        EXPECT_EQ(placed.top(), w.frameGeometry().top());
    }
}

// The rows' tooltips are wrapped to lines that can be read at a glance, not one line across
// the screen.
TEST_F(LoopInspectorTest, RowTooltipsAreWrappedToAReadableWidth) {
    Open(scene);
    const auto* table = Find<QTableWidget>(Inspector(), "LoopTable");
    const QFontMetrics metrics(QToolTip::font());
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString tip = table->verticalHeaderItem(r)->toolTip();
        EXPECT_GT(tip.size(), 60) << r;
        for (const QString& line : tip.split('\n')) {
            EXPECT_LE(line.size(), 60) << line.toStdString();
            EXPECT_LT(metrics.horizontalAdvance(line), 450) << line.toStdString();
        }
        EXPECT_EQ(table->item(r, 0)->toolTip(), tip);
    }
}

// A loop near rest does not fill its strip with the last digits of its values: each strip
// spans at least its least range, a flat line in the middle.
TEST(LoopPlot, EveryStripSpansAtLeastItsLeastRange) {
    LoopPlot plot;
    for (int k = 0; k < 50; ++k) {
        PlotSample sample{};
        sample[kSeekProxIn] = 249.9 + 0.002 * k;  // 249.9 to 250
        sample[kSeekProxR] = 250.0;
        sample[kSeekDirErr] = 1e-4 * (k % 2);  // radians
        sample[kSpeed] = 2.5 + 1e-3 * (k % 3);
        plot.AddSample(sample);
    }
    const PlotRange seek = plot.RangeOf(1);
    EXPECT_GE(seek.high - seek.low, 25.0);
    EXPECT_LT(seek.low, 249.9);
    EXPECT_GT(seek.high, 250.0);
    EXPECT_GE(plot.RangeOf(4).high, 10.0);  // degrees either way of 0
    const PlotRange speed = plot.RangeOf(5);
    EXPECT_GE(speed.high - speed.low, 1.0);
    EXPECT_NEAR((speed.low + speed.high) / 2, 2.501, 1e-3);
    // A range wider than the least one is the values' own.
    PlotSample wide{};
    wide[kSeekProxIn] = 100.0;
    wide[kSeekProxR] = 250.0;
    plot.AddSample(wide);
    EXPECT_EQ(plot.RangeOf(1).low, 100.0);
    EXPECT_EQ(plot.RangeOf(1).high, 250.0);
}

TEST_F(LoopInspectorTest, TheLoopsButtonSitsBelowTheNameLabelAndRecAndLTogglesTheWindow) {
    TFmVandro& w = Open(scene);
    const auto* button = Find<QPushButton>(w, "LoopsButton");
    EXPECT_EQ(button->geometry(), QRect(8, 400, 65, 25));
    EXPECT_GT(button->geometry().top(), Find<QLabel>(w, "Label4")->geometry().bottom());
    EXPECT_EQ(button->toolTip(), "LOOPS (L)");
    EXPECT_EQ(Find<QLabel>(w, "Label4")->geometry(), QRect(0, 328, 81, 25));
    EXPECT_FALSE(button->geometry().intersects(Find<QPushButton>(w, "RecordVideo")->geometry()));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_L);
    EXPECT_TRUE(Inspector().isHidden());
    QTest::keyClick(&w, Qt::Key_L);
    EXPECT_TRUE(Inspector().isVisible());
}

}  // namespace
}  // namespace vandro
