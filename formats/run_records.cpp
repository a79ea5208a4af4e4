/*
 * Records a run's trajectory or signals as .npy, SQLite or PedPy text. The format comes from the
 * file name's ending, and the Make functions return the matching writer, or null where the format
 * is CSV. A writer opens its output in its constructor, takes Frame calls in rising order of
 * frames and needs one Finish at the end. Persons that are not Active get no rows. The SQLite
 * writer catches its SqliteError exceptions, reports them through the OutputFile and ignores later
 * calls.
 */
#include "formats/run_records.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <ostream>

#include "base/fnv_hash.h"
#include "base/number_text.h"
#include "formats/npy_writer.h"
#include "formats/sqlite_database.h"
#include "measure/frame_measures.h"
#include "measure/metre_geometry.h"
#include "model/steering_loops.h"

namespace vandro {
namespace {

bool EndsWith(const std::string& name, std::string_view end) {
    if (name.size() < end.size()) return false;
    for (std::size_t k = 0; k < end.size(); ++k) {
        const char c = name[name.size() - end.size() + k];
        // Only the name is lowered, so `end` has to be given in lower case: "RUN.NPY" matches
        // ".npy".
        if (std::tolower(static_cast<unsigned char>(c)) != end[k]) return false;
    }
    return true;
}

bool IsSqliteName(const std::string& name) {
    // ".sqlite3" needs its own test, as a name with that ending does not end in ".sqlite".
    return EndsWith(name, ".sqlite") || EndsWith(name, ".sqlite3") || EndsWith(name, ".db");
}

// Order and types have to match the values appended in NpyTrajectoryWriter::Frame, which takes its
// sizes from the C++ types and not from these codes. A row is 8 + 4 * 4 = 24 bytes.
std::vector<NpyField> TrajectoryFields() {
    return {{"frame", "<i8"}, {"person", "<i4"}, {"x", "<f4"}, {"y", "<f4"}, {"heading", "<f4"}};
}

// The columns of the signals CSV, with their NumPy types.
std::vector<NpyField> SignalFields() {
    // NpySignalsWriter::Frame walks the same tables in the same order; a column added to one has
    // to be added to the other, or the later values shift under wrong names.
    std::vector<NpyField> fields = {{"frame", "<i8"}, {"person", "<i4"}};
    for (const SteeringLoopEntry& loop : kSteeringLoops) {
        for (const LoopSignalPart& part : kLoopSignalParts) {
            fields.push_back({std::string(loop.name) + part.suffix, "<f4"});
        }
    }
    for (const StepValueColumn& column : kStepValueColumns) fields.push_back({column.name, "<f8"});
    for (const RecordValueColumn& column : kPlaceColumns) fields.push_back({column.name, "<f4"});
    return fields;
}

// The values of a step the record does not keep, or NaN for a person not stepped.
StepSignals StepValuesOf(const LastStepSignals& stepped, int person) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return stepped.Of(person).value_or(StepSignals{nan, nan, nan, nan});
}

// An .npy of a row a person and kept frame. Its header announces a row for each of
// `framesWithRows` kept frames and each person Active at the start; the count of rows written is
// put in at the end, where the file may be seeked in, for persons that come and go.
class NpyRunWriter : public RunRecordWriter {
  public:
    void Finish() override { npy_.Finish(); }

  protected:
    // With 11 kept frames and 20 persons the header announces 220 rows. A run in which persons
    // join or leave gives another count, which Finish can correct only in a file that may be
    // seeked in.
    NpyRunWriter(OutputFile& out, const RunDescription& run, std::vector<NpyField> fields,
                 std::int64_t framesWithRows)
        : npy_(out, std::move(fields),
               static_cast<std::uint64_t>(framesWithRows) * run.persons.size()) {}

    NpyWriter npy_;
    // Holds the rows of one frame; kept as a member so that its storage is reused from frame to
    // frame.
    std::vector<unsigned char> row_;
};

class NpyTrajectoryWriter : public NpyRunWriter {
  public:
    NpyTrajectoryWriter(OutputFile& out, const RunDescription& run)
        : NpyRunWriter(out, run, TrajectoryFields(), KeptFrames(run.frames, run.every)) {}

    // Gathers the frame's rows and writes them in one call. Places go out as stored, NaN included,
    // unlike in the text and SQLite writers, which leave such rows out.
    void Frame(std::int64_t frame, const PersonTable& table, const LastStepSignals&) override {
        row_.clear();
        for (int i = 0; i < table.Count(); ++i) {
            const PersonRecord& p = table[i];
            if (p.Activity != Activity::Active) continue;
            AppendLittleEndian(row_, frame);
            AppendLittleEndian(row_, static_cast<std::int32_t>(i));
            AppendLittleEndian(row_, p.PosX);
            AppendLittleEndian(row_, p.PosY);
            AppendLittleEndian(row_, p.Heading);
        }
        npy_.WriteRows(row_);
    }
};

// Frame 0, the set-up, has no step and no rows.
class NpySignalsWriter : public NpyRunWriter {
  public:
    // One kept frame fewer than the trajectory, because frame 0 gives no rows: 100 frames with
    // every tenth kept announce 10 frames of rows, not 11.
    NpySignalsWriter(OutputFile& out, const RunDescription& run)
        : NpyRunWriter(out, run, SignalFields(), KeptFrames(run.frames, run.every) - 1) {}

    void Frame(std::int64_t frame, const PersonTable& table,
               const LastStepSignals& stepped) override {
        if (frame == 0) return;  // the set-up has no step
        row_.clear();
        for (int i = 0; i < table.Count(); ++i) {
            const PersonRecord& p = table[i];
            const std::optional<StepSignals> values = stepped.Of(i);
            // The rows of the signals CSV: every Active person the frame's step moved.
            if (p.Activity != Activity::Active || !values) continue;
            AppendLittleEndian(row_, frame);
            AppendLittleEndian(row_, static_cast<std::int32_t>(i));
            for (const SteeringLoopEntry& entry : kSteeringLoops) {
                for (const LoopSignalPart& part : kLoopSignalParts) {
                    // Two member pointers in a row: the first picks the loop inside the record,
                    // the second the signal inside that loop.
                    AppendLittleEndian(row_, (p.*(entry.loop)).*(part.value));
                }
            }
            for (const StepValueColumn& column : kStepValueColumns) {
                AppendLittleEndian(row_, (*values).*(column.value));
            }
            for (const RecordValueColumn& column : kPlaceColumns) {
                AppendLittleEndian(row_, p.*(column.value));
            }
        }
        npy_.WriteRows(row_);
    }
};

// An SQLite error's errno, so that a full disk reads as one.
int ErrnoOf(sqlite3* db) { return db && sqlite3_errcode(db) == SQLITE_FULL ? ENOSPC : EIO; }

std::string LineWkt(const Segment& line) {
    return "LINESTRING (" + ShortestText(line.from.x()) + ' ' + ShortestText(line.from.y()) + ", " +
           ShortestText(line.to.x()) + ' ' + ShortestText(line.to.y()) + ')';
}

// The signal columns of Vandro's own table: the heading, the speed, each loop's input, error
// and output, and the side sums.
std::string SignalColumnsSql() {
    // WriteSignals binds its values by position, so this order, after frame and id, has to stay
    // the order of its Bind calls.
    std::string columns = "heading_rad REAL, speed_m_per_s REAL";
    for (const SteeringLoopEntry& loop : kSteeringLoops) {
        for (const LoopSignalPart& part : kLoopSignalParts) {
            columns += ", " + std::string(loop.name) + part.suffix + " REAL";
        }
    }
    return columns + ", LeftSum REAL, RightSum REAL";
}

// JuPedSim's trajectory file, schema version 3, with Vandro's own tables beside its four.
class SqliteRunWriter : public RunRecordWriter {
  public:
    // Tables come first, since a statement can only be prepared against tables that exist. The
    // transaction opened here stays open for the first batch of frames. If a step throws, Fail
    // empties db_, and Frame and Finish then do nothing.
    SqliteRunWriter(OutputFile& out, const RunDescription& run, bool signals)
        : out_(out), run_(run), signals_(signals) {
        try {
            // SQLite opens the file by its path, so the output needs a temporary with a name;
            // TemporaryFor asks for one for this format.
            db_.emplace(out.TemporaryPath(), SqliteDatabase::Mode::Create);
            // The file is hidden until it is complete and renamed in: no journal is needed, and
            // the final sync is the output's own.
            db_->Execute(
                "PRAGMA page_size = 65536; PRAGMA cache_size = -65536; "
                "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                "PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY;");
            db_->Execute(
                "CREATE TABLE metadata(key TEXT NOT NULL UNIQUE PRIMARY KEY, value TEXT NOT "
                "NULL);"
                "CREATE TABLE geometry(hash INTEGER NOT NULL, wkt TEXT NOT NULL);"
                "CREATE TABLE frame_data(frame INTEGER NOT NULL, geometry_hash INTEGER NOT NULL);"
                "CREATE TABLE trajectory_data(frame INTEGER NOT NULL, id INTEGER NOT NULL, "
                "pos_x REAL NOT NULL, pos_y REAL NOT NULL);"
                "CREATE TABLE vandro_measurement_areas(area INTEGER NOT NULL, wkt TEXT NOT NULL);"
                "CREATE TABLE vandro_measurement_lines(line INTEGER NOT NULL, wkt TEXT NOT NULL);");
            if (signals_) {
                db_->Execute(
                    "CREATE TABLE vandro_signals(frame INTEGER NOT NULL, id INTEGER NOT "
                    "NULL, " +
                    SignalColumnsSql() + ");");
            }
            WriteMeasurementGeometry();
            db_->Execute("BEGIN");
            insertPlace_.emplace(db_->Prepare("INSERT INTO trajectory_data VALUES (?, ?, ?, ?)"));
            insertFrame_.emplace(db_->Prepare("INSERT INTO frame_data VALUES (?, ?)"));
            if (signals_) {
                // Four marks for frame, id, heading and speed; the loop adds one for each loop
                // signal and two for the side sums. Six loops of three signals make 4 + 18 + 2 =
                // 24.
                std::string marks = "?, ?, ?, ?";
                for (std::size_t k = 0; k < kSteeringLoops.size() * kLoopSignalParts.size() + 2;
                     ++k) {
                    marks += ", ?";
                }
                insertSignals_.emplace(
                    db_->Prepare("INSERT INTO vandro_signals VALUES (" + marks + ")"));
            }
        } catch (const SqliteError& e) {
            Fail(e);
        }
    }

    void Frame(std::int64_t frame, const PersonTable& table,
               const LastStepSignals& stepped) override {
        if (!db_) return;
        try {
            // Kept frames are numbered without gaps: with every tenth kept, frame 250 is stored as
            // 25. The fps in the metadata is divided by the same number, so times still come out
            // right.
            const std::int64_t stored = frame / run_.every;
            // Waits for the first frame because the area is worked out from the places of the
            // Active persons. It is written once, and later frames refer to the same hash.
            if (!geometryHash_) WriteWalkableArea(table);
            // Each kept frame gets its row here even when no person is Active in it.
            insertFrame_->Bind(1, stored);
            insertFrame_->Bind(2, *geometryHash_);
            insertFrame_->Run();
            for (int i = 0; i < table.Count(); ++i) {
                const PersonRecord& p = table[i];
                if (p.Activity != Activity::Active) continue;
                WritePlace(stored, i, p);
                if (signals_ && frame > 0 && stepped.Of(i)) WriteSignals(stored, i, p, stepped);
            }
            // Batches of frames, each one transaction: a transaction a row would sync each row.
            if (++framesInBatch_ == kFramesPerBatch) {
                // Opens the next transaction at once, so that one is always open between frames;
                // the COMMIT in Finish relies on that, even when the last batch has just been
                // closed.
                db_->Execute("COMMIT; BEGIN");
                framesInBatch_ = 0;
            }
        } catch (const SqliteError& e) {
            Fail(e);
        }
    }

    // The order matters: the last batch is committed, the prepared statements are released, the
    // indexes are built over the complete tables, and the metadata follows once the ranges of x
    // and y are final. Building an index once at the end costs less than updating it at each
    // insert.
    void Finish() override {
        if (!db_) return;
        try {
            db_->Execute("COMMIT");
            // SQLite will not fully close a connection that still has statements, so these go
            // before Close.
            insertPlace_.reset();
            insertFrame_.reset();
            insertSignals_.reset();
            db_->Execute("CREATE INDEX trajectory_frame_id ON trajectory_data(frame, id)");
            if (signals_)
                db_->Execute("CREATE INDEX signals_frame_id ON vandro_signals(frame, id)");
            WriteMetadata();
            db_->Close();
            // Leaves db_ empty, so a further Frame or Finish returns at once.
            db_.reset();
        } catch (const SqliteError& e) {
            Fail(e);
        }
    }

  private:
    static constexpr int kFramesPerBatch = 1000;

    void Fail(const SqliteError&) {
        // The error code is read from the connection, so this has to come before db_ is reset. The
        // statements are then released ahead of the database they belong to.
        out_.RecordFailure(ErrnoOf(db_ ? db_->Handle() : nullptr));
        insertPlace_.reset();
        insertFrame_.reset();
        insertSignals_.reset();
        db_.reset();
    }

    // Runs before the first BEGIN, so these inserts are not part of a batch. Areas and lines are
    // numbered from 0 in the order the run's geometry gives them.
    void WriteMeasurementGeometry() {
        const MetreGeometry metres = GeometryInMetres(run_.geometry, run_.units);
        SqliteStatement area = db_->Prepare("INSERT INTO vandro_measurement_areas VALUES (?, ?)");
        for (std::size_t k = 0; k < metres.areas.size(); ++k) {
            area.Bind(1, static_cast<std::int64_t>(k));
            area.Bind(2, WktOf(metres.areas[k]));
            area.Run();
        }
        SqliteStatement line = db_->Prepare("INSERT INTO vandro_measurement_lines VALUES (?, ?)");
        for (std::size_t k = 0; k < metres.lines.size(); ++k) {
            line.Bind(1, static_cast<std::int64_t>(k));
            line.Bind(2, LineWkt(metres.lines[k]));
            line.Run();
        }
    }

    void WriteWalkableArea(const PersonTable& table) {
        // Kept as a member because WriteMetadata falls back on its bounds.
        walkable_ = WalkableArea(ActivePlacesInMetres(table, run_.units.metresPerUnit), run_.units,
                                 run_.limits);
        const std::string wkt = WktOf(walkable_);
        // The shift clears the top bit, so the unsigned 64-bit hash fits SQLite's signed INTEGER
        // and is never negative.
        geometryHash_ = static_cast<std::int64_t>(Fnv1a64(wkt) >> 1);
        SqliteStatement insert = db_->Prepare("INSERT INTO geometry VALUES (?, ?)");
        insert.Bind(1, *geometryHash_);
        insert.Bind(2, wkt);
        insert.Run();
    }

    void WritePlace(std::int64_t stored, int i, const PersonRecord& p) {
        const double x = run_.units.Metres(p.PosX);
        const double y = run_.units.Metres(p.PosY);
        // The columns are NOT NULL, and SQLite keeps no NaN: a place that is not a number is
        // left out, as the readers of the file could do nothing with it.
        if (std::isnan(x) || std::isnan(y)) return;
        // Placed after the NaN test, so that the ranges cover exactly the places handed to the
        // insert and a NaN cannot become a first low or high.
        xRange_.Add(x);
        yRange_.Add(y);
        insertPlace_->Bind(1, stored);
        insertPlace_->Bind(2, static_cast<std::int64_t>(i));
        insertPlace_->Bind(3, x);
        insertPlace_->Bind(4, y);
        insertPlace_->Run();
    }

    // Called only for a person the frame's step moved; Frame checks that. The running column
    // number ties each value to its place in SignalColumnsSql, so both have to change together.
    void WriteSignals(std::int64_t stored, int i, const PersonRecord& p,
                      const LastStepSignals& stepped) {
        const StepSignals values = StepValuesOf(stepped, i);
        SqliteStatement& insert = *insertSignals_;
        int column = 1;
        insert.Bind(column++, stored);
        insert.Bind(column++, static_cast<std::int64_t>(i));
        insert.Bind(column++, static_cast<double>(p.Heading));
        // The step's speed is a distance per frame. At 0.05 metres a unit and 0.1 seconds a frame,
        // a speed of 4 is 0.2 metres a frame, or 2 metres a second.
        insert.Bind(column++, run_.units.Metres(values.speed) / run_.units.secondsPerFrame);
        for (const SteeringLoopEntry& entry : kSteeringLoops) {
            for (const LoopSignalPart& part : kLoopSignalParts) {
                insert.Bind(column++, static_cast<double>((p.*(entry.loop)).*(part.value)));
            }
        }
        insert.Bind(column++, values.leftSum);
        insert.Bind(column++, values.rightSum);
        insert.Run();
    }

    void WriteMetadata() {
        SqliteStatement insert = db_->Prepare("INSERT INTO metadata VALUES (?, ?)");
        // One statement serves all the keys. The key column is unique, so putting the same key
        // twice would fail the insert.
        const auto put = [&insert](std::string_view key, const std::string& value) {
            insert.Bind(1, key);
            insert.Bind(2, value);
            insert.Run();
        };
        const Box bounds = EnvelopeOf(walkable_);
        put("version", "3");
        // The rate of the frames kept, not of the run: 10 frames a second with every fifth kept
        // gives 2.
        put("fps", ShortestText(run_.units.FramesPerSecond() / static_cast<double>(run_.every)));
        // The range of the places stored; the walkable area's bounds stand in when no place was
        // stored.
        put("xmin", ShortestText(xRange_.low.value_or(bounds.min_corner().x())));
        put("xmax", ShortestText(xRange_.high.value_or(bounds.max_corner().x())));
        put("ymin", ShortestText(yRange_.low.value_or(bounds.min_corner().y())));
        put("ymax", ShortestText(yRange_.high.value_or(bounds.max_corner().y())));
        put("metres_per_unit", ShortestText(run_.units.metresPerUnit));
        put("seconds_per_frame", ShortestText(run_.units.secondsPerFrame));
        put("every", std::to_string(run_.every));
        put("frames", std::to_string(run_.frames));
        put("seed", run_.seed ? std::to_string(*run_.seed) : std::string("clock"));
        put("program_version", "Vandro " + run_.programVersion);
    }

    // Empty until the first value, which becomes both ends. Adding 3, -1 and 2 leaves low at -1
    // and high at 3.
    struct Range {
        std::optional<double> low, high;
        void Add(double v) {
            low = low ? std::min(*low, v) : v;
            high = high ? std::max(*high, v) : v;
        }
    };

    OutputFile& out_;
    RunDescription run_;
    bool signals_;
    // Declared ahead of the statements on purpose to be kept: members are destroyed in reverse
    // order, so a writer dropped without Finish releases its statements before the database.
    std::optional<SqliteDatabase> db_;
    std::optional<SqliteStatement> insertPlace_;
    std::optional<SqliteStatement> insertFrame_;
    std::optional<SqliteStatement> insertSignals_;
    // Empty until the first frame has written the geometry, which makes it the flag for that as
    // well.
    std::optional<std::int64_t> geometryHash_;
    Polygon walkable_;
    Range xRange_;
    Range yRange_;
    int framesInBatch_ = 0;
};

// The plain text PedPy reads: comment lines, then "ID FR X Y Z" a line, metres, IDs from 1.
class PedpyTextWriter : public RunRecordWriter {
  public:
    // Writes the comment lines at once. The frame rate is divided by the number of frames per kept
    // one, to agree with the FR column, which counts kept frames only.
    PedpyTextWriter(OutputFile& out, const RunDescription& run) : out_(out.Text()), run_(run) {
        out_ << "#description: Vandro " << run.programVersion << ", a run of " << run.frames
             << " frames, seed " << (run.seed ? std::to_string(*run.seed) : "from the clock")
             << ", one frame in " << run.every << " kept\n"
             << "#framerate: "
             << ShortestText(run.units.FramesPerSecond() / static_cast<double>(run.every)) << '\n'
             << "#unit: m (metres_per_unit " << ShortestText(run.units.metresPerUnit)
             << ", seconds_per_frame " << ShortestText(run.units.secondsPerFrame) << ")\n"
             << "#ID: the person's record index plus 1\n"
             << "#FR: the frame, counted from 0 over the frames kept\n"
             << "#X,Y,Z: the person's place (in m); Z is 0\n"
             << "#ID\tFR\tX\tY\tZ\n";
    }

    void Frame(std::int64_t frame, const PersonTable& table, const LastStepSignals&) override {
        const std::int64_t stored = frame / run_.every;
        for (int i = 0; i < table.Count(); ++i) {
            if (table[i].Activity != Activity::Active) continue;
            const double x = run_.units.Metres(table[i].PosX);
            const double y = run_.units.Metres(table[i].PosY);
            if (!std::isfinite(x) || !std::isfinite(y)) continue;  // a reader needs numbers
            // IDs start at 1 here, while the .npy and SQLite rows hold the record index itself:
            // person 0 is ID 1 in this file.
            out_ << i + 1 << '\t' << stored << '\t' << ShortestText(x) << '\t' << ShortestText(y)
                 << "\t0\n";
        }
    }
    // Nothing is held back: Frame has already passed each line to the stream, and the header has
    // no count to correct.
    void Finish() override {}

  private:
    std::ostream& out_;
    RunDescription run_;
};

}  // namespace

// A name with none of these endings, or with no ending, is taken as CSV, so no name is refused.
RecordFormat TrajectoryFormatOf(const std::string& name) {
    if (EndsWith(name, ".npy")) return RecordFormat::Npy;
    if (IsSqliteName(name)) return RecordFormat::Sqlite;
    if (EndsWith(name, ".txt")) return RecordFormat::PedpyText;
    return RecordFormat::Csv;
}

// The PedPy text has columns for places only, so signals sent to a .txt name are written as CSV.
RecordFormat SignalsFormatOf(const std::string& name) {
    const RecordFormat format = TrajectoryFormatOf(name);
    return format == RecordFormat::PedpyText ? RecordFormat::Csv : format;
}

// Gives record indexes in rising order; both Unused and Inactive persons are left out.
std::vector<int> ActivePersonsOf(const PersonTable& table) {
    std::vector<int> persons;
    for (int i = 0; i < table.Count(); ++i) {
        if (table[i].Activity == Activity::Active) persons.push_back(i);
    }
    return persons;
}

// The 1 is for frame 0. With every tenth kept, 100 frames give 11 (0, 10, up to 100), and so do
// 105. `every` must not be 0.
std::int64_t KeptFrames(std::int64_t frames, std::int64_t every) { return frames / every + 1; }

// Null stands for CSV and is no error: the caller has to test for it and write that format by
// other means.
std::unique_ptr<RunRecordWriter> MakeTrajectoryWriter(RecordFormat format, OutputFile& out,
                                                      const RunDescription& run) {
    switch (format) {
        case RecordFormat::Npy:
            return std::make_unique<NpyTrajectoryWriter>(out, run);
        case RecordFormat::Sqlite:
            return std::make_unique<SqliteRunWriter>(out, run, false);
        case RecordFormat::PedpyText:
            return std::make_unique<PedpyTextWriter>(out, run);
        case RecordFormat::Csv:
            break;
    }
    return nullptr;
}

// PedpyText gives null like CSV; SignalsFormatOf does not return it, so it only arrives when a
// caller passes it directly.
std::unique_ptr<RunRecordWriter> MakeSignalsWriter(RecordFormat format, OutputFile& out,
                                                   const RunDescription& run) {
    switch (format) {
        case RecordFormat::Npy:
            return std::make_unique<NpySignalsWriter>(out, run);
        case RecordFormat::Sqlite:
            return std::make_unique<SqliteRunWriter>(out, run, true);
        case RecordFormat::Csv:
        case RecordFormat::PedpyText:
            break;
    }
    return nullptr;
}

// Only the SQLite writer reopens the output by its path; the other writers go through the
// OutputFile itself and need no name.
OutputFile::Temporary TemporaryFor(RecordFormat format) {
    return format == RecordFormat::Sqlite ? OutputFile::Temporary::Named
                                          : OutputFile::Temporary::Nameless;
}

}  // namespace vandro
