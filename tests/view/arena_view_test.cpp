/*
 * Checks the arena view pixel by pixel: how world points map to the screen, what is painted and
 * erased for a person, and which parts of the image are reported as changed. The view draws from
 * the person table inside the fixture's scene, so a typical test places persons in that table,
 * sets the scene up for a client size and then either steps whole frames or calls AfterMove and
 * BeforeMove by hand. The outcome is read from the view's image, its cached points and its changed
 * region, which is emptied when taken. At 1080x800 one world unit is one pixel and the world's
 * origin lies at (580, 400), which explains most literal coordinates below.
 */
#include "view/arena_view.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPen>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/steer_step.h"
#include "tests/support/table_builders.h"
#include "view/layout_drawing.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

struct MappingCase {
    int width;
    int height;
    float scaleX;
    float scaleY;
    int centreX;
    int centreY;
};

// The button column takes 80 pixels, so the horizontal scale is (width - 80) / 1000 and the
// vertical one height / 800. The centre is 80 plus half the arena's width in integer division:
// 2080 gives 2000 / 1000 = 2.0 and 80 + 1000 = 1080, while 1081 gives 80 + 500 = 580 with the odd
// pixel dropped.
TEST(MapArena, ScalesAreIndependentAndCentresTruncate) {
    const MappingCase cases[] = {
        {1080, 800, 1.0f, 1.0f, 580, 400},
        {2080, 400, 2.0f, 0.5f, 1080, 200},
        {1081, 801, 1.001f, 1.00125f, 580, 400},
        // An arena of -3 pixels: -3 div 2 is -1 (toward zero), not -2.
        {77, 803, -0.003f, 1.00375f, 79, 401},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const ArenaMapping m = MapArena(c.width, c.height);
        EXPECT_EQ(m.left, 80);
        EXPECT_EQ(m.top, 0);
        // Compared without tolerance, so a change in how the float scale is computed can fail here
        // even if the picture looks the same.
        EXPECT_EQ(m.scaleX, c.scaleX);
        EXPECT_EQ(m.scaleY, c.scaleY);
        EXPECT_EQ(m.centreX, c.centreX);
        EXPECT_EQ(m.centreY, c.centreY);
    }
}

struct PointCase {
    double x;
    double y;
    QPoint expected;
};

TEST(ScreenPoint, MapsWorldPointsWithYUp) {
    const ArenaMapping square = MapArena(1080, 800);
    const ArenaMapping stretched = MapArena(2080, 400);
    // In the stretched mapping x becomes 1080 + 450 * 2 = 1980 and y becomes 200 + 350 * 0.5 =
    // 375; in the square one below 1:1 scale gives 580 + 450 and 400 + 350.
    EXPECT_EQ(ScreenPoint(square, 450, -350), QPoint(1030, 750));
    EXPECT_EQ(ScreenPoint(square, 0, 0), QPoint(580, 400));
    EXPECT_EQ(ScreenPoint(square, -500, 400), QPoint(80, 0));
    EXPECT_EQ(ScreenPoint(stretched, 450, -350), QPoint(1980, 375));
    EXPECT_EQ(ScreenPoint(stretched, -500, 400), QPoint(80, 0));
}

// 2.5 goes to 2 and 3.5 to 4, so the screen x is 582 and 584; rounding halves upward would give
// 583 for the first. The last row lies just beside two halves and must round normally, to 2 and 1.
TEST(ScreenPoint, RoundsHalvesToTheEvenNeighbour) {
    const ArenaMapping m = MapArena(1080, 800);
    const PointCase cases[] = {
        {2.5, 0, {582, 400}},  {3.5, 0, {584, 400}}, {-2.5, 0, {578, 400}},
        {-3.5, 0, {576, 400}}, {0, 2.5, {580, 398}}, {0, -2.5, {580, 402}},
        {0, 0.5, {580, 400}},  {0, 1.5, {580, 398}}, {2.4999, 0.5001, {582, 399}},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(ScreenPoint(m, c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
}

TEST(ScreenPoint, HoldsFarAndNonFinitePointsFarOffScreen) {
    const ArenaMapping m = MapArena(1080, 800);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e30 and infinity do not fit into an int, and converting them directly is undefined in C++,
    // so the mapping has to clamp first. The limit must still lie far outside any real window.
    const QPoint far = ScreenPoint(m, 1e30, -inf);
    EXPECT_GT(far.x(), 1'000'000);
    EXPECT_GT(far.y(), 1'000'000);
    // A NaN must also land on a definite side, far left and far below, because it would slip
    // through a clamp whose comparisons simply come out false.
    const QPoint lost = ScreenPoint(m, nan, nan);
    EXPECT_LT(lost.x(), -1'000'000);
    EXPECT_GT(lost.y(), 1'000'000);  // the far top in world terms is the far bottom on screen
}

class ArenaViewTest : public ::testing::Test {
  protected:
    // Starts from a table without persons, so a test meets just the ones it places itself.
    ArenaViewTest() { scene.table = UnusedTable(); }

    // Tests write records straight into the table, so the scene's count of used records has to be
    // taken again before the set-up relies on it. The set-up also scatters obstacles: a test that
    // needs one at a known place must set its position afterwards.
    void SetUpScene(QSize client = QSize(1080, 800)) {
        RecountUsed(scene);
        SceneSetUp(scene, view, client);
    }

    void Step(int frames) {
        // Handing the view to the step is what gets the persons erased and redrawn as they move.
        for (int f = 0; f < frames; ++f) StepScene(scene, &view);
    }

    QColor At(QPoint p) const { return view.Image().pixelColor(p); }

    // Computed from the table as it is now. CachedPoint can differ from this after a test has
    // changed a position by hand.
    QPoint PositionOf(int i) const {
        return ScreenPoint(view.Mapping(), scene.table[i].PosX, scene.table[i].PosY);
    }

    // Pixels of `area` in the image that are not white and lie outside every box of `skip`.
    int CountNonWhiteOutside(QRect area, std::initializer_list<QRect> skip,
                             const QColor* onlyColour = nullptr) const {
        int count = 0;
        // Clipping comes first because the boxes passed in may reach past the image, where there
        // are no pixels to read.
        area &= view.Image().rect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QPoint p(x, y);
                bool skipped = false;
                for (const QRect& box : skip) skipped = skipped || box.contains(p);
                if (skipped || At(p) == kWhite) continue;
                // With a colour given, just the pixels of that colour count; comparing this with
                // the plain count shows whether other colours are present.
                if (onlyColour == nullptr || At(p) == *onlyColour) ++count;
            }
        }
        return count;
    }

    static QRect Around(QPoint centre, int reach) {
        // A QRect built from two corners includes both, so a reach of 6 gives a box 13 pixels
        // wide, from 574 to 586 around 580.
        return QRect(centre - QPoint(reach, reach), centre + QPoint(reach, reach));
    }

    // A fixed seed and no heading noise make the walkers take the same way in each run. The scene
    // must be declared before the view, which is constructed from its table.
    Scene scene{RandomGenerator(7, RandomGenerator::HeadingNoise::Off)};
    ArenaView view{scene.table};
};

TEST_F(ArenaViewTest, SceneSetUpPaintsTheArenaWhiteBesideTheGreyButtonColumn) {
    SetUpScene();
    ASSERT_EQ(view.Image().size(), QSize(1080, 800));
    EXPECT_EQ(At({0, 0}), kWindowGrey);
    EXPECT_EQ(At({79, 799}), kWindowGrey);
    EXPECT_EQ(At({80, 0}), kWhite);
    EXPECT_EQ(At({1079, 799}), kWhite);
}

TEST_F(ArenaViewTest, StretchedArenaIsFilledToItsRoundedExtent) {
    SetUpScene(QSize(1333, 517));
    // The arena is 1333 - 80 = 1253 pixels wide, so its last column is 80 + 1252 = 1332. If scale
    // times 1000 were cut off just below 1253, that column would stay grey.
    EXPECT_EQ(view.Mapping().scaleX, 1.253f);
    EXPECT_EQ(At({79, 300}), kWindowGrey);
    EXPECT_EQ(At({80, 300}), kWhite);
    EXPECT_EQ(At({1332, 516}), kWhite);
}

TEST_F(ArenaViewTest, ObstaclesAreScatteredAndDrawnBlackWhileActivePersonsOnlyGetCached) {
    PlaceObstacle(scene.table, 3, 400.0f, 390.0f);
    PlaceWalker(scene.table, 4, -450.0f, 100.0f, 0.0f);
    SetUpScene();

    const PersonRecord& obstacle = scene.table[3];
    // The set-up replaces the place given above, 400 and 390, with a random start, so the ring is
    // looked for where the record now says.
    EXPECT_GE(obstacle.InitX, -300.0f);
    EXPECT_LE(obstacle.InitX, 299.0f);
    EXPECT_EQ(obstacle.PosY, obstacle.InitY);
    const QPoint o = PositionOf(3);
    for (const QPoint ring : {QPoint(5, 0), QPoint(-5, 0), QPoint(0, 5), QPoint(0, -5)}) {
        EXPECT_EQ(At(o + ring), kBlack);
    }
    EXPECT_EQ(At(o), kWhite);

    // 580 - 450 = 130 and 400 - 100 = 300. A walker is not painted until its first AfterMove, but
    // its point has to be cached already, since the first step begins by erasing there.
    EXPECT_EQ(view.CachedPoint(4), QPoint(130, 300));
    EXPECT_EQ(CountNonWhiteOutside(Around({130, 300}, 8), {}), 0);
}

TEST_F(ArenaViewTest, PersonCircleIsASymmetricRingReachingOnePixelBeyondItsBox) {
    PlaceWalker(scene.table, 0, 0.0f, 0.0f, 0.0f).SeekMode = SeekMode::SeekNone;
    SetUpScene();
    view.AfterMove(0);
    const QPoint c(580, 400);
    for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -8; dx <= 8; ++dx) {
            const QColor here = At(c + QPoint(dx, dy));
            EXPECT_TRUE(here == kWhite || here == kBlack) << dx << "," << dy;
            EXPECT_EQ(here, At(c + QPoint(-dx, dy))) << dx << "," << dy;
            EXPECT_EQ(here, At(c + QPoint(dx, -dy))) << dx << "," << dy;
            // Swapping dx and dy mirrors the circle on its diagonal; together with the two flips
            // above this covers the full symmetry of the square.
            EXPECT_EQ(here, At(c + QPoint(dy, dx))) << dx << "," << dy;
            if (std::max(std::abs(dx), std::abs(dy)) > 6) {
                EXPECT_EQ(here, kWhite);
            }
        }
    }
    // The box reaches 5 pixels from the centre and the 2-pixel pen covers offsets 5 and 6, so 4 is
    // already inside the white fill.
    EXPECT_EQ(At(c + QPoint(6, 0)), kBlack);
    EXPECT_EQ(At(c + QPoint(5, 0)), kBlack);
    EXPECT_EQ(At(c + QPoint(4, 0)), kWhite);
    EXPECT_EQ(At(c), kWhite);
}

// The painter's own circle in the box from centre - half to centre + half, as the view's
// figures are defined.
void PaintCircle(QImage& image, QPoint centre, int half, const QColor& pen) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(pen, 2));
    // The white brush fills the inside, so the circle covers what lay below it; with a white pen
    // as well, the same call erases a figure.
    painter.setBrush(kWhite);
    painter.drawEllipse(QRect(centre - QPoint(half, half), centre + QPoint(half, half)));
}

TEST_F(ArenaViewTest, FiguresHaveExactlyThePixelsOfThePaintersCircles) {
    view.SetTrailsOn(true);
    // In the start view (-500, 400) falls on the arena's corner, (-580, 0) on the image's left
    // edge, and (499.6, -399.6) on (1080, 800), one pixel outside, so figures cut off by the
    // border are compared too.
    const float places[][2] = {{-500.0f, 400.0f}, {499.6f, -399.6f}, {-580.0f, 0.0f},
                               {12.3f, -45.6f},   {-321.0f, 287.5f}, {444.4f, 11.1f}};
    // The start view's sizes, and those of a view zoomed in and out.
    const ArenaViewport views[] = {{}, {2.0, 40.0, -20.0}, {0.3, -100.0, 0.0}};
    for (const ArenaViewport& viewport : views) {
        view.SetViewport(viewport);
        const FigureSizes sizes = FigureSizesAt(viewport.zoom);
        for (const auto& place : places) {
            SCOPED_TRACE(::testing::Message()
                         << "zoom " << viewport.zoom << ": " << place[0] << ", " << place[1]);
            scene.table = UnusedTable();
            PersonRecord& p = PlaceWalker(scene.table, 0, 0.0f, 0.0f, 0.0f, place[0], place[1]);
            SetUpScene();
            ASSERT_EQ(view.Figures(), sizes);
            // Moved after the set-up, which cached the start at (0, 0): the erasing and the
            // drawing now happen at different points. The destination is the same as the new
            // position, so marker and person overlap.
            p.PosX = place[0];
            p.PosY = place[1];
            p.Heading = 2.0f;
            // Must be copied before the view draws, as the expected figures are painted onto this
            // picture.
            QImage expected = view.Image().copy();
            const QPoint cached = view.CachedPoint(0);

            view.BeforeMove(0);
            view.AfterMove(0);

            // Where figures overlap the later one wins, so the order matters: marker, erased old
            // circle, person, trail dot. The dot lies 10 world units behind the heading; at 2.0
            // radians that is about 4.2 to the right and 9.1 down.
            PaintCircle(expected, ScreenPoint(view.Mapping(), p.DestX, p.DestY), sizes.marker,
                        kRed);
            PaintCircle(expected, cached, sizes.person, kWhite);
            PaintCircle(expected, PositionOf(0), sizes.person, kRed);
            PaintCircle(expected,
                        ScreenPoint(view.Mapping(), p.PosX - std::cos(2.0) * 10.0,
                                    p.PosY - std::sin(2.0) * 10.0),
                        sizes.trail, kRed);
            EXPECT_TRUE(view.Image() == expected);
        }
    }
}

TEST_F(ArenaViewTest, EraseCircleRemovesADrawnCircleCompletely) {
    struct EraseCase {
        QSize client;
        float x;
        float y;
        ArenaViewport viewport;
    };
    const EraseCase cases[] = {
        {{1080, 800}, 0.0f, 0.0f, {}},
        {{1080, 800}, 0.5f, -0.5f, {}},
        {{1397, 611}, -123.4f, 56.6f, {}},
        {{517, 1303}, 333.3f, -277.7f, {}},
        {{1280, 883}, 13.3f, -7.7f, {3.7, 10.0, 0.0}},
        {{1280, 883}, -250.1f, 99.9f, {0.37, -200.0, 50.0}},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.client.width() << "x" << c.client.height()
                                          << " zoom " << c.viewport.zoom);
        scene.table = UnusedTable();
        // A person seeking another person gets no destination ring, so the box below holds nothing
        // but the circle.
        PlaceWalker(scene.table, 9, c.x, c.y, 0.7f).SeekMode = SeekMode::SeekPerson;
        view.SetViewport(c.viewport);
        SetUpScene(c.client);
        view.AfterMove(9);
        const QRect box = Around(PositionOf(9), view.Figures().person + 3);
        // Proves that a circle was drawn at all; without it the check after the erase would pass
        // on an empty picture. The margin of 3 catches pixels left just outside the circle.
        ASSERT_GT(CountNonWhiteOutside(box, {}), 0);
        view.BeforeMove(9);
        EXPECT_EQ(CountNonWhiteOutside(box, {}), 0);
    }
}

TEST_F(ArenaViewTest, ActivePersonsAreOutlinedInTheirSeekColour) {
    struct ColourCase {
        std::int16_t seekMode;
        QColor colour;
    };
    const ColourCase cases[] = {
        {SeekMode::SeekNone, kBlack},
        {SeekMode::SeekDestination, kRed},
        {SeekMode::SeekPerson, QColor(0, 200, 100)},
        {7, kBlack},
        {-3, kBlack},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.seekMode);
        PlaceWalker(scene.table, 2, 100.0f, 100.0f, 0.0f).SeekMode = c.seekMode;
        SetUpScene();
        view.AfterMove(2);
        EXPECT_EQ(At(PositionOf(2) + QPoint(0, 5)), c.colour);
        EXPECT_EQ(PersonColour(scene.table[2]), c.colour);
    }
}

TEST_F(ArenaViewTest, StepsLeaveOnlyTheCurrentCircleAndTheRedDestinationMarker) {
    PlaceWalker(scene.table, 0, -450.0f, 100.0f, 0.0f);
    SetUpScene();
    Step(30);

    const QPoint now = PositionOf(0);
    EXPECT_EQ(view.CachedPoint(0), now);
    // The two circles reach 6 pixels each, so beyond 14 they no longer touch, and remains of the
    // first one cannot hide under the current one.
    ASSERT_GT(std::hypot(now.x() - 130, now.y() - 300), 14.0) << "the walker should have moved";
    EXPECT_EQ(At(now + QPoint(5, 0)), kRed);
    EXPECT_EQ(At(now + QPoint(0, -5)), kRed);
    EXPECT_EQ(At(now), kWhite);

    // The default destination (450, -350) is at 580 + 450 and 400 + 350. Its ring has its line at
    // 10 pixels and reaches 11, hence the larger box skipped below.
    const QPoint marker(1030, 750);
    EXPECT_EQ(At(marker + QPoint(10, 0)), kRed);
    EXPECT_EQ(At(marker + QPoint(0, -10)), kRed);
    EXPECT_EQ(At(marker), kWhite);

    // Every earlier circle, the start included, has been erased without a trace.
    const QRect arena(80, 0, 1000, 800);
    EXPECT_EQ(CountNonWhiteOutside(arena, {Around(now, 6), Around(marker, 11)}), 0);
}

TEST_F(ArenaViewTest, TrailsOnLeaveDotsBehindThePersonAndTrailsOffNone) {
    PlaceWalker(scene.table, 0, -450.0f, 100.0f, 0.0f);
    view.SetTrailsOn(true);
    SetUpScene();
    Step(30);

    const PersonRecord& p = scene.table[0];
    const QPoint trail = ScreenPoint(view.Mapping(), p.PosX - std::cos(p.Heading) * 10.0,
                                     p.PosY - std::sin(p.Heading) * 10.0);
    // The dot is the 3-pixel box's circle under the 2-pixel pen: a ring two pixels out.
    for (const QPoint ring : {QPoint(2, 0), QPoint(-2, 0), QPoint(0, 2), QPoint(0, -2)}) {
        EXPECT_EQ(At(trail + ring), kRed);
    }
    const QRect arena(80, 0, 1000, 800);
    const std::initializer_list<QRect> current = {Around(PositionOf(0), 6),
                                                  Around(QPoint(1030, 750), 11)};
    const int dots = CountNonWhiteOutside(arena, current);
    // 30 dots of a few pixels each, one per frame, the last ones behind the person.
    EXPECT_GT(dots, 30);
    EXPECT_EQ(CountNonWhiteOutside(arena, current, &kRed), dots) << "dots are the person's colour";

    // The second set-up repaints the arena, so dots from the first run cannot be mistaken for new
    // ones.
    view.SetTrailsOn(false);
    SetUpScene();
    Step(30);
    EXPECT_EQ(CountNonWhiteOutside(arena, current), 0);
}

TEST_F(ArenaViewTest, ResizeKeepsThePictureAndFillsNewAreaGrey) {
    PlaceObstacle(scene.table, 0, 0.0f, 0.0f);
    SetUpScene();
    const QPoint o = PositionOf(0);
    const ArenaMapping before = view.Mapping();

    view.Resize(QSize(1300, 900));
    ASSERT_EQ(view.Image().size(), QSize(1300, 900));
    EXPECT_EQ(At(o + QPoint(5, 0)), kBlack);
    EXPECT_EQ(At({1079, 799}), kWhite);
    EXPECT_EQ(At({1080, 100}), kWindowGrey);
    EXPECT_EQ(At({500, 850}), kWindowGrey);
    // Resizing changes the image but not the mapping: cached points stay valid, and the arena
    // takes its new scale with the next set-up.
    EXPECT_EQ(view.Mapping().centreX, before.centreX);

    view.Resize(QSize(700, 500));
    ASSERT_EQ(view.Image().size(), QSize(700, 500));
    EXPECT_EQ(At({699, 499}), kWhite);
    EXPECT_EQ(At({10, 10}), kWindowGrey);
}

TEST_F(ArenaViewTest, PersonAtFindsTheNearestUsedPersonWithinTenPixels) {
    PlaceWalker(scene.table, 1, 0.0f, 0.0f, 0.0f);
    PlaceWalker(scene.table, 2, 100.0f, 0.0f, 0.0f);
    PlaceWalker(scene.table, 3, 100.0f, 0.0f, 0.0f);  // on top of person 2
    PlaceWalker(scene.table, 4, -100.0f, 0.0f, 0.0f).Activity = Activity::Unused;
    SetUpScene();
    const QPoint centre(580, 400);
    EXPECT_EQ(view.PersonAt(centre), 1);
    // 6 * 6 + 8 * 8 = 100, so the limit of 10 pixels is itself still inside.
    EXPECT_EQ(view.PersonAt(centre + QPoint(6, 8)), 1);  // exactly 10 pixels away
    EXPECT_EQ(view.PersonAt(centre + QPoint(0, 11)), std::nullopt);
    EXPECT_EQ(view.PersonAt(centre + QPoint(97, 0)), 2);  // the lower index wins the tie
    EXPECT_EQ(view.PersonAt(centre + QPoint(-100, 0)), std::nullopt);  // Unused

    PlaceObstacle(scene.table, 0, 0.0f, 0.0f);
    scene.table[0].PosX = 4.0f;  // an obstacle where the table puts it, no scene set-up between
    // Person 1 is also in reach, 4 pixels away, and loses because the obstacle is at distance 0.
    // The search must therefore read positions from the table, not points cached at the last
    // drawing.
    EXPECT_EQ(view.PersonAt(centre + QPoint(4, 0)), 0);
}

TEST_F(ArenaViewTest, ChangedRegionCoversWhatWasDrawnUntilTaken) {
    PlaceWalker(scene.table, 0, 0.0f, 0.0f, 0.0f).SeekMode = SeekMode::SeekNone;
    PlaceWalker(scene.table, 1, 400.0f, -300.0f, 0.0f).SeekMode = SeekMode::SeekNone;
    SetUpScene();
    EXPECT_TRUE(view.HasChanges());
    EXPECT_EQ(view.TakeChangedRegion(), QRegion(0, 0, 1080, 800));
    EXPECT_FALSE(view.HasChanges());

    view.AfterMove(0);
    view.AfterMove(1);
    const QRegion changed = view.TakeChangedRegion();
    // Each figure's own tiles, not the box around both.
    EXPECT_TRUE(changed.contains(Around({580, 400}, 6)));
    EXPECT_TRUE(changed.contains(Around({980, 700}, 6)));
    // The point halfway between the two persons. One rectangle around both would contain it and
    // make the window repaint a large area for two small circles.
    EXPECT_FALSE(changed.contains(QPoint(780, 550)));
    EXPECT_LE(changed.rectCount(), 4);
    for (const QRect& rect : changed) EXPECT_LE(rect.width() * rect.height(), 32 * 32);
    EXPECT_TRUE(view.TakeChangedRegion().isEmpty());
}

TEST_F(ArenaViewTest, PersonsFarOffOrAtNonFinitePlacesDrawNothingAndDoNotCrash) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PlaceWalker(scene.table, 0, 0.0f, 0.0f, 0.0f);
    SetUpScene();
    // Empties what the set-up reported, so that a change seen below can come just from the figures
    // drawn there.
    view.TakeChangedRegion();
    const float places[][2] = {{1e30f, 0.0f}, {inf, -inf}, {nan, 1.0f}, {0.0f, -5000.0f}};
    for (const auto& place : places) {
        scene.table[0].PosX = place[0];
        scene.table[0].PosY = place[1];
        scene.table[0].DestX = place[0];
        scene.table[0].DestY = place[1];
        // With trails on, a NaN heading makes the dot's place non-finite too, so circle, ring and
        // dot are all covered.
        scene.table[0].Heading = nan;
        view.SetTrailsOn(true);
        view.AfterMove(0);
        view.BeforeMove(0);
        // Figures wholly outside the image must not report a change either, or the window would be
        // repainted for nothing.
        EXPECT_FALSE(view.HasChanges()) << place[0] << ", " << place[1];
    }
}

// A destination moved while the scene runs, as a drag of its ring moves it step by step: one
// ring shows, where the destination is, not one for every place it passed.
TEST_F(ArenaViewTest, ADestinationMovedDuringTheRunShowsOneRingWhereItIs) {
    PlaceWalker(scene.table, 0, -300.0f, 0.0f, 0.0f, 300.0f, 0.0f);
    SetUpScene();
    Step(3);
    const QPoint first = ScreenPoint(view.Mapping(), 300.0, 0.0);
    EXPECT_EQ(At(first + QPoint(10, 0)), kRed);
    for (int move = 1; move <= 6; ++move) {
        scene.table[0].DestY = static_cast<float>(-20 * move);
        Step(1);
    }
    const QPoint last = ScreenPoint(view.Mapping(), 300.0, -120.0);
    EXPECT_EQ(At(last + QPoint(10, 0)), kRed);
    // Centred between the first ring and the last, 60 pixels from both, so its reach of 100 takes
    // in every place the ring has been. The walker starts 600 units away and does not disturb the
    // count.
    const QRect around = Around(ScreenPoint(view.Mapping(), 300.0, -60.0), 100);
    EXPECT_EQ(CountNonWhiteOutside(around, {Around(last, 12)}), 0)
        << "no ring is left where the destination was";
}

// A ring nobody comes near stays as it was drawn and is not repainted, also where two persons
// seek it; one a walker crosses is drawn again until it is whole.
TEST_F(ArenaViewTest, AMarkerIsDrawnAgainOnlyWhereSomethingWasDrawnInItsTiles) {
    PlaceWalker(scene.table, 0, -450.0f, 100.0f, 0.0f, 300.0f, -300.0f);
    PlaceWalker(scene.table, 2, -450.0f, -100.0f, 0.0f, 300.0f, -300.0f);
    PlaceWalker(scene.table, 1, 200.0f, -300.0f, 0.0f, 480.0f, -300.0f);  // right through it
    SetUpScene();
    Step(1);
    const QPoint marker = ScreenPoint(view.Mapping(), 300.0, -300.0);
    const QRect box = Around(marker, 11);
    // The ring as the first step left it, taken as the reference for both the untouched and the
    // repaired state.
    const QImage whole = view.Image().copy(box);
    view.TakeChangedRegion();
    Step(1);
    EXPECT_FALSE(view.TakeChangedRegion().intersects(box));
    bool crossed = false;
    // The limit of 100 steps ends the loop for a walker that gets stuck, which the assertion below
    // then reports. At 30 pixels past the centre a circle reaching 6 is clear of a ring reaching
    // 11.
    for (int f = 0; f < 100 && PositionOf(1).x() < marker.x() + 30; ++f) {
        Step(1);
        crossed = crossed || view.Image().copy(box) != whole;
    }
    ASSERT_GE(PositionOf(1).x(), marker.x() + 30) << "walker 1 should have walked past";
    EXPECT_TRUE(crossed);
    EXPECT_TRUE(view.Image().copy(box) == whole) << "the ring should be whole again";
}

TEST_F(ArenaViewTest, TinyOrEmptyClientAreasSetUpWithoutDrawing) {
    PlaceObstacle(scene.table, 0, 0.0f, 0.0f);
    PlaceWalker(scene.table, 1, 0.0f, 0.0f, 0.0f);
    // 60x30 is narrower than the button column, which makes the arena's width negative; 0x0 has no
    // pixels, and 81x1 leaves the arena one pixel.
    for (const QSize size : {QSize(60, 30), QSize(0, 0), QSize(81, 1)}) {
        SetUpScene(size);
        EXPECT_EQ(view.Image().size(), size);
        Step(3);
    }
}

TEST_F(ArenaViewTest, DrawSceneDrawsTheTableWithoutResettingIt) {
    PlaceObstacle(scene.table, 0, 400.0f, 390.0f);
    // The position differs from the start place, so a reset to the start would show both in the
    // table comparison and in the cached point, 580 + 50 = 630.
    PlaceWalker(scene.table, 1, 0.0f, 0.0f, 0.0f).PosX = 50.0f;
    const PersonTable before = scene.table;
    view.DrawScene(QSize(1080, 800));
    EXPECT_TRUE(testing::SameBytes(scene.table, before));
    // The obstacle appears at 580 + 400 and 400 - 390, the place from the table: unlike the
    // set-up, this drawing does not scatter it.
    EXPECT_EQ(At(QPoint(980, 10) + QPoint(5, 0)), kBlack);
    EXPECT_EQ(view.CachedPoint(1), QPoint(630, 400));
}

TEST_F(ArenaViewTest, StoredSceneShowsEveryPersonWhereItStandsWithItsRing) {
    PlaceObstacle(scene.table, 0, 400.0f, 390.0f);
    PlaceWalker(scene.table, 1, 0.0f, 0.0f, 0.0f, 100.0f, -100.0f);
    PlaceWalker(scene.table, 2, -100.0f, 50.0f, 0.0f).SeekMode = SeekMode::SeekPerson;
    PlaceWalker(scene.table, 3, 200.0f, 200.0f, 0.0f, 201.0f, 200.0f);  // at its destination
    SetUpScene();
    Step(5);                      // the walkers leave circles and markers behind
    scene.table[1].PosX = 60.0f;  // a drag put it here
    const PersonTable before = scene.table;
    view.DrawStoredScene();
    EXPECT_TRUE(testing::SameBytes(scene.table, before));
    EXPECT_EQ(At(PositionOf(1) + QPoint(5, 0)), kRed);
    EXPECT_EQ(At(PositionOf(2) + QPoint(5, 0)), QColor(0, 200, 100));
    EXPECT_EQ(At(PositionOf(3) + QPoint(5, 0)), kRed);  // drawn over its ring
    EXPECT_EQ(view.CachedPoint(1), PositionOf(1));
    const QPoint ring1 = ScreenPoint(view.Mapping(), 100.0, -100.0);
    const QPoint ring3 = ScreenPoint(view.Mapping(), 201.0, 200.0);
    // The ring's line at 10 pixels lies outside the person's circle, which reaches 6, so both
    // remain visible although they nearly share a centre.
    EXPECT_EQ(At(ring1 + QPoint(10, 0)), kRed);
    EXPECT_EQ(At(ring3 + QPoint(0, 10)), kRed);
    // Nothing else: what the steps left behind is gone.
    const QRect arena(80, 0, 1000, 800);
    EXPECT_EQ(CountNonWhiteOutside(
                  arena, {Around(PositionOf(0), 6), Around(PositionOf(1), 6),
                          Around(PositionOf(2), 6), Around(ring1, 11), Around(ring3, 11)}),
              0);
}

TEST_F(ArenaViewTest, ARedrawShowsWhatTheLastPictureShowedInTheNewView) {
    PlaceObstacle(scene.table, 0, 300.0f, 200.0f);
    PlaceWalker(scene.table, 1, 0.0f, 0.0f, 0.0f, 100.0f, -100.0f);
    view.SetTrailsOn(true);
    SetUpScene();
    scene.table[0].PosX = 300.0f;  // where the set-up's scatter put it
    scene.table[0].PosY = 200.0f;
    const ArenaViewport zoomed{2.0, 100.0, 50.0};

    // Just set up: the walkers are not drawn yet, in any view.
    view.SetViewport(zoomed);
    EXPECT_EQ(view.Mapping().zoom, 2.0);
    // The viewport holds the zoom and the world point shown at the centre, so the obstacle is at
    // 580 + (300 - 100) * 2 = 980 and 400 - (200 - 50) * 2 = 100. Its circle doubles as well, from
    // 5 pixels to 10.
    const QPoint obstacle = PositionOf(0);
    EXPECT_EQ(At(obstacle + QPoint(10, 0)), kBlack);
    // The cache must follow the new view even for a walker not yet drawn, or its first step would
    // erase at the old view's point.
    EXPECT_EQ(view.CachedPoint(1), PositionOf(1));
    const QRect arena(80, 0, 1000, 800);
    EXPECT_EQ(CountNonWhiteOutside(arena, {Around(obstacle, 12)}), 0);

    // After steps: the walker and its ring where they stand, the trail gone.
    Step(20);
    // Leaving the view and returning redraws from the table. Trail dots are stored in no record,
    // so they do not survive this.
    view.SetViewport(ArenaViewport{});
    view.SetViewport(zoomed);
    const QPoint walker = PositionOf(1);
    const QPoint ring = ScreenPoint(view.Mapping(), 100.0, -100.0);
    EXPECT_EQ(At(walker + QPoint(10, 0)), kRed);
    EXPECT_EQ(At(ring + QPoint(20, 0)), kRed);
    EXPECT_EQ(
        CountNonWhiteOutside(arena, {Around(obstacle, 12), Around(walker, 12), Around(ring, 22)}),
        0);
    // The set-up keeps the view.
    SetUpScene();
    EXPECT_EQ(view.Viewport(), zoomed);
    EXPECT_EQ(view.Mapping().scaleX, 2.0f);
}

TEST_F(ArenaViewTest, ZoomedFiguresStayOffTheButtonColumnWhichTheStartViewDrawsOver) {
    // Maps to x = 78, so a circle reaching 6 pixels spans 72 to 84 and crosses the column's edge
    // at 80.
    PlaceWalker(scene.table, 0, -502.0f, 0.0f, 0.0f).SeekMode = SeekMode::SeekNone;
    SetUpScene();
    view.AfterMove(0);
    const QRect column(0, 0, 80, 800);
    EXPECT_GT(CountNonWhiteOutside(column, {}, &kBlack), 0);
    // Even at zoom 1 a shifted centre is no longer the start view. The person moves to x = 77, and
    // its circle must now be cut at 80, with its right part still showing in the arena.
    view.SetViewport(ArenaViewport{1.0, 1.0, 0.0});
    view.AfterMove(0);
    ASSERT_LT(PositionOf(0).x(), 80);
    EXPECT_EQ(CountNonWhiteOutside(column, {}, &kBlack), 0);
    EXPECT_GT(CountNonWhiteOutside(QRect(80, 390, 10, 20), {}, &kBlack), 0);
}

TEST_F(ArenaViewTest, PersonAtReachesAPersonsWidthWhereTheZoomDrawsItLarger) {
    PlaceWalker(scene.table, 1, 0.0f, 0.0f, 0.0f);
    SetUpScene();
    view.SetViewport(ArenaViewport{3.0, 0.0, 0.0});
    const QPoint centre(580, 400);
    // At zoom 3 the circle's half size of 5 becomes 15 and its width 30; the offset (18, 24) is
    // exactly 30 pixels long.
    EXPECT_EQ(view.PersonAt(centre + QPoint(18, 24)), 1);  // 30 pixels off: its width
    EXPECT_EQ(view.PersonAt(centre + QPoint(0, 31)), std::nullopt);
    view.SetViewport(ArenaViewport{0.2, 0.0, 0.0});
    EXPECT_EQ(view.PersonAt(centre + QPoint(6, 8)), 1);  // never less than 10 pixels
}

TEST_F(ArenaViewTest, TheLayoutLiesUnderThePersonsAndErasingPaintsItBack) {
    scene.table = UnusedTable();
    scene.layout.exits.push_back({{{-100, -50}, {100, -50}, {100, 50}, {-100, 50}}});
    scene.layout.walls.push_back({{{-200, 100}, {200, 100}}, false});
    Source source;
    source.points = {{-300, -300}, {-200, -300}, {-200, -200}};
    source.rate = 1.0f;
    scene.layout.sources.push_back(source);
    PlaceWalker(scene.table, 3, 0.0f, 0.0f, 0.0f).SeekMode = SeekMode::SeekPerson;
    // Handed over before the set-up, which paints the layout as the ground for the persons.
    view.ShowLayout(&scene.layout);
    SetUpScene({1080, 800});
    const ArenaMapping& m = view.Mapping();
    EXPECT_EQ(At(ScreenPoint(m, 50, 100)), kWallColour);
    EXPECT_EQ(At(ScreenPoint(m, 50, 20)), kExitFill);
    // The source is a triangle whose long side runs along y = x. This point lies below that line,
    // since -270 is less than -230, and so inside.
    EXPECT_EQ(At(ScreenPoint(m, -230, -270)), kSourceFill);
    EXPECT_EQ(At(ScreenPoint(m, 300, 300)), kWhite);

    // A person over the exit, erased: the exit's fill comes back where it stood.
    const QImage before = view.Image().copy();
    view.AfterMove(3);
    EXPECT_NE(view.Image(), before);
    view.BeforeMove(3);
    EXPECT_EQ(view.Image(), before);
    // One that leaves is erased the same way.
    view.AfterMove(3);
    // Besides erasing the circle, this must end the person's being shown, which the check of Shown
    // below confirms.
    view.Left(3);
    EXPECT_EQ(view.Image(), before);
    EXPECT_FALSE(view.Shown(3));

    // A resize keeps the layout under the persons: the window's canvas changes its height by a
    // pixel after a set-up, and every erase painted white over the exit from then on.
    view.Resize({1080, 799});
    // Taken anew, because the image is now one row shorter and could not equal the earlier copy.
    const QImage resized = view.Image().copy();
    view.AfterMove(3);
    view.BeforeMove(3);
    EXPECT_EQ(view.Image(), resized);
    EXPECT_EQ(At(ScreenPoint(m, 0, 0)), kExitFill);
}

}  // namespace
}  // namespace vandro
