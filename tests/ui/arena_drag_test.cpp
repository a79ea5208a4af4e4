#include "ui/arena_drag.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/spin_edit.h"
#include "tests/support/find_control.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/table_builders.h"
#include "ui/editor/param_edit_panel.h"
#include "view/arena_view.h"

namespace vandro {
namespace {

using testing::Find;

// An arena of 1000 by 800 pixels right of the button column: one pixel a world unit, the
// world's origin at pixel (580, 400). The editor is open on a table of three walkers.
class ArenaDragTest : public ::testing::Test {
  protected:
    ArenaDragTest() : scene(RandomGenerator(9)), view(scene.table), panel(scene, reporter) {
        scene.table = testing::UnusedTable();
        testing::PlaceWalker(scene.table, 0, -300.0f, 100.0f, 0.0f, 200.0f, -150.0f);
        testing::PlaceWalker(scene.table, 1, 10.4f, 20.0f, 0.0f);
        testing::PlaceWalker(scene.table, 2, 120.0f, -100.0f, 0.0f, 121.0f, -100.0f);
        SceneSetUp(scene, view, QSize(1080, 800));
        panel.AnswerTableLoaded();
        panel.Open();
    }

    static QPoint Pixel(double x, double y) {
        return QPoint(580 + static_cast<int>(x), 400 - static_cast<int>(y));
    }
    void Drag(QPoint from, std::initializer_list<QPoint> moves) {
        drag.Press(from);
        QPoint last = from;
        for (QPoint move : moves) {
            drag.Move(move);
            last = move;
        }
        drag.Release(last);
    }
    QString BoxText(int n) {
        return Find<SpinEdit>(panel, QStringLiteral("SpinEdit%1").arg(n))->Text();
    }
    // The record as it was with only the named fields taken from `now`.
    static bool OnlyChanged(const PersonRecord& before, const PersonRecord& now,
                            std::initializer_list<float PersonRecord::*> fields) {
        PersonRecord expected = before;
        for (float PersonRecord::*field : fields) expected.*field = now.*field;
        return std::memcmp(&expected, &now, sizeof now) == 0;
    }

    testing::RecordingReporter reporter;
    Scene scene;
    ArenaView view;
    ParamEditPanel panel;
    bool stopped = true;
    ArenaDrag drag{view, scene.table, panel, reporter, [this] { return stopped; }};
};

TEST_F(ArenaDragTest, DraggingAStoppedPersonMovesItsStartAndPlaceToWholeUnits) {
    panel.SelectPerson(1);  // what showing person 1 writes back is not the drag's
    const PersonRecord before = scene.table[1];
    // Taken 2 pixels off its centre, moved in two steps by (30, -30) pixels.
    Drag(Pixel(10, 20) + QPoint(2, 1), {Pixel(20, 25), Pixel(40, 50) + QPoint(2, 1)});
    const PersonRecord& after = scene.table[1];
    // From where it stood, 10.4, by 30 units: whole units.
    EXPECT_EQ(after.InitX, 40.0f);
    EXPECT_EQ(after.InitY, 50.0f);
    EXPECT_EQ(after.PosX, 40.0f);
    EXPECT_EQ(after.PosY, 50.0f);
    EXPECT_TRUE(OnlyChanged(
        before, after,
        {&PersonRecord::InitX, &PersonRecord::InitY, &PersonRecord::PosX, &PersonRecord::PosY}));
    EXPECT_EQ(BoxText(1), "40");
    EXPECT_EQ(BoxText(2), "50");
    EXPECT_EQ(panel.History().UndoCount(), 1);  // two moves, one step
}

TEST_F(ArenaDragTest, DraggingARingMovesTheDestinationAndShowsItsPerson) {
    panel.SelectPerson(1);
    const PersonRecord before = scene.table[0];
    // On the ring of person 0's destination, away from every person.
    Drag(Pixel(200, -150) + QPoint(9, 0), {Pixel(150, -100) + QPoint(9, 0)});
    EXPECT_EQ(panel.CurrentPerson(), 0);
    EXPECT_EQ(scene.table[0].DestX, 150.0f);
    EXPECT_EQ(scene.table[0].DestY, -100.0f);
    EXPECT_TRUE(OnlyChanged(before, scene.table[0], {&PersonRecord::DestX, &PersonRecord::DestY}));
    EXPECT_EQ(BoxText(17), "150");
    EXPECT_EQ(BoxText(18), "-100");
}

TEST_F(ArenaDragTest, WhileRunningADraggedPersonKeepsWalkingAndOnlyItsStartMoves) {
    stopped = false;
    scene.table[1].PosX = 60.0f;  // walked on since the set-up
    panel.SelectPerson(1);
    Drag(Pixel(60, 20), {Pixel(100, 20)});
    EXPECT_EQ(scene.table[1].InitX, 100.0f);  // where it was dropped
    EXPECT_EQ(scene.table[1].PosX, 60.0f);
}

TEST_F(ArenaDragTest, ValuesStayWithinTheEditorsRanges) {
    Drag(Pixel(10, 20), {Pixel(10, 20) + QPoint(2000, -2000)});
    EXPECT_EQ(scene.table[1].InitX, 500.0f);
    EXPECT_EQ(scene.table[1].InitY, 500.0f);
    Drag(Pixel(200, -150) + QPoint(9, 0), {QPoint(-2000, 3000)});
    EXPECT_EQ(scene.table[0].DestX, -500.0f);
    EXPECT_EQ(scene.table[0].DestY, -400.0f);
}

TEST_F(ArenaDragTest, TwoDragsAreTwoSteps) {
    Drag(Pixel(10, 20), {Pixel(30, 20)});
    Drag(Pixel(30, 20), {Pixel(50, 20)});
    EXPECT_EQ(panel.History().UndoCount(), 2);
}

TEST_F(ArenaDragTest, APersonInItsOwnRingIsTakenOnItsCircleAndTheRingAroundIt) {
    // Person 2 stands one unit from its destination.
    const auto grab = [&](QPoint pixel) { return GrabAt(view, scene.table, pixel); };
    ASSERT_TRUE(grab(Pixel(120, -100)));
    EXPECT_EQ(grab(Pixel(120, -100))->part, ArenaGrab::Part::Person);
    EXPECT_EQ(grab(Pixel(120, -100))->person, 2);
    // 8 pixels from the person: within a click's reach, but off its circle and on the ring.
    ASSERT_TRUE(grab(Pixel(121, -100) + QPoint(0, 8)));
    EXPECT_EQ(grab(Pixel(121, -100) + QPoint(0, 8))->part, ArenaGrab::Part::Destination);
    EXPECT_FALSE(grab(Pixel(-100, -300)));  // nothing there
}

TEST_F(ArenaDragTest, WithTheEditorClosedADragChangesNothing) {
    panel.Close();
    const PersonTable before = scene.table;
    Drag(Pixel(10, 20), {Pixel(60, 20)});
    EXPECT_TRUE(testing::SameBytes(before, scene.table));
    EXPECT_EQ(panel.CurrentPerson(), 0);
}

}  // namespace
}  // namespace vandro
