/*
 * Draws short runs with RunPicture, which needs no window, and looks at single pixels or counts
 * colours in the result. ModelRun steps the same scene without drawing and so tells where the
 * figures have to be; Render steps it with the picture as observer. The two agree only when they
 * get the same table, an equal generator and the same resume setting. The set-up has to be drawn
 * at frame 0, after RunScene has prepared the scene.
 */
#include "view/run_picture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

#include "model/scene.h"
#include "tests/support/table_builders.h"
#include "view/arena_view.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// Each call gives a fresh generator with the same seed, so separate runs of one table walk the
// same path.
RandomGenerator Quiet() { return RandomGenerator(11, RandomGenerator::HeadingNoise::Off); }

PersonTable WalkerAndObstacle() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -450.0f, 100.0f, 0.0f);
    PlaceObstacle(table, 1, 0.0f, 0.0f);
    return table;
}

// The same run without any drawing: the table after `frames` steps.
PersonTable ModelRun(const PersonTable& table, RandomGenerator random, int frames, bool resume) {
    Scene scene(table, random);
    RunScene(scene, RunSettings{frames, resume}, nullptr, {});
    return scene.table;
}

// The picture of a run of `frames` steps, stepped as the runner steps it.
QImage Render(const PersonTable& table, RandomGenerator random, int frames,
              const RunPictureOptions& options = {}, bool resume = false) {
    Scene scene(table, random);
    RunPicture picture(scene, options);
    // The callback also comes for frame 0, before the first step and even in a run of 0 frames, so
    // the set-up is drawn ahead of what the steps add.
    RunScene(scene, RunSettings{frames, resume}, &picture.Observer(),
             [&](std::int64_t frame, const PersonTable&) {
                 if (frame == 0) picture.DrawSetUp();
             });
    return picture.Image();
}

// Only exact matches count; a pixel blended at the edge of a figure is left out.
int CountColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
    }
    return count;
}

TEST(RunPicture, NeedsNoApplicationObject) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const QImage image = Render(WalkerAndObstacle(), Quiet(), 2);
    EXPECT_EQ(image.size(), QSize(1080, 800));
}

TEST(RunPicture, DrawsTheLastFrameWhereTheModelRunEnds) {
    const PersonTable table = WalkerAndObstacle();
    const PersonTable end = ModelRun(table, Quiet(), 40, false);
    const QImage image = Render(table, Quiet(), 40);

    const ArenaMapping mapping = MapArena(1080, 800);
    const QPoint walker = ScreenPoint(mapping, end[0].PosX, end[0].PosY);
    // A walker shows red around a white middle, so its colour is looked for 5 pixels from the
    // centre.
    EXPECT_EQ(image.pixelColor(walker + QPoint(5, 0)), kRed);
    EXPECT_EQ(image.pixelColor(walker), kWhite);
    const QPoint obstacle = ScreenPoint(mapping, end[1].PosX, end[1].PosY);
    EXPECT_EQ(image.pixelColor(obstacle + QPoint(0, 5)), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(QPoint(40, 400)), kWindowGrey);
}

TEST(RunPicture, ZeroFramesShowsTheSetUpSceneWithoutItsActivePersons) {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, 0.0f, 0.0f, 0.0f);
    const QImage image = Render(table, Quiet(), 0, {.size = QSize(500, 300)});
    ASSERT_EQ(image.size(), QSize(500, 300));
    // Of the 500 columns, 80 lie outside the white arena, which leaves 420. A walker drawn at (0,
    // 0) would cover white pixels and bring the count below 126000.
    EXPECT_EQ(CountColour(image, kWhite), 420 * 300);
}

TEST(RunPicture, TrailsMarkThePathWalked) {
    const PersonTable table = WalkerAndObstacle();
    const int plain = CountColour(Render(table, Quiet(), 60), kRed);
    const int trailed = CountColour(Render(table, Quiet(), 60, {.trailsOn = true}), kRed);
    // More than one additional red pixel for each of the 60 steps.
    EXPECT_GT(trailed, plain + 60);
}

TEST(RunPicture, ResumeStartsFromTheTableAsStored) {
    PersonTable table = WalkerAndObstacle();
    table[0].PosX = 200.0f;  // stored mid-run, far from its start
    table[0].PosY = -200.0f;
    table[1].PosX = table[1].InitX = 250.0f;
    // The walker's start is still at x = -450; a run that set the scene up first would put it 650
    // units to the left of where it is stored.
    const PersonTable end = ModelRun(table, Quiet(), 3, true);
    const QImage image = Render(table, Quiet(), 3, {}, true);

    const ArenaMapping mapping = MapArena(1080, 800);
    EXPECT_EQ(image.pixelColor(ScreenPoint(mapping, end[0].PosX, end[0].PosY) + QPoint(5, 0)),
              kRed);
    EXPECT_EQ(image.pixelColor(ScreenPoint(mapping, 250, 0) + QPoint(5, 0)), QColor(0, 0, 0))
        << "the obstacle stays where the table has it";
}

TEST(RunPicture, EncodesThePictureAsAPng) {
    Scene scene(WalkerAndObstacle(), Quiet());
    RunPicture picture(scene, {.size = QSize(640, 480), .trailsOn = true});
    // A run of zero steps still sets the scene up, which has to happen before DrawSetUp.
    RunScene(scene, RunSettings{0, false}, nullptr, {});
    picture.DrawSetUp();
    const QByteArray png = picture.EncodePng();

    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_EQ(decoded.size(), QSize(640, 480));
    // QImage counts pictures of different formats as unequal, so both are brought to one format.
    // PNG is lossless, so the pixels must then agree exactly.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32),
              picture.Image().convertToFormat(QImage::Format_RGB32));
}

// A scene larger than a parameter file's is drawn whole, as the window first shows it; a
// parameter file's keeps the start view wherever its persons stand.
TEST(RunPicture, ALargeSceneIsDrawnWholeAndASmallOneInTheStartView) {
    for (const int count : {kFilePersonCount, 3000}) {
        SCOPED_TRACE(count);
        PersonTable table(count);
        for (int i = 0; i < count; ++i) ClearRecord(table, i);
        PlaceWalker(table, 0, -1800.0f, 900.0f, 0.0f, 1700.0f, -1200.0f);
        PlaceWalker(table, count - 1, 1500.0f, 1100.0f, 0.0f, 1600.0f, 1200.0f);
        Scene scene(table, Quiet());
        RunPicture picture(scene, RunPictureOptions{});
        // One step is needed, as active persons are not drawn at the set-up.
        RunScene(scene, RunSettings{1, false}, &picture.Observer(),
                 [&](std::int64_t frame, const PersonTable&) {
                     if (frame == 0) picture.DrawSetUp();
                 });
        const QImage image = picture.Image();
        const bool whole = count > kFilePersonCount;
        // The walkers and their rings, all off the world's rectangle.
        const int red = CountColour(image, kRed);
        if (whole) {
            EXPECT_GT(red, 60);
        } else {
            EXPECT_EQ(red, 0);
        }
    }
}

}  // namespace
}  // namespace vandro
