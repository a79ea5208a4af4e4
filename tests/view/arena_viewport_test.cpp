/*
 * Checks how a zoom and a focus change the mapping from world to screen, and how large figures are
 * drawn at a given zoom. Views made by zooming, panning or fitting are put through MapArena, and
 * the mapping is then judged in pixels, forwards by ScreenPoint or backwards by WorldAt. Positions
 * get a tolerance of about a pixel because screen points are whole pixels, while zooms and
 * unchanged views are compared exactly or nearly so. The tests share no state and can run in any
 * order.
 */
#include "view/arena_viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/table_builders.h"
#include "view/arena_view.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

// The world point shown at a pixel, from the mapping as ScreenPoint uses it.
QPointF WorldAt(const ArenaMapping& m, QPointF pixel) {
    // World y grows upwards and pixel y downwards, so y is subtracted the other way round from x.
    // Neither scale may be zero.
    return QPointF((pixel.x() - m.centreX) / m.scaleX, (m.centreY - pixel.y()) / m.scaleY);
}

TEST(ArenaViewport, TheStartViewGivesTheMappingOfTheArenaAlone) {
    for (const QSize client : {QSize(1080, 800), QSize(1333, 517), QSize(77, 803)}) {
        const ArenaMapping start = MapArena(client.width(), client.height(), ArenaViewport{});
        const ArenaMapping plain = MapArena(client.width(), client.height());
        EXPECT_EQ(start.scaleX, plain.scaleX);
        EXPECT_EQ(start.scaleY, plain.scaleY);
        EXPECT_EQ(start.centreX, plain.centreX);
        EXPECT_EQ(start.centreY, plain.centreY);
        EXPECT_EQ(start.zoom, 1.0);
    }
}

TEST(ArenaViewport, ZoomKeepsTheWorldPointUnderThePointer) {
    struct ZoomCase {
        QSize client;
        QPointF pixel;
        double factor;
    };
    const ZoomCase cases[] = {
        {{1080, 800}, {580, 400}, 2.0},  {{1080, 800}, {100, 20}, kZoomStep},
        {{1280, 883}, {1200, 800}, 0.5}, {{1280, 883}, {300, 700}, 1.0 / kZoomStep},
        {{2080, 400}, {1500, 100}, 3.0},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pixel.x() << "," << c.pixel.y() << " x" << c.factor);
        // Starts zoomed and off centre, so a mistake that cancels out at zoom 1 or focus 0 still
        // shows. Times the factors 0.5 to 3 the zoom runs from 0.75 to 4.5, which has to stay
        // inside the limits for the product below to hold.
        ArenaViewport view{1.5, 120.0, -40.0};
        const QPointF before =
            WorldAt(MapArena(c.client.width(), c.client.height(), view), c.pixel);
        view = ZoomedAbout(view, c.client, c.pixel, c.factor);
        EXPECT_DOUBLE_EQ(view.zoom, 1.5 * c.factor);
        const QPointF after = WorldAt(MapArena(c.client.width(), c.client.height(), view), c.pixel);
        // The centre is a whole pixel: the point moves by less than a pixel.
        const ArenaMapping m = MapArena(c.client.width(), c.client.height(), view);
        // The drift is in world units; times the scale of the new view it becomes pixels.
        EXPECT_LT(std::fabs(after.x() - before.x()) * m.scaleX, 1.0);
        EXPECT_LT(std::fabs(after.y() - before.y()) * m.scaleY, 1.0);
    }
}

TEST(ArenaViewport, ZoomStaysWithinItsLimits) {
    const QSize client(1080, 800);
    ArenaViewport view;
    for (int i = 0; i < 100; ++i) view = ZoomedAbout(view, client, {300, 300}, kZoomStep);
    EXPECT_EQ(view.zoom, kMaxZoom);
    // Twice as many steps as on the way up, because this walk crosses the whole range from the
    // upper limit to the lower one.
    for (int i = 0; i < 200; ++i) view = ZoomedAbout(view, client, {300, 300}, 1.0 / kZoomStep);
    EXPECT_EQ(view.zoom, kMinZoom);
    EXPECT_TRUE(std::isfinite(view.focusX) && std::isfinite(view.focusY));
    // NaN is unequal to itself, so the comparison below fails if the factor gets into the zoom.
    view = ZoomedAbout(view, client, {300, 300}, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(view.zoom, kMinZoom);
}

TEST(ArenaViewport, PanMovesEveryScreenPointByTheDraggedPixels) {
    const QSize client(1280, 883);
    const ArenaViewport view{2.0, -30.0, 15.0};
    // A drag of 64 to the right and 40 up, as pixel y grows downwards.
    const ArenaViewport panned = PannedBy(view, client, {64, -40});
    const ArenaMapping before = MapArena(client.width(), client.height(), view);
    const ArenaMapping after = MapArena(client.width(), client.height(), panned);
    for (const QPointF world : {QPointF(0, 0), QPointF(-200, 170), QPointF(333, -250)}) {
        const QPoint moved =
            ScreenPoint(after, world.x(), world.y()) - ScreenPoint(before, world.x(), world.y());
        // Both points are rounded to whole pixels before they are subtracted, so their difference
        // can be one off.
        EXPECT_LE(std::abs(moved.x() - 64), 1) << world.x();
        EXPECT_LE(std::abs(moved.y() + 40), 1) << world.y();
    }
    EXPECT_EQ(panned.zoom, view.zoom);
}

TEST(ArenaViewport, ASceneWithinTheWorldFitsAsTheStartView) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -500.0f, 400.0f, 0.0f, 500.0f, -400.0f);
    PlaceObstacle(table, 1, 10.0f, 20.0f);
    EXPECT_EQ(FitViewport(table), ArenaViewport{});
    EXPECT_EQ(FitViewport(UnusedTable()), ArenaViewport{});
}

TEST(ArenaViewport, AFitShowsEveryPlaceAndDestinationOfALargerScene) {
    PersonTable table(3000);
    for (int i = 0; i < table.Count(); ++i) ClearRecord(table, i);
    PlaceWalker(table, 0, -1400.0f, 100.0f, 0.0f, 0.0f, 0.0f);
    PlaceWalker(table, 2999, 200.0f, 900.0f, 0.0f, 2600.0f, -300.0f);
    PlaceObstacle(table, 17, 0.0f, -1000.0f);
    // Places that are no help to a fit: far off, infinite, NaN, or of an Unused record.
    PlaceWalker(table, 5, 3e7f, 0.0f, 0.0f).SeekMode = SeekMode::SeekNone;
    PlaceWalker(table, 6, std::numeric_limits<float>::infinity(), 0.0f, 0.0f).SeekMode =
        SeekMode::SeekNone;
    PlaceWalker(table, 7, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f).SeekMode =
        SeekMode::SeekNone;
    // Counted in, this place would stretch the extent from 4000 to 11600 units and shrink the zoom
    // to about a third of what is expected below.
    PlaceWalker(table, 8, -9000.0f, 0.0f, 0.0f).Activity = Activity::Unused;

    const ArenaViewport fit = FitViewport(table);
    EXPECT_EQ(StartViewport(table), fit);
    ASSERT_LT(fit.zoom, 1.0);
    const QSize client(1280, 883);
    const ArenaMapping m = MapArena(client.width(), client.height(), fit);
    const QRect arena(kArenaLeft, kArenaTop, client.width() - kArenaLeft, client.height());
    // Between them these hold the scene's extremes: -1400 and 2600 across, -1000 and 900 up. The
    // one at 2600 is a destination, not a place.
    const QPointF corners[] = {{-1400, 100}, {2600, -300}, {200, 900}, {0, -1000}};
    for (const QPointF world : corners) {
        const QPoint pixel = ScreenPoint(m, world.x(), world.y());
        EXPECT_TRUE(arena.adjusted(4, 4, -4, -4).contains(pixel)) << world.x() << "," << world.y();
    }
    // The widest extent, 4000 units across, fills the arena but for the margins.
    EXPECT_NEAR(fit.zoom, 1000.0 / (4000.0 * 1.04), 1e-9);
}

TEST(ArenaViewport, AParameterFileSceneStartsInTheStartViewWhereverItsPersonsAre) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -2000.0f, 0.0f, 0.0f, 3000.0f, 0.0f);
    EXPECT_NE(FitViewport(table), ArenaViewport{});
    // The fit would differ from the start view, yet it is not used here, unlike for the table of
    // 3000 records above.
    EXPECT_EQ(StartViewport(table), ArenaViewport{});
}

TEST(FigureSizes, GrowAndShrinkWithTheZoomButNeverVanish) {
    struct SizeCase {
        double zoom;
        FigureSizes sizes;
    };
    // Sizes are whole numbers of at least 1. Halves go to the even number: 5 at zoom 0.5 is 2.5
    // and gives 2, 5 at zoom 0.3 is 1.5 and also gives 2. At 0.05 all would round to 0 and are
    // held at 1, as they are for NaN.
    const SizeCase cases[] = {
        {1.0, {5, 10, 1}},          {2.0, {10, 20, 2}},
        {0.5, {2, 5, 1}},           {0.3, {2, 3, 1}},
        {0.05, {1, 1, 1}},          {kMinZoom, {1, 1, 1}},
        {kMaxZoom, {320, 640, 64}}, {std::numeric_limits<double>::quiet_NaN(), {1, 1, 1}},
    };
    for (const SizeCase& c : cases) EXPECT_EQ(FigureSizesAt(c.zoom), c.sizes) << c.zoom;
}

}  // namespace
}  // namespace vandro
