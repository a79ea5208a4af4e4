/*
 * Runs one small scene for 40 frames through the run command, then checks the signals CSV it
 * writes against two other sources. The rows of the last frame are held against the table the same
 * command saves, and the step values of every row against the same scene stepped directly with
 * RunScene. The second comparison works only while the scene, the frame count and the seed 3 are
 * the same in both runs.
 */
#include "cli/signals_csv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "model/parameter_file.h"
#include "model/scene.h"
#include "model/steering_loops.h"
#include "model/step_observers.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

using testing::PlaceObstacle;
using testing::PlaceWalker;
using testing::UnusedTable;

using Row = std::map<std::string, std::string>;

// A seeker, a follower that walks into the seeker's side sums, an obstacle and an Unused
// record that still holds a walker's values.
PersonTable MixedScene() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -400, 0, 0, 400, 0);
    // PlaceWalker returns a reference into the table, so the settings below change the record in
    // place.
    PersonRecord& follower = PlaceWalker(table, 1, -430, 30, 0);
    follower.SeekMode = SeekMode::SeekPerson;
    follower.SeekPerNum = 0;
    follower.SeekProx.R = 255;
    follower.SeekProx.G = 18;
    follower.SeekDir.G = 100;
    PlaceObstacle(table, 2, 0, 20);
    // Were rows written by position rather than by Activity, this record would add 40 rows and
    // break the count of 80.
    PlaceWalker(table, 3, 0, 0, 0).Activity = Activity::Unused;
    return table;
}

// Keys each line's cells by the column names of the first non-empty line, so the tests don't
// depend on column order. Cells are split at bare commas, without quoting. A file that cannot be
// opened gives no rows, which the caller's row count then catches.
std::vector<Row> ReadCsv(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> header;
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        if (header.empty()) {
            header = fields;
            continue;
        }
        // A row of the wrong length is reported but does not end the reading, so the loop below
        // stops at the shorter of the two.
        EXPECT_EQ(fields.size(), header.size()) << line;
        Row row;
        for (std::size_t c = 0; c < header.size() && c < fields.size(); ++c)
            row[header[c]] = fields[c];
        rows.push_back(row);
    }
    return rows;
}

// A column that is absent makes at() throw, so a renamed column fails the test instead of reading
// as 0.
float Float(const Row& row, const std::string& column) {
    return std::strtof(row.at(column).c_str(), nullptr);
}

TEST(SignalsCsv, TheRowsOfTheLastFrameHoldTheTableThatSaveWrites) {
    testing::TemporaryFolder folder;
    ASSERT_EQ(WriteParameterFile(folder.In("mixed.per"), MixedScene()), SaveStatus::Saved);
    constexpr int kFrames = 40;
    RunCommandOptions options;
    options.scene = folder.In("mixed.per");
    options.frames = kFrames;
    options.seed = 3;
    options.loopSignals = folder.In("signals.csv");
    options.save = folder.In("after.per");
    std::ostringstream err;
    ASSERT_EQ(RunCommand(options, err), kExitSuccess) << err.str();

    PersonTable saved{};
    ASSERT_TRUE(ReadParameterFile(folder.In("after.per"), saved).Loaded());
    const std::vector<Row> rows = ReadCsv(folder.In("signals.csv"));
    // Fatal on a mismatch, because the index of the last two rows below needs them to exist: of 80
    // rows they are 78 and 79.
    ASSERT_EQ(rows.size(), 2u * kFrames) << "persons 0 and 1 in frames 1 to N";
    EXPECT_EQ(rows.front().at("frame"), "1");
    for (int k = 0; k < 2; ++k) {
        const Row& row = rows[rows.size() - 2 + static_cast<std::size_t>(k)];
        EXPECT_EQ(row.at("frame"), std::to_string(kFrames));
        ASSERT_EQ(row.at("person"), std::to_string(k));
        const PersonRecord& p = saved[k];
        for (const SteeringLoopEntry& entry : kSteeringLoops) {
            const SteeringLoop& loop = p.*(entry.loop);
            const std::string name = entry.name;
            // Bits are compared, not values, so the text has to carry enough digits to give back
            // the exact float, and -0 does not pass for 0.
            EXPECT_EQ(testing::Bits(Float(row, name + "In")), testing::Bits(loop.In)) << name;
            EXPECT_EQ(testing::Bits(Float(row, name + "Err")), testing::Bits(loop.Err)) << name;
            EXPECT_EQ(testing::Bits(Float(row, name + "Out")), testing::Bits(loop.Out)) << name;
        }
        EXPECT_EQ(Float(row, "heading"), p.Heading);
        EXPECT_EQ(Float(row, "x"), p.PosX);
        EXPECT_EQ(Float(row, "y"), p.PosY);
        // The side sums in double: their sum rounds to the crowding input the record holds.
        const double left = std::strtod(row.at("LeftSum").c_str(), nullptr);
        const double right = std::strtod(row.at("RightSum").c_str(), nullptr);
        EXPECT_EQ(static_cast<float>(right + left), p.AvoidProx.In);
        // Without any crowding the check above would hold as 0 == 0 and prove nothing.
        EXPECT_GT(left + right, 0.0);
        EXPECT_GE(std::strtod(row.at("speed").c_str(), nullptr), 0.0);
    }

    // Every row's step values are the step's own, each in its column: the same run stepped
    // here, its values kept after every frame.
    Scene scene(MixedScene(), MakeRunGenerator(3, false));
    LastStepSignals last;
    std::map<std::pair<std::int64_t, int>, StepSignals> stepped;
    RunScene(scene, RunSettings{kFrames, false}, &last,
             [&](std::int64_t frame, const PersonTable&) {
                 // The callback also gets frame 0, the state before any step, which has no
                 // signals. The values are copied into the map because the one observer serves the
                 // whole run.
                 for (int i = 0; frame > 0 && i < 2; ++i) stepped[{frame, i}] = *last.Of(i);
             });
    int sidesApart = 0;  // rows in which a swap of the two sides would show
    for (const Row& row : rows) {
        // at() throws for a frame and person that were not stepped here, so a stray row fails the
        // test.
        const StepSignals& s =
            stepped.at({std::stoll(row.at("frame")), std::stoi(row.at("person"))});
        EXPECT_EQ(std::strtod(row.at("LeftSum").c_str(), nullptr), s.leftSum);
        EXPECT_EQ(std::strtod(row.at("RightSum").c_str(), nullptr), s.rightSum);
        EXPECT_EQ(std::strtod(row.at("speed").c_str(), nullptr), s.speed);
        sidesApart += s.leftSum != s.rightSum ? 1 : 0;
    }
    EXPECT_GT(sidesApart, 0);
}

}  // namespace
}  // namespace vandro
