/*
 * Checks the shapes drawn over the arena for one chosen person: which exist under given loop
 * settings, where they lie and which pixels they cover. MakeLoopOverlay turns a table, a mapping
 * and a person's index into optional shapes, which the first tests read directly. The last two
 * hand them to LoopOverlayRegion, and one also paints them, to hold the region against the pixels
 * really touched. Expected points are compared exactly, so they have to come from the same mapping
 * as the shapes.
 */
#include "view/loop_overlay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "model/steering_loops.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

// Person 0 seeks its destination at (450, -350) from (-450, 100); person 1 follows person 0.
PersonTable LeaderAndFollower() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -450, 100, 0);
    PersonRecord& follower = PlaceWalker(table, 1, -300, 0, 1.0f);
    follower.SeekMode = SeekMode::SeekPerson;
    follower.SeekPerNum = 0;
    follower.SeekProx.R = 255;
    // Without either destination gain, person 1 must get no line to its own destination. Person 0
    // keeps the gains PlaceWalker gave it.
    follower.DestProx.G = 0;
    follower.DestDir.G = 0;
    return table;
}

// ScreenPoint names a whole pixel; half a pixel more each way is its middle, so (540, 400) becomes
// (540.5, 400.5).
QPointF Centre(const ArenaMapping& mapping, double x, double y) {
    return QPointF(ScreenPoint(mapping, x, y)) + QPointF(0.5, 0.5);
}

TEST(LoopOverlay, TheDefaultPersonsRestRingLiesTwoUnitsFromItsDestination) {
    PersonTable table{};
    DefaultScene(table);
    // The two sizes have very different proportions, so a ring that used one scale for both axes
    // cannot pass at both.
    for (const QSize size : {QSize(1080, 800), QSize(2080, 400)}) {
        const ArenaMapping mapping = MapArena(size.width(), size.height());
        const std::optional<LoopOverlayShapes> shapes = MakeLoopOverlay(table, mapping, 0);
        ASSERT_TRUE(shapes && shapes->destinationRing);
        const QRectF ring = *shapes->destinationRing;
        // A world circle: an ellipse where the scales differ.
        EXPECT_DOUBLE_EQ(ring.width() / 2.0, 2.0 * mapping.scaleX);
        EXPECT_DOUBLE_EQ(ring.height() / 2.0, 2.0 * mapping.scaleY);
        EXPECT_EQ(ring.center(), Centre(mapping, 450, -350));
        ASSERT_TRUE(shapes->toDestination);
        EXPECT_EQ(shapes->toDestination->p2(), Centre(mapping, 450, -350));
        EXPECT_FALSE(shapes->toSought);
        EXPECT_FALSE(shapes->seekRing);
    }
}

TEST(LoopOverlay, NoRingWhereTheReferenceGivesNoRestDistance) {
    const ArenaMapping mapping = MapArena(1080, 800);
    // The seek loop's second value is 25500, a hundred times the destination loop's, since 255
    // there still gives a ring, as the follower test shows. Losing the ring must not take the line
    // with it.
    for (const float reference : {0.0f, 255.0f}) {
        PersonTable table = LeaderAndFollower();
        table[0].DestProx.R = reference;
        table[1].SeekProx.R = reference == 0.0f ? 0.0f : 25500.0f;
        EXPECT_FALSE(MakeLoopOverlay(table, mapping, 0)->destinationRing) << reference;
        EXPECT_TRUE(MakeLoopOverlay(table, mapping, 0)->toDestination);
        EXPECT_FALSE(MakeLoopOverlay(table, mapping, 1)->seekRing) << reference;
        EXPECT_TRUE(MakeLoopOverlay(table, mapping, 1)->toSought);
    }
}

TEST(LoopOverlay, AFollowerSeesItsLeaderAndItsRingAndNoDestination) {
    const PersonTable table = LeaderAndFollower();
    const ArenaMapping mapping = MapArena(1080, 800);
    const LoopOverlayShapes shapes = *MakeLoopOverlay(table, mapping, 1);
    ASSERT_TRUE(shapes.toSought && shapes.seekRing && shapes.heading);
    EXPECT_EQ(shapes.toSought->p1(), Centre(mapping, -300, 0));
    EXPECT_EQ(shapes.toSought->p2(), Centre(mapping, -450, 100));
    EXPECT_EQ(shapes.seekRing->center(), Centre(mapping, -450, 100));
    EXPECT_DOUBLE_EQ(shapes.seekRing->width() / 2.0, *SeekRestDistance(255.0f));
    EXPECT_NEAR(shapes.heading->length(), kHeadingLineLength, 1.5);  // ends at a pixel centre
    // QLineF measures angles counter-clockwise in degrees, so the heading of 1.0 radian should
    // read about 57.3. The slack allows for the line's end being moved to a pixel centre.
    EXPECT_NEAR(shapes.heading->angle(), 1.0 * 180.0 / std::numbers::pi,
                3.0);                    // y up, as the heading
    EXPECT_FALSE(shapes.toDestination);  // both destination gains 0
    EXPECT_FALSE(shapes.destinationRing);
}

// The line to the destination shows while either destination loop has a gain.
struct DestinationGains {
    float proximity;
    float direction;
    bool line;
};

TEST(LoopOverlay, TheDestinationLineShowsWhileEitherDestinationLoopHasAGain) {
    // The last case has a gain of -1: what counts is that the gain is not zero, not that it is
    // positive.
    const DestinationGains cases[] = {
        {0, 0, false}, {15, 0, true}, {0, 100, true}, {15, 100, true}, {-1, 0, true}};
    const ArenaMapping mapping = MapArena(1080, 800);
    for (const DestinationGains& c : cases) {
        PersonTable table = LeaderAndFollower();
        table[0].DestProx.G = c.proximity;
        table[0].DestDir.G = c.direction;
        EXPECT_EQ(MakeLoopOverlay(table, mapping, 0)->toDestination.has_value(), c.line)
            << c.proximity << ", " << c.direction;
    }
}

TEST(LoopOverlay, AnObstacleGetsItsSelectionRingOnlyAndAnUnusedRecordNothing) {
    PersonTable table = UnusedTable();
    PlaceObstacle(table, 2, 10, 10);
    const ArenaMapping mapping = MapArena(1080, 800);
    const LoopOverlayShapes obstacle = *MakeLoopOverlay(table, mapping, 2);
    EXPECT_EQ(obstacle.selection.center(), Centre(mapping, 10, 10));
    EXPECT_FALSE(obstacle.heading || obstacle.toSought || obstacle.toDestination ||
                 obstacle.destinationRing || obstacle.seekRing);
    // An unused record and the indices -1 and kFilePersonCount give an empty optional, so a caller
    // must test the result before dereferencing it.
    EXPECT_FALSE(MakeLoopOverlay(table, mapping, 3));
    EXPECT_FALSE(MakeLoopOverlay(table, mapping, -1));
    EXPECT_FALSE(MakeLoopOverlay(table, mapping, kFilePersonCount));
}

// What a repaint of the region leaves uncovered stays on the screen when the overlay goes.
TEST(LoopOverlay, ItsRegionCoversEveryPaintedPixelAndLittleElse) {
    PersonTable table = LeaderAndFollower();
    table[0].DestProx.R = 20;  // a ring of about 64 units
    const QRect bounds(0, 0, 1080, 800);
    const ArenaMapping mapping = MapArena(bounds.width(), bounds.height());
    for (const int person : {0, 1}) {
        const LoopOverlayShapes shapes = *MakeLoopOverlay(table, mapping, person);
        QImage image(bounds.size(), QImage::Format_ARGB32);
        // On a transparent ground, a pixel with alpha above 0 was touched by the painter, faint
        // edge pixels included.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            PaintLoopOverlay(painter, shapes);
        }
        const QRegion region = LoopOverlayRegion(shapes, bounds);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0) continue;
                ++painted;
                ASSERT_TRUE(region.contains(QPoint(x, y))) << person << ": " << x << "," << y;
            }
        }
        EXPECT_GT(painted, 100);
        // The rectangles of a QRegion do not overlap, so their areas add up to its number of
        // pixels. For 1000 painted pixels the region must stay below 12000, out of 864000 in the
        // whole image.
        std::int64_t area = 0;
        for (const QRect& r : region) area += std::int64_t{r.width()} * r.height();
        EXPECT_LT(area, 12 * painted) << "the region hugs the strokes";
    }
}

TEST(LoopOverlay, ItsRegionStaysInsideTheBoundsForAPersonFarOff) {
    PersonTable table = LeaderAndFollower();
    table[0].PosX = 1e30f;  // walked off: the line to it is clipped, not pieced
    const QRect bounds(0, 0, 1080, 800);
    const QRegion region =
        LoopOverlayRegion(*MakeLoopOverlay(table, MapArena(1080, 800), 1), bounds);
    EXPECT_EQ(region.intersected(bounds), region);
    // Person 1 stands at (-300, 0), inside the bounds, so its own selection ring must remain when
    // the far end of the line is cut away.
    EXPECT_FALSE(region.isEmpty());
}

}  // namespace
}  // namespace vandro
