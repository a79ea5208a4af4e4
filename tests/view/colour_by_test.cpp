// Colour by signal: the maps' levels, the signals' values and names, the ranges the colouring
// follows, the legend, and the picture the runner draws with them.

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <limits>
#include <numbers>

#include "model/scene.h"
#include "tests/support/table_builders.h"
#include "view/colour_legend.h"
#include "view/colour_map.h"
#include "view/colour_signals.h"
#include "view/fonts_for_drawing.h"
#include "view/run_picture.h"
#include "view/signal_colouring.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr float kPi = std::numbers::pi_v<float>;

QColor Colour(const MapColour& c) { return QColor(c.red, c.green, c.blue); }

// The level must lie in 0 to kColourLevels - 1; the index is not checked here.
QColor LevelColour(ColourMapKind kind, int level) {
    return Colour(ColourLevels(kind)[static_cast<std::size_t>(level)]);
}

// An empty level means that the value has no place in the range and so gets no colour.
struct LevelCase {
    ColourMapKind map;
    double value;
    double low;
    double high;
    std::optional<int> level;
};

// Over 0 to 800 a level is 800 / 32 = 25 wide, so 24.99 is still level 0 and 25 begins level 1.
// Over a turn it is 360 / 32 = 11.25 wide, so 0 lies 180 / 11.25 = 16 levels up from -180.
// Infinity is held at an end of a straight range, but has no position on a circle.
TEST(ColourMap, CutsTheRangeIntoThirtyTwoLevelsAndHoldsOrWrapsWhatLiesOutside) {
    constexpr auto kLine = ColourMapKind::Sequential;
    constexpr auto kTurn = ColourMapKind::Cyclic;
    const LevelCase cases[] = {
        {kLine, 0.0, 0.0, 800.0, 0},
        {kLine, 24.99, 0.0, 800.0, 0},
        {kLine, 25.0, 0.0, 800.0, 1},
        {kLine, 400.0, 0.0, 800.0, 16},
        {kLine, 799.9, 0.0, 800.0, 31},
        {kLine, 800.0, 0.0, 800.0, 31},  // the top belongs to the last level
        {kLine, -5.0, 0.0, 800.0, 0},
        {kLine, 1e30, 0.0, 800.0, 31},
        {kLine, -kInfinity, 0.0, 800.0, 0},
        {kLine, kInfinity, 0.0, 800.0, 31},
        {kLine, -600.0, -600.0, 600.0, 0},
        {kLine, 0.0, -600.0, 600.0, 16},  // an error of 0 lies at the middle
        {kLine, kNaN, 0.0, 800.0, std::nullopt},
        {kLine, 1.0, 5.0, 5.0, std::nullopt},  // no range at all
        {kTurn, 0.0, -180.0, 180.0, 16},
        {kTurn, 179.9, -180.0, 180.0, 31},
        {kTurn, 180.0, -180.0, 180.0, 0},  // a full turn meets its start
        {kTurn, -180.0, -180.0, 180.0, 0},
        {kTurn, 190.0, -180.0, 180.0, 0},  // as -170
        {kTurn, -190.0, -180.0, 180.0, 31},
        {kTurn, kInfinity, -180.0, 180.0, std::nullopt},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in " << c.low << " to " << c.high);
        EXPECT_EQ(ColourLevel(c.map, c.value, c.low, c.high), c.level);
    }
}

TEST(ColourMap, RunsFromDarkToLightAndTheCyclicOneEndsWhereItBegins) {
    // Weighs the channels by how bright they look to the eye, on a scale of 0 to 255.
    const auto lightness = [](const MapColour& c) {
        return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
    };
    const auto& line = ColourLevels(ColourMapKind::Sequential);
    for (int k = 1; k < kColourLevels; ++k) {
        // Strictly lighter at each step, so no two levels of this map can share a colour.
        EXPECT_GT(lightness(line[static_cast<std::size_t>(k)]),
                  lightness(line[static_cast<std::size_t>(k - 1)]))
            << k;
    }
    const auto& turn = ColourLevels(ColourMapKind::Cyclic);
    // The first and last levels are neighbours on the circle, so a visible jump between them would
    // look like a jump in the value.
    EXPECT_LT(std::abs(lightness(turn.front()) - lightness(turn.back())), 5.0);
    EXPECT_LT(lightness(turn[15]), 40.0);  // half a turn away, the dark middle
}

TEST(ColourSignals, AreNamedInAnyCaseAndTheCKeyVisitsEachOnce) {
    EXPECT_EQ(ColourSignalNamed("speed"), ColourSignal::Speed);
    EXPECT_EQ(ColourSignalNamed("CROWDING"), ColourSignal::Crowding);
    EXPECT_EQ(ColourSignalNamed("avoidproxin"), ColourSignal::Crowding);
    EXPECT_EQ(ColourSignalNamed("SeekDirErr"), ColourSignal::SeekDirErr);
    EXPECT_EQ(ColourSignalNamed("none"), ColourSignal::None);
    EXPECT_EQ(ColourSignalNamed(""), std::nullopt);
    // The whole name has to match; a known name with more letters after it is refused.
    EXPECT_EQ(ColourSignalNamed("speedy"), std::nullopt);

    ColourSignal signal = ColourSignal::None;
    std::vector<ColourSignal> visited;
    // Takes exactly as many steps as there are signals. Coming back to None afterwards, with no
    // signal met twice, shows that the key runs through one closed ring and skips none.
    for (int k = 0; k < kColourSignalCount; ++k) {
        EXPECT_EQ(InfoOf(signal).signal, signal);
        visited.push_back(signal);
        signal = NextColourSignal(signal);
    }
    EXPECT_EQ(signal, ColourSignal::None);
    // std::unique drops only equal neighbours, so the signals are sorted first to bring repeats
    // together.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(std::unique(visited.begin(), visited.end()), visited.end());
}

TEST(ColourSignals, GiveAnglesInDegreesAndTheSpeedOfTheLastStep) {
    // Angles are stored in radians and given in degrees within half a turn either way: 1.5 pi is
    // 270, which becomes -90, and -1.75 pi is -315, which becomes 45.
    PersonRecord p{};
    p.AvoidProx.In = 676.0f;
    p.SeekDir.Err = -kPi / 4;
    p.Heading = 1.5f * kPi;  // three quarters of a turn: heading down
    const StepSignals last{.leftSum = 1.0, .rightSum = 2.0, .speed = 2.5, .u = 0.5};
    EXPECT_EQ(SignalValue(ColourSignal::Crowding, p, std::nullopt), 676.0);
    EXPECT_NEAR(*SignalValue(ColourSignal::SeekDirErr, p, std::nullopt), -45.0, 1e-5);
    EXPECT_NEAR(*SignalValue(ColourSignal::Heading, p, std::nullopt), -90.0, 1e-4);
    p.Heading = -1.75f * kPi;
    EXPECT_NEAR(*SignalValue(ColourSignal::Heading, p, std::nullopt), 45.0, 1e-4);
    EXPECT_EQ(SignalValue(ColourSignal::Speed, p, last), 2.5);
    // The speed comes from the last step alone, so without one there is no value, whereas the
    // signals above are read from the record and need no step.
    EXPECT_EQ(SignalValue(ColourSignal::Speed, p, std::nullopt), std::nullopt);
    EXPECT_EQ(SignalValue(ColourSignal::None, p, last), std::nullopt);
}

// A colouring of a small table that a test steps by hand, person by person.
struct ColouringFixture {
    ColouringFixture() {
        PlaceWalker(table, 0, 0.0f, 0.0f, 0.0f);
        PlaceObstacle(table, 1, 50.0f, 0.0f);
    }
    // AfterMove must come last: it takes the values of the move into the ranges, so the record and
    // the step signals have to hold them by then.
    void Moved(int i, double speed, float crowding) {
        table[i].AvoidProx.In = crowding;
        stepSignals.Stepped(i, StepSignals{.speed = speed});
        colouring.AfterMove(i);
    }

    PersonTable table = UnusedTable();
    LastStepSignals stepSignals;
    // Members are built in the order of their declaration, so the table and the step signals have
    // to stand above the colouring that is given them.
    SignalColouring colouring{table, stepSignals};
};

TEST(SignalColouring, SpansTheFixedRangeOrTheRunsRangeSoFar) {
    ColouringFixture f;
    SignalColouring& colouring = f.colouring;
    colouring.SetSignal(ColourSignal::Speed);
    EXPECT_EQ(colouring.FillOf(0), std::nullopt) << "not stepped: no speed";
    colouring.SetRange(ColourRange::RunSoFar);
    EXPECT_EQ(colouring.Span().high, 5.0) << "no values yet: the fixed range";

    // One value alone gives a range of no width, in which ColourLevel finds no level; 2 is
    // therefore widened by 1 on each side.
    f.Moved(0, 2.0, 100.0f);
    EXPECT_EQ(colouring.Span().low, 1.0) << "a single value is widened";
    EXPECT_EQ(colouring.Span().high, 3.0);
    f.Moved(0, 3.0, 300.0f);
    // Lies inside the range and must leave it alone. It is also the current speed, halfway from 2
    // to 3, hence level 16 below.
    f.Moved(0, 2.5, 200.0f);
    EXPECT_EQ(colouring.Span().low, 2.0);
    EXPECT_EQ(colouring.Span().high, 3.0);
    EXPECT_EQ(colouring.FillOf(0), LevelColour(ColourMapKind::Sequential, 16));

    // Every signal's range was followed meanwhile.
    colouring.SetSignal(ColourSignal::Crowding);
    EXPECT_EQ(colouring.Span().low, 100.0);
    EXPECT_EQ(colouring.Span().high, 300.0);
    // The range so far is still selected here, but an angle does not follow it.
    colouring.SetSignal(ColourSignal::Heading);
    EXPECT_EQ(colouring.Span().low, -180.0) << "an angle spans one turn";
    colouring.SetSignal(ColourSignal::Speed);
    colouring.SetRange(ColourRange::Fixed);
    EXPECT_EQ(colouring.FillOf(0), LevelColour(ColourMapKind::Sequential, 16));  // 2.5 of 5

    colouring.SetRange(ColourRange::RunSoFar);
    // Forgets the values of the run, so the span falls back to the fixed range although the range
    // so far stays selected.
    colouring.Restart();
    EXPECT_EQ(colouring.Span().high, 5.0);
    EXPECT_EQ(colouring.FillOf(1), std::nullopt) << "an obstacle has no signals";
    colouring.SetSignal(ColourSignal::None);
    EXPECT_EQ(colouring.FillOf(0), std::nullopt);
}

// Switched on during a run, the colouring spans the run's range from its start.
TEST(SignalColouring, SwitchedOnLateSpansTheRunsRangeSoFar) {
    ColouringFixture f;
    SignalColouring& colouring = f.colouring;
    colouring.SetRange(ColourRange::RunSoFar);
    // No signal is selected yet, but the values of these two moves must already count. One signal
    // rises while the other falls, so both ends of a range are seen to follow.
    f.Moved(0, 1.5, 400.0f);
    f.Moved(0, 3.5, 250.0f);
    colouring.SetSignal(ColourSignal::Crowding);
    EXPECT_EQ(colouring.Span().low, 250.0);
    EXPECT_EQ(colouring.Span().high, 400.0);
    colouring.SetSignal(ColourSignal::Speed);
    EXPECT_EQ(colouring.Span().low, 1.5);
    EXPECT_EQ(colouring.Span().high, 3.5);
}

// What a change of the colouring paints again: every shown person's inside, in a scene of
// thousands as in a small one, and not the arena's empty parts.
TEST(SignalColouring, ItsRegionHoldsTheInsideOfEveryShownPerson) {
    PersonTable table(5000);
    // Lays the persons out in 100 columns 8 units apart and 50 rows 6 units apart, from -400 to
    // 392 across and -300 to -6 up.
    for (int i = 0; i < table.Count(); ++i) {
        testing::PlaceWalker(table, i, static_cast<float>(-400 + (i % 100) * 8),
                             static_cast<float>(-300 + (i / 100) * 6), 0.0f);
    }
    ArenaView view(table);
    view.DrawScene(QSize(1080, 800));
    view.DrawStoredScene();  // every Active person drawn where it stands
    const QRegion region = SignalFillRegion(view);
    // Every seventh person keeps the test quick and still meets every column, since 7 and 100 have
    // no common factor.
    for (int i = 0; i < table.Count(); i += 7) {
        ASSERT_TRUE(region.contains(PersonInsideBox(view.CachedPoint(i), view.Figures().person)))
            << i;
    }
    // A pixel near the lower right corner, well away from the block of persons.
    EXPECT_FALSE(region.contains(QPoint(1000, 780)));
}

TEST(ColourLegend, ShowsTheValuesShortAndTheRangeInWords) {
    const ColourSignalInfo& units = InfoOf(ColourSignal::Crowding);
    const ColourSignalInfo& degrees = InfoOf(ColourSignal::SeekDirErr);
    // The larger the value, the fewer its decimals: none for 123.6, one for 2.34, two for 0.25.
    // Negative zero must lose its sign, and only angles get the degree sign.
    EXPECT_EQ(LegendValueText(800.0, units), "800");
    EXPECT_EQ(LegendValueText(123.6, units), "124");
    EXPECT_EQ(LegendValueText(2.34, units), "2.3");
    EXPECT_EQ(LegendValueText(0.25, units), "0.25");
    EXPECT_EQ(LegendValueText(-0.0, units), "0");
    EXPECT_EQ(LegendValueText(-180.0, degrees), "-180\u00b0");

    ColouringFixture f;
    f.colouring.SetSignal(ColourSignal::Speed);
    EXPECT_EQ(LegendRangeText(f.colouring), "fixed");
    f.colouring.SetRange(ColourRange::RunSoFar);
    EXPECT_EQ(LegendRangeText(f.colouring), "run so far");
    // The range so far is still set, but for an angle the words name the turn that it spans.
    f.colouring.SetSignal(ColourSignal::Heading);
    EXPECT_EQ(LegendRangeText(f.colouring), "one turn");
}

TEST(ColourLegend, ItsBarShowsAValueInThePersonsFillColour) {
    // Declared before the painter, so that it is there when the font is measured and outlives the
    // painting.
    const FontsForDrawing fonts;
    ColouringFixture f;
    f.colouring.SetSignal(ColourSignal::Crowding);
    f.Moved(0, 1.0, 600.0f);  // 600 of 0 to 800: level 24
    const QColor fill = *f.colouring.FillOf(0);
    EXPECT_EQ(fill, LevelColour(ColourMapKind::Sequential, 24));

    QImage image(1080, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const LegendLayout layout =
        LayOutLegend(image.size(), kLegendTopInWindow, painter.fontMetrics());
    ASSERT_FALSE(layout.area.isNull());
    EXPECT_GE(layout.area.top(), kLegendTopInWindow);
    // QRect::bottom() is the last row inside, so a gap of 8 pixels below the legend in a window
    // 800 high ends it at 791.
    EXPECT_EQ(layout.area.bottom(), 800 - 8 - 1);
    EXPECT_EQ(layout.bar.height(), 8 * kColourLevels);
    PaintColourLegend(painter, layout, f.colouring);
    painter.end();

    const double at = 600.0 / 800.0;  // of the bar's height, from its foot
    // Each level is a band 8 pixels high, counted from the foot. Three quarters of 256 is 192 rows
    // up, where the band of level 24 begins; 4 more rows reach its middle, clear of the
    // neighbouring bands.
    const int row = layout.bar.bottom() - static_cast<int>(at * layout.bar.height()) - 4;
    EXPECT_EQ(image.pixelColor(layout.bar.center().x(), row), fill);
    EXPECT_EQ(image.pixelColor(layout.bar.center().x(), layout.bar.bottom()),
              LevelColour(ColourMapKind::Sequential, 0));
    EXPECT_EQ(image.pixelColor(layout.bar.center().x(), layout.bar.top()),
              LevelColour(ColourMapKind::Sequential, 31));
}

TEST(ColourLegend, ShrinksItsBarOrClimbsToFitAndIsLeftOutWhereNothingFits) {
    const FontsForDrawing fonts;
    QImage image(10, 10, QImage::Format_RGB32);
    // The tiny image only gives the painter something to measure its font on. It is declared first
    // because a painter must be gone before the image it paints on.
    QPainter painter(&image);
    const QFontMetrics metrics = painter.fontMetrics();
    // With 600 pixels of height instead of 800 the bar drops from 8 pixels a level to 2, so it is
    // 64 high and its levels stay equally tall.
    EXPECT_EQ(LayOutLegend(QSize(1080, 600), kLegendTopInWindow, metrics).bar.height(),
              2 * kColourLevels);
    const LegendLayout climbed = LayOutLegend(QSize(400, 300), kLegendTopInWindow, metrics);
    EXPECT_GE(climbed.area.top(), 8);
    EXPECT_GT(climbed.bar.height(), 0);
    // A null area is the sign that there is no legend to paint.
    EXPECT_TRUE(LayOutLegend(QSize(400, 60), kLegendTopInWindow, metrics).area.isNull());
}

TEST(RunPicture, ColouringFillsTheCirclesKeepsTheOutlinesAndAddsTheLegend) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -300.0f, 0.0f, 0.0f, 300.0f, 0.0f);
    PlaceObstacle(table, 1, 0.0f, 200.0f);
    // With a fixed seed and the heading noise off, the two runs below can be compared exactly.
    const RandomGenerator quiet(3, RandomGenerator::HeadingNoise::Off);

    // The walker's speed after 30 steps, from the model alone.
    Scene model(table, quiet);
    LastStepSignals last;
    RunScene(model, RunSettings{30, false}, &last, {});
    // Uses 0 to 5, the fixed range of the speed, which the picture is expected to use when only
    // colourBy is given.
    const std::optional<int> level =
        ColourLevel(ColourMapKind::Sequential, last.Of(0)->speed, 0.0, 5.0);
    // Stops here if there is no level, since it is dereferenced further down.
    ASSERT_TRUE(level);

    Scene scene(table, quiet);
    RunPicture picture(scene, {.colourBy = ColourSignal::Speed});
    RunScene(scene, RunSettings{30, false}, &picture.Observer(),
             [&](std::int64_t frame, const PersonTable&) {
                 // The set-up is drawn once, when the run reports frame 0, before the later frames
                 // are drawn over it.
                 if (frame == 0) picture.DrawSetUp();
             });
    // Drawing must not change the run. It also lets the model's position tell where to look for
    // the walker in the picture.
    ASSERT_EQ(scene.table[0].PosX, model.table[0].PosX);

    const QImage image = picture.Image();
    const QPoint walker =
        ScreenPoint(MapArena(1080, 800), model.table[0].PosX, model.table[0].PosY);
    EXPECT_EQ(image.pixelColor(walker), LevelColour(ColourMapKind::Sequential, *level));
    // The centre shows the fill, and 5 pixels to the side lies the outline, which keeps its usual
    // colour.
    EXPECT_EQ(image.pixelColor(walker + QPoint(5, 0)), kSeekDestinationColour);
    const QPoint obstacle =  // scattered by the set-up
        ScreenPoint(MapArena(1080, 800), scene.table[1].PosX, scene.table[1].PosY);
    // Inside an obstacle the white background stays, though a colouring is switched on.
    EXPECT_EQ(image.pixelColor(obstacle), QColor(255, 255, 255)) << "obstacles are not coloured";
    EXPECT_EQ(image.pixelColor(obstacle + QPoint(0, 5)), kObstacleColour);
    EXPECT_EQ(image.pixelColor(15, 760), LevelColour(ColourMapKind::Sequential, 0))
        << "the legend's bar in the column";
}

}  // namespace
}  // namespace vandro
