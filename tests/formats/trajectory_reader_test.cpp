// Trajectories read back for the measures: what the run's writers wrote, frame by frame in
// metres, and a clear refusal of files of another kind or shape.
#include "formats/trajectory_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "formats/npy_writer.h"
#include "formats/run_records.h"
#include "formats/sqlite_database.h"
#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

// Two walkers; the frames move them along x by a unit a frame.
PersonTable TwoWalkers() {
    PersonTable table{};
    // Every record is set to Unused first, so that just 3 and 7, the persons named in the run
    // description, take part.
    for (PersonRecord& p : table) p.Activity = Activity::Unused;
    table[3].Activity = Activity::Active;
    table[3].PosX = 100;
    table[7].Activity = Activity::Active;
    table[7].PosY = -50;
    return table;
}

// Plays a run of the given length through the writer under test. Frame 0 and the last frame both
// count, so 4 frames with every second one kept give 0, 2 and 4.
void WriteRun(RecordFormat format, const std::string& path, const RunDescription& run) {
    OutputFile out(path, OutputFile::OtherTargets::WriteInPlace, SystemSyncs(),
                   TemporaryFor(format));
    std::unique_ptr<RunRecordWriter> writer = MakeTrajectoryWriter(format, out, run);
    PersonTable table = TwoWalkers();
    const LastStepSignals none;
    for (std::int64_t frame = 0; frame <= run.frames; ++frame) {
        if (frame % run.every == 0) writer->Frame(frame, table, none);
        // The walkers move on skipped frames too, so person 3 is written at x 100, 102 and 104.
        table[3].PosX += 1;
        table[7].PosX += 1;
    }
    writer->Finish();
    out.Commit();
}

TEST(TrajectoryReader, ReadsBackWhatTheRunWroteInMetres) {
    testing::TemporaryFolder folder;
    RunDescription run;
    // Half a metre a unit and a quarter of a second a frame; the expected values below derive from
    // these two.
    run.units = {0.5, 0.25};
    run.frames = 4;
    run.every = 2;
    run.persons = {3, 7};
    // A right triangle with legs of 10 units: 50 square units, or 12.5 square metres at 0.25
    // square metres each.
    run.geometry.areas = {MeasurementArea{{{0, 0}, {10, 0}, {10, 10}}}};
    run.geometry.lines = {MeasurementLine{{1, 2}, {3, 4}}};
    struct Case {
        RecordFormat format;
        const char* name;
        double secondsPerFrame;  // of the file's frame numbers
        std::int64_t frameStep;  // between the frames kept, as the file numbers them
    };
    // Both files cover the same second. SQLite numbers the kept frames 0, 1, 2 at 0.5 s apiece,
    // while the array keeps the run's own numbers 0, 2, 4 at 0.25 s.
    for (const Case c : {Case{RecordFormat::Sqlite, "run.sqlite", 0.5, 1},
                         Case{RecordFormat::Npy, "run.npy", 0.25, 2}}) {
        SCOPED_TRACE(c.name);
        WriteRun(c.format, folder.In(c.name), run);
        const auto reader = OpenTrajectory(folder.In(c.name), run.units);
        EXPECT_DOUBLE_EQ(reader->Facts().secondsPerFrame, c.secondsPerFrame);
        EXPECT_DOUBLE_EQ(reader->Facts().metresPerUnit, 0.5);
        // Starts at a number no frame has, so the check of frame 0 passes only if the reader sets
        // it.
        std::int64_t frame = -1;
        std::vector<PersonPlace> persons;
        for (std::int64_t k = 0; k < 3; ++k) {
            ASSERT_TRUE(reader->NextFrame(frame, persons));
            EXPECT_EQ(frame, k * c.frameStep);
            ASSERT_EQ(persons.size(), 2u);
            EXPECT_EQ(persons[0].person, 3);
            // Gives 50, 51 and 52 metres for the three kept frames.
            EXPECT_DOUBLE_EQ(persons[0].x, 0.5 * (100.0 + 2.0 * static_cast<double>(k)));
            // Person 7 moves only along x, so y stays at -50 units, which is -25 metres.
            EXPECT_DOUBLE_EQ(persons[1].y, -25.0);
        }
        EXPECT_FALSE(reader->NextFrame(frame, persons));
    }
    // The SQLite file keeps the walkable area and the measurement geometry, in metres.
    const auto reader = OpenTrajectory(folder.In("run.sqlite"), run.units);
    // Must hold before the dereference below.
    ASSERT_TRUE(reader->Facts().walkable);
    EXPECT_DOUBLE_EQ(AreaOf(*reader->Facts().walkable), 500.0 * 400.0);
    ASSERT_EQ(reader->Facts().geometry.areas.size(), 1u);
    EXPECT_DOUBLE_EQ(AreaOf(reader->Facts().geometry.areas[0]), 12.5);
    ASSERT_EQ(reader->Facts().geometry.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(reader->Facts().geometry.lines[0].to.y(), 2.0);
}

// Writes an array file with any fields, so that the refusal test can make well-formed files of the
// wrong shape. Each row needs a value for every field, in field order.
void WriteNpy(const std::string& path, const std::vector<NpyField>& fields,
              const std::vector<std::vector<double>>& rows) {
    OutputFile out(path);
    NpyWriter npy(out, fields, rows.size());
    for (const auto& values : rows) {
        std::vector<unsigned char> bytes;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // Each value is cast to its field's width, as the row's bytes must match the header. A
            // type outside these four would add no bytes and leave the row short.
            if (fields[k].type == "<i8")
                AppendLittleEndian(bytes, static_cast<std::int64_t>(values[k]));
            if (fields[k].type == "<i4")
                AppendLittleEndian(bytes, static_cast<std::int32_t>(values[k]));
            if (fields[k].type == "<f4") AppendLittleEndian(bytes, static_cast<float>(values[k]));
            if (fields[k].type == "<f8") AppendLittleEndian(bytes, values[k]);
        }
        npy.WriteRows(bytes);
    }
    npy.Finish();
    out.Commit();
}

TEST(TrajectoryReader, RefusesFilesOfAnotherKindOrShape) {
    testing::TemporaryFolder folder;
    const std::vector<NpyField> good = {
        {"frame", "<i8"}, {"person", "<i4"}, {"x", "<f4"}, {"y", "<f4"}};
    WriteNpy(folder.In("no-x.npy"), {{"frame", "<i8"}, {"person", "<i4"}, {"y", "<f4"}},
             {{0, 0, 1}});
    WriteNpy(folder.In("double-x.npy"),
             {{"frame", "<i8"}, {"person", "<i4"}, {"x", "<f8"}, {"y", "<f4"}}, {{0, 0, 1, 1}});
    // Both rows are sound by themselves; only the step from frame 2 back to 1 is wrong, so the
    // fault shows while reading frames.
    WriteNpy(folder.In("backwards.npy"), good, {{2, 0, 1, 1}, {1, 0, 1, 1}});
    WriteNpy(folder.In("cut.npy"), good, {{0, 0, 1, 1}, {0, 1, 2, 2}});
    // A row takes 8 + 4 + 4 + 4 = 20 bytes, so the two rows shrink from 40 to 37 bytes.
    std::filesystem::resize_file(folder.In("cut.npy"),
                                 std::filesystem::file_size(folder.In("cut.npy")) - 3);
    {
        std::string header = NpyHeader(good, 3);
        // The new shape is one character longer and no rows follow the header, yet the expected
        // reason names the shape: the reader must judge that before the file's size.
        header.replace(header.find("(3,)"), 4, "(3,2)");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file.
        std::ofstream(folder.In("square.npy"), std::ios::binary) << header;
        std::ofstream(folder.In("text.npy")) << "frame,person,x,y\n";
        // The block ends the life of both databases before the reader opens their files.
        SqliteDatabase db(folder.In("empty.sqlite"), SqliteDatabase::Mode::Create);
        db.Execute("CREATE TABLE metadata(key TEXT, value TEXT)");
        // Has the table that empty.sqlite lacks, so reading gets past that check and stops at the
        // metadata without rows.
        SqliteDatabase noRate(folder.In("no-rate.sqlite"), SqliteDatabase::Mode::Create);
        noRate.Execute(
            "CREATE TABLE metadata(key TEXT, value TEXT); "
            "CREATE TABLE trajectory_data(frame, id, pos_x, pos_y)");
    }
    std::ofstream(folder.In("text.sqlite")) << "frame,person,x,y\n";
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.npy", "no such file"},
        {"text.npy", "not a trajectory array: no NumPy header"},
        {"no-x.npy", "not a trajectory array: no field x"},
        {"double-x.npy", "not a trajectory array: field x is <f8, not <f4"},
        {"square.npy", "not a trajectory array: of shape (3,2), not one row a person and frame"},
        {"cut.npy", "cut short or padded: the header gives 2 rows of 20 bytes"},
        {"backwards.npy", "its frames are not in order"},
        {"empty.sqlite", "not a trajectory file: no table trajectory_data"},
        {"no-rate.sqlite", "not a trajectory file: its metadata give no frame rate"},
        {"text.sqlite", "not a trajectory file (file is not a database)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Opening and reading share one try, because a refusal may come at either point, and
            // the loop reads to the end to bring out the later ones.
            const auto reader = OpenTrajectory(folder.In(c.name), SceneUnits{});
            std::int64_t frame = 0;
            std::vector<PersonPlace> persons;
            while (reader->NextFrame(frame, persons)) {
            }
            ADD_FAILURE() << "read without a complaint";
        } catch (const TrajectoryFileError& e) {
            // The whole message is compared, so a change of wording in the reader must be made in
            // the table above as well. An exception of another type is not caught here and fails
            // the test.
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

}  // namespace
}  // namespace vandro
