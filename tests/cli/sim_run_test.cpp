/*
 * Checks the text a run produces: trajectory rows, the number format and the two progress bars.
 * Each test writes into a string stream and compares what arrived there, so the exact characters
 * count, carriage returns and line ends included.
 */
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

// Collects the whole CSV of one run in memory by handing every frame RunScene reports to the
// writer.
std::string Trajectory(const PersonTable& table, const RunSettings& settings,
                       RandomGenerator random) {
    std::ostringstream csv;
    TrajectoryWriter writer(csv);
    Scene scene(table, random);
    RunScene(scene, settings, nullptr, [&](std::int64_t frame, const PersonTable& state) {
        writer.WriteFrame(frame, state);
    });
    return csv.str();
}

TEST(TrajectoryWriter, WritesAHeaderAndOneRowPerActivePersonAndFrame) {
    const std::string csv =
        Trajectory(testing::TwoWalkersAndAnObstacle(), RunSettings{2, false}, RandomGenerator(1));
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // 1 + 3 * 2 = 7 lines: a run of 2 frames also reports its start as frame 0, and person 1, the
    // obstacle, gets no row.
    ASSERT_EQ(rows.size(), 1u + 3 * 2);  // header, then frames 0 to 2 of persons 0 and 2
    EXPECT_EQ(rows[0], "frame,person,x,y,heading");
    EXPECT_EQ(rows[1], "0,0,-400,0,0");
    EXPECT_EQ(rows[2], "0,2,400,20,3");
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    EXPECT_EQ(rows[3].rfind("1,0,", 0), 0u);
    EXPECT_EQ(rows[6].rfind("2,2,", 0), 0u);
}

TEST(FormatReal, ReadsBackAsTheSameFloat) {
    std::mt19937 engine(8);
    for (int k = 0; k < 100000; ++k) {
        // Random bit patterns reach tiny and huge magnitudes alike, and the fixed seed gives the
        // same patterns on every run.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(engine()));
        if (!std::isfinite(value)) continue;
        const std::string text = FormatReal(value);
        EXPECT_EQ(Bits(std::strtof(text.c_str(), nullptr)), Bits(value)) << text;
    }
    EXPECT_EQ(FormatReal(-450.0f), "-450");
    // Nine significant digits are enough to tell any two floats apart.
    EXPECT_EQ(FormatReal(0.1f), "0.100000001");
    EXPECT_EQ(FormatReal(-0.0f), "-0");
}

TEST(ProgressBar, RedrawsOnlyWhenThePercentageChanges) {
    std::ostringstream out;
    ProgressBar bar(out, 1000);
    for (int done = 0; done <= 1000; ++done) bar.Update(done);
    bar.Finish();
    const std::string text = out.str();
    // The 1001 updates pass through the percentages 0 to 100, which are 101 redraws, each with one
    // carriage return.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 101);
    EXPECT_NE(text.find("] 100% (1000/1000 frames)\n"), std::string::npos);
}

TEST(RunsProgressBar, ShowsRunsRateAndTimeLeftOnOneLine) {
    std::ostringstream out;
    RunsProgressBar bar(out, 64);
    bar.Update(0, 0.0);
    // 16 runs in 4 seconds are 4.0 runs/s, so the 48 runs left need 12 seconds; 16/64 of the 40
    // cells are 10 marks. At 0 runs there is no rate yet, and that part of the line is absent.
    bar.Update(16, 4.0);
    bar.Update(64, 16.5);
    bar.Finish();
    const std::string bar0 = "[" + std::string(40, ' ') + "] 0/64 runs";
    const std::string bar16 = "[" + std::string(10, '#') + std::string(30, ' ') + "] 16/64 runs";
    const std::string bar64 = "[" + std::string(40, '#') + "] 64/64 runs";
    EXPECT_EQ(out.str(), "\r" + bar0 + "\r" + bar16 + ", 4.0 runs/s, 0:12 left" + "\r" + bar64 +
                             ", 3.9 runs/s, 0:00 left\n");
    // Part of a second rounds up, so 0:00 is not shown while time is left.
    EXPECT_EQ(ClockText(0.2), "0:01");
    EXPECT_EQ(ClockText(75), "1:15");
    EXPECT_EQ(ClockText(3725), "1:02:05");
}

}  // namespace
}  // namespace vandro
