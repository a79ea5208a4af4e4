// The headless run of a scene, as the runner, the sweeps and the tests step it.
#include "model/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "model/parameter_file.h"
#include "model/record_fields.h"
#include "tests/support/crowds.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

std::vector<unsigned char> Encoded(const PersonTable& table) {
    std::vector<unsigned char> bytes(kTableBytes);
    EncodeTable(table, std::span<unsigned char, kTableBytes>(bytes.data(), kTableBytes));
    return bytes;
}

// The positions of every Active person after each frame of a run.
std::vector<float> Positions(const PersonTable& table, const RunSettings& settings,
                             RandomGenerator random) {
    std::vector<float> positions;
    Scene scene(table, random);
    RunScene(scene, settings, nullptr, [&](std::int64_t, const PersonTable& state) {
        for (const PersonRecord& p : state) {
            if (p.Activity != Activity::Active) continue;
            positions.push_back(p.PosX);
            positions.push_back(p.PosY);
        }
    });
    return positions;
}

TEST(RunScene, StepsTheFramesAskedForAndShowsFrameZeroFirst) {
    for (std::int64_t frames : {0, 1, 7}) {
        Scene scene(testing::TwoWalkersAndAnObstacle(), RandomGenerator(3));
        std::vector<std::int64_t> seen;
        RunScene(scene, RunSettings{frames, false}, nullptr,
                 [&](std::int64_t frame, const PersonTable&) { seen.push_back(frame); });
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(frames + 1));
        for (std::int64_t f = 0; f <= frames; ++f) EXPECT_EQ(seen[static_cast<std::size_t>(f)], f);
        EXPECT_EQ(scene.usedCount, 3);
    }
}

TEST(RunScene, SetsTheSceneUpUnlessResumed) {
    PersonTable stored = testing::TwoWalkersAndAnObstacle();
    stored[0].PosX = 123.0f;  // a walker saved mid-run
    stored[0].Heading = 1.0f;

    Scene fresh(stored, RandomGenerator(5));
    RunScene(fresh, RunSettings{0, false}, nullptr, {});
    EXPECT_EQ(fresh.table[0].PosX, -400.0f);
    EXPECT_EQ(fresh.table[0].Heading, 0.0f);
    // The obstacle, placed at (0, 0), was scattered and stands at its new place.
    EXPECT_FALSE(fresh.table[5].InitX == 0.0f && fresh.table[5].InitY == 0.0f);
    EXPECT_EQ(fresh.table[5].PosX, fresh.table[5].InitX);
    EXPECT_EQ(fresh.table[5].PosY, fresh.table[5].InitY);

    Scene resumed(stored, RandomGenerator(5));
    RunScene(resumed, RunSettings{0, true}, nullptr, {});
    EXPECT_EQ(Encoded(resumed.table), Encoded(stored));
}

TEST(RunScene, TheSameSeedGivesTheSameRun) {
    const RunSettings settings{120, false};
    const std::vector<float> first =
        Positions(testing::TwoWalkersAndAnObstacle(), settings, MakeRunGenerator(42, false));
    EXPECT_EQ(Positions(testing::TwoWalkersAndAnObstacle(), settings, MakeRunGenerator(42, false)),
              first);
    EXPECT_NE(Positions(testing::TwoWalkersAndAnObstacle(), settings, MakeRunGenerator(43, false)),
              first);
}

TEST(RunScene, WithoutNoiseTheDefaultWalkerComesToRestTwoUnitsFromItsDestination) {
    Scene scene(MakeRunGenerator(std::nullopt, true));  // clock seed: no effect
    DefaultScene(scene.table);
    RunScene(scene, RunSettings{1500, false}, nullptr, {});
    const PersonRecord& p = scene.table[0];
    EXPECT_NEAR(std::hypot(p.PosX - 450.0, p.PosY + 350.0), 2.0, 0.05);

    const float restX = p.PosX, restY = p.PosY;
    RunScene(scene, RunSettings{50, true}, nullptr, {});
    EXPECT_NEAR(scene.table[0].PosX, restX, 1e-3);
    EXPECT_NEAR(scene.table[0].PosY, restY, 1e-3);
}

// Tables of random bytes, with the small integers drawn so that persons really take part:
// any reals (NaN, infinities, huge values), any modes and any sought persons. Most records
// are Unused, which keeps the test quick; a crowded table makes every record Active.
PersonTable FuzzTable(std::mt19937& engine, bool crowded) {
    PersonTable table{};
    const auto word = [&] { return static_cast<std::int16_t>(engine()); };
    for (PersonRecord& p : table) {
        for (const RecordField& f : RecordFields()) {
            if (f.kind == FieldKind::Real) SetRealBits(p, f, static_cast<std::uint32_t>(engine()));
        }
        const unsigned pick = crowded ? 13 : engine() % 16;
        const std::int16_t odd = engine() % 2 ? std::int16_t{Activity::Inactive} : word();
        p.Activity = pick < 13 ? std::int16_t{Activity::Unused}
                               : (pick < 15 ? std::int16_t{Activity::Active} : odd);
        p.SeekMode = engine() % 4 ? static_cast<std::int16_t>(engine() % 3) : word();
        p.SeekPerNum =
            engine() % 4 ? static_cast<std::int16_t>(static_cast<int>(engine() % 260) - 2) : word();
    }
    return table;
}

// Whatever the table holds, a run ends, Unused records are never touched and obstacles stand
// where the set-up put them.
TEST(RunScene, RunsAnyTableToTheEndAndMovesOnlyActivePersons) {
    std::mt19937 engine(2024);
    for (int t = 0; t < 200; ++t) {
        Scene scene(FuzzTable(engine, t == 0), RandomGenerator(static_cast<std::uint64_t>(t)));
        const bool resume = t % 2 == 0;
        PersonTable setUp{};
        RunScene(scene, RunSettings{20, resume}, nullptr,
                 [&](std::int64_t frame, const PersonTable& state) {
                     if (frame == 0) setUp = state;
                 });
        for (int i = 0; i < kFilePersonCount; ++i) {
            const PersonRecord& after = scene.table[i];
            const PersonRecord& before = setUp[i];
            if (before.Activity == Activity::Active) continue;
            EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0)
                << "table " << t << " person " << i;
        }
    }
}

// A copy of a scene gets a step workspace of its own: a scene and its copy stepped at once on
// two threads each run as they would alone.
TEST(StepScene, ASceneAndItsCopyStepOnTwoThreadsAsEachWouldAlone) {
    for (const UpdateOrder update : {UpdateOrder::Sequential, UpdateOrder::Simultaneous}) {
        Scene original(testing::ScatteredCrowd(600, 500.0, 3), RandomGenerator(8));
        original.options.update = update;
        RecountUsed(original);
        StepScene(original, nullptr);  // the workspace now holds a listing
        Scene copy = original;
        Scene alone = original;
        for (int frame = 0; frame < 10; ++frame) StepScene(alone, nullptr);
        std::thread other([&] {
            for (int frame = 0; frame < 10; ++frame) StepScene(copy, nullptr);
        });
        for (int frame = 0; frame < 10; ++frame) StepScene(original, nullptr);
        other.join();
        EXPECT_TRUE(testing::SameBytes(original.table, alone.table));
        EXPECT_TRUE(testing::SameBytes(copy.table, alone.table));
    }
}

}  // namespace
}  // namespace vandro
