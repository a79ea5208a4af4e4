#include "cli/sim_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/progress_bar.h"
#include "model/parameter_file.h"
#include "model/record_fields.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::Bits;
using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

std::vector<unsigned char> Encoded(const PersonTable& table) {
    std::vector<unsigned char> bytes(kTableBytes);
    EncodeTable(table, std::span<unsigned char, kTableBytes>(bytes.data(), kTableBytes));
    return bytes;
}

PersonTable DefaultTable() {
    PersonTable table{};
    DefaultScene(table);
    return table;
}

// Two walkers and an obstacle, enough for the noise, the scatter and the avoidance to matter.
PersonTable SmallScene() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -400.0f, 0.0f, 0.0f, 400.0f, 0.0f);
    PlaceWalker(table, 2, 400.0f, 20.0f, 3.0f, -400.0f, 0.0f);
    PlaceObstacle(table, 5, 0.0f, 0.0f);
    return table;
}

std::string Trajectory(PersonTable table, const RunSettings& settings, RandomGenerator random) {
    std::ostringstream csv;
    TrajectoryWriter writer(csv);
    RunScene(table, settings, random, nullptr,
             [&](int frame, const PersonTable& state) { writer.WriteFrame(frame, state); });
    return csv.str();
}

TEST(RunScene, StepsTheFramesAskedForAndShowsFrameZeroFirst) {
    for (int frames : {0, 1, 7}) {
        PersonTable table = SmallScene();
        RandomGenerator random(3);
        std::vector<int> seen;
        RunScene(table, RunSettings{frames, false}, random, nullptr,
                 [&](int frame, const PersonTable&) { seen.push_back(frame); });
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(frames + 1));
        for (int f = 0; f <= frames; ++f) EXPECT_EQ(seen[static_cast<std::size_t>(f)], f);
    }
}

TEST(RunScene, SetsTheSceneUpUnlessResumed) {
    PersonTable stored = SmallScene();
    stored[0].PosX = 123.0f;  // a walker saved mid-run
    stored[0].Heading = 1.0f;

    PersonTable fresh = stored;
    RandomGenerator random(5);
    RunScene(fresh, RunSettings{0, false}, random, nullptr, {});
    EXPECT_EQ(fresh[0].PosX, -400.0f);
    EXPECT_EQ(fresh[0].Heading, 0.0f);
    // The obstacle, placed at (0, 0), was scattered and stands at its new place.
    EXPECT_FALSE(fresh[5].InitX == 0.0f && fresh[5].InitY == 0.0f);
    EXPECT_EQ(fresh[5].PosX, fresh[5].InitX);
    EXPECT_EQ(fresh[5].PosY, fresh[5].InitY);

    PersonTable resumed = stored;
    RunScene(resumed, RunSettings{0, true}, random, nullptr, {});
    EXPECT_EQ(Encoded(resumed), Encoded(stored));
}

TEST(RunScene, TheSameSeedGivesTheSameRun) {
    const RunSettings settings{120, false};
    const std::string first = Trajectory(SmallScene(), settings, MakeRunGenerator(42, false));
    EXPECT_EQ(Trajectory(SmallScene(), settings, MakeRunGenerator(42, false)), first);
    EXPECT_NE(Trajectory(SmallScene(), settings, MakeRunGenerator(43, false)), first);
}

TEST(RunScene, WithoutNoiseTheDefaultWalkerComesToRestTwoUnitsFromItsDestination) {
    PersonTable table = DefaultTable();
    RandomGenerator random = MakeRunGenerator(std::nullopt, true);  // clock seed: no effect
    RunScene(table, RunSettings{1500, false}, random, nullptr, {});
    const PersonRecord& p = table[0];
    EXPECT_NEAR(std::hypot(p.PosX - 450.0, p.PosY + 350.0), 2.0, 0.05);

    const float restX = p.PosX, restY = p.PosY;
    RunScene(table, RunSettings{50, true}, random, nullptr, {});
    EXPECT_NEAR(table[0].PosX, restX, 1e-3);
    EXPECT_NEAR(table[0].PosY, restY, 1e-3);
}

TEST(TrajectoryWriter, WritesAHeaderAndOneRowPerActivePersonAndFrame) {
    const std::string csv = Trajectory(SmallScene(), RunSettings{2, false}, RandomGenerator(1));
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 1u + 3 * 2);  // header, then frames 0 to 2 of persons 0 and 2
    EXPECT_EQ(rows[0], "frame,person,x,y,heading");
    EXPECT_EQ(rows[1], "0,0,-400,0,0");
    EXPECT_EQ(rows[2], "0,2,400,20,3");
    EXPECT_EQ(rows[3].rfind("1,0,", 0), 0u);
    EXPECT_EQ(rows[6].rfind("2,2,", 0), 0u);
}

TEST(FormatReal, ReadsBackAsTheSameFloat) {
    std::mt19937 engine(8);
    for (int k = 0; k < 100000; ++k) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(engine()));
        if (!std::isfinite(value)) continue;
        const std::string text = FormatReal(value);
        EXPECT_EQ(Bits(std::strtof(text.c_str(), nullptr)), Bits(value)) << text;
    }
    EXPECT_EQ(FormatReal(-450.0f), "-450");
    EXPECT_EQ(FormatReal(0.1f), "0.100000001");
    EXPECT_EQ(FormatReal(-0.0f), "-0");
}

// Tables of random bytes, with the small integers drawn so that persons really take part:
// any reals (NaN, infinities, huge values), any modes and any sought persons. Most records
// are Unused, which keeps the test quick; a crowded table makes every record Active.
PersonTable FuzzTable(std::mt19937& engine, bool crowded) {
    PersonTable table{};
    const auto word = [&] { return static_cast<std::int16_t>(engine()); };
    for (PersonRecord& p : table.persons) {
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

TEST(RunScene, RunsAnyTableToTheEnd) {
    std::mt19937 engine(2024);
    std::ostringstream sink;
    for (int t = 0; t < 200; ++t) {
        PersonTable table = FuzzTable(engine, t == 0);
        TrajectoryWriter writer(sink);
        RandomGenerator random(static_cast<std::uint64_t>(t));
        RunScene(table, RunSettings{20, t % 2 == 0}, random, nullptr,
                 [&](int frame, const PersonTable& state) { writer.WriteFrame(frame, state); });
        sink.str({});
    }
    SUCCEED();
}

TEST(ProgressBar, RedrawsOnlyWhenThePercentageChanges) {
    std::ostringstream out;
    ProgressBar bar(out, 1000);
    for (int done = 0; done <= 1000; ++done) bar.Update(done);
    bar.Finish();
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 101);
    EXPECT_NE(text.find("] 100% (1000/1000 frames)\n"), std::string::npos);
}

}  // namespace
}  // namespace vandro
