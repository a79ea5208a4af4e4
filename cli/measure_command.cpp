/*
 * Measures one or more runs and writes the results as SQLite tables, CSV files and a fundamental
 * diagram. MeasureCommand checks the arguments and opens every input before it creates an output,
 * so a bad request ends early. Each run then gets its own FrameMeasures, fed by a stepped scene or
 * by a trajectory's frames, whose rows go through one fan-out per table to the database and CSV
 * sinks. For the diagram, a collector listens to the area rows as well. A sweep's series skips the
 * measuring: its points are queried from its stored table. Outputs are committed at the very end,
 * after the last run has succeeded.
 */
#include "cli/measure_command.h"

#include <memory>
#include <utility>

#include "base/message_text.h"
#include "base/output_file.h"
#include "cli/command_files.h"
#include "cli/fundamental_diagram.h"
#include "cli/sweep/sweep_plot.h"
#include "formats/run_records.h"
#include "formats/sqlite_database.h"
#include "formats/table_outputs.h"
#include "formats/trajectory_reader.h"
#include "measure/frame_measures.h"
#include "model/scene.h"

namespace vandro {
namespace {

// One run to measure: a scene the command runs, or a trajectory file it reads.
struct MeasureInput {
    std::string name;
    // After OpenInput succeeds, exactly one of three holds: scene is set, trajectory is set, or
    // series is true. MeasureCommand picks the way to process the input from that.
    std::optional<SceneContent> scene;
    std::unique_ptr<TrajectoryReader> trajectory;
    bool series = false;  ///< a sweep's series (sweep --series): its runs' measures, taken
    // Filled completely for a scene or trajectory. A series gets only the cut-off and flow window,
    // and neither is used for it.
    MeasureSettings settings;
};

// A sweep's series: measure tables with a "run" column, and no trajectory.
bool IsSeriesFile(const std::string& name) {
    // A name of another format is answered here, before an attempt to open it as a database.
    if (TrajectoryFormatOf(name) != RecordFormat::Sqlite) return false;
    try {
        SqliteDatabase db(name, SqliteDatabase::Mode::Read);
        return db.HasTable("area_frames") && !db.HasTable("trajectory_data");
    } catch (const SqliteError&) {
        return false;  // opening it as a trajectory tells why
    }
}

// The diagram's points of every run of a series, from its area_frames: one series a run.
std::vector<DiagramSeries> SeriesDiagram(const MeasureInput& input,
                                         const MeasureCommandOptions& options,
                                         const std::optional<FrameSpan>& steady) {
    SqliteDatabase db(input.name, SqliteDatabase::Mode::Read);
    // SQL parameters can stand for values but not for column names, so one of two fixed pairs of
    // names is spliced into the query and only the area is bound.
    const std::string density =
        options.classicDiagram ? "density_per_m2" : "voronoi_density_per_m2";
    const std::string speed = options.classicDiagram ? "speed_m_per_s" : "voronoi_speed_m_per_s";
    // The loop below starts a new series whenever the run number changes, so it needs the rows of
    // a run next to each other. Without ORDER BY run, one run could be split into several series.
    // Rows lacking a density or a speed make no point and are left out.
    SqliteStatement rows = db.Prepare(
        "SELECT run, frame, " + density + ", " + speed + " FROM area_frames WHERE area = ? AND " +
        density + " IS NOT NULL AND " + speed + " IS NOT NULL ORDER BY run, frame");
    rows.Bind(1, options.diagramArea);
    std::vector<DiagramSeries> series;
    std::vector<DiagramPoint> points;
    std::optional<std::int64_t> run;
    // Turns the points gathered so far into one series and empties the list for the next run. It
    // does nothing while no run has begun, which covers both the first row and a query without
    // rows.
    const auto close = [&] {
        if (!run) return;
        series.push_back({"run " + std::to_string(*run), SteadyPoints(points, steady)});
        points.clear();
    };
    while (rows.Step()) {
        // An empty optional differs from every number, so the first row also starts a run. Rows of
        // runs 0, 0, 2 give "run 0" from two points and "run 2" from one.
        if (run != rows.Integer(0)) {
            close();
            run = rows.Integer(0);
        }
        points.push_back({rows.Integer(1), rows.Real(2), rows.Real(3)});
    }
    // The last run has no following row to close it.
    close();
    return series;
}

// The areas a series has measured: one more than the largest index, 0 for none.
std::size_t SeriesAreas(const std::string& name) {
    SqliteDatabase db(name, SqliteDatabase::Mode::Read);
    SqliteStatement most = db.Prepare("SELECT max(area) FROM area_frames");
    // max over an empty table still yields one row, holding NULL, so the null test is what
    // recognises a table without areas. With areas 0 and 3 the maximum is 3 and the result 4,
    // although 1 and 2 have no rows.
    if (!most.Step() || most.IsNull(0)) return 0;
    return static_cast<std::size_t>(most.Integer(0)) + 1;
}

// One --csv argument, split into its table and its file name.
struct CsvRequest {
    MeasureTable table;
    std::string file;
};

std::string TableNames() {
    std::string names;
    for (const TableSchema& schema : MeasureTableSchemas()) {
        names += (names.empty() ? "" : ", ") + std::string(schema.name);
    }
    return names;
}

// Reads all --csv texts or none: the first bad one is reported and gives nullopt, while no texts
// at all give an empty list, which is not an error.
std::optional<std::vector<CsvRequest>> CsvRequests(const std::vector<std::string>& texts,
                                                   std::ostream& err) {
    std::vector<CsvRequest> requests;
    for (const std::string& text : texts) {
        // The first '=' separates, so the file name may contain more of them: "crossings=a=b.csv"
        // asks for crossings in the file a=b.csv.
        const std::size_t equals = text.find('=');
        const std::optional<MeasureTable> table =
            equals == std::string::npos
                ? std::nullopt
                : MeasureTableNamed(std::string_view(text).substr(0, equals));
        // Without an '=' the table is empty and the first test decides, so equals + 1 is computed
        // only from a real position. For "crossings=" the sign is at 9 and the length is 10, so
        // the missing file name is refused.
        if (!table || equals + 1 == text.size()) {
            err << "--csv " << Quoted(text) << ": expected TABLE=FILE, a table one of "
                << TableNames() << '\n';
            return std::nullopt;
        }
        // A table goes to at most one CSV file, so a repeated table is refused even when the two
        // file names differ.
        for (const CsvRequest& earlier : requests) {
            if (earlier.table == *table) {
                err << "--csv: the table " << SchemaOf(*table).name << " is asked for twice\n";
                return std::nullopt;
            }
        }
        requests.push_back({*table, text.substr(equals + 1)});
    }
    return requests;
}

// Chooses between the two ways of opening an input: these formats go to OpenTrajectory, and any
// other name is loaded as a scene.
bool IsTrajectoryName(const std::string& name) {
    const RecordFormat format = TrajectoryFormatOf(name);
    return format == RecordFormat::Sqlite || format == RecordFormat::Npy;
}

// Opens one input and settles what it is measured with; false, with the reason, for an input
// that cannot be measured.
bool OpenInput(const std::string& name, const MeasureCommandOptions& options, MeasureInput& input,
               std::ostream& err) {
    input.name = name;
    MeasureSettings& settings = input.settings;
    settings.cutOff = options.cutOff;
    settings.flowWindow = options.flowWindow;
    MetreGeometry stored;
    // This test has to precede the trajectory test, because a series is an SQLite file too and
    // would otherwise be opened as a trajectory.
    if (IsSeriesFile(name)) {
        // The options belong to the whole command, so a series among other inputs also rules out
        // -o and --csv for those inputs.
        if (!options.output.empty() || !options.csv.empty() || options.diagram.empty()) {
            err << EscapeControls(name)
                << ": a sweep's series holds its measures already: it is drawn with "
                   "--fundamental-diagram alone\n";
            return false;
        }
        // No scale or geometry is settled for a series; the caller goes by its name and this flag.
        input.series = true;
        return true;
    }
    if (IsTrajectoryName(name)) {
        try {
            input.trajectory = OpenTrajectory(name, options.units.Over(SceneUnits{}));
        } catch (const TrajectoryFileError& e) {
            err << EscapeControls(name) << ": " << e.what() << '\n';
            return false;
        }
        // The scale is taken from the opened file's facts, not from the command line directly, so
        // the measures and the geometry below use the values the reader settled on.
        const TrajectoryFileFacts& facts = input.trajectory->Facts();
        settings.metresPerUnit = facts.metresPerUnit;
        settings.secondsPerFrame = facts.secondsPerFrame;
        settings.walkable = facts.walkable;
        stored = facts.geometry;
    } else {
        SceneContent content;
        if (!LoadScene(name, content, err)) return false;
        const SceneUnits units = options.units.Over(content.options.units);
        settings.metresPerUnit = units.metresPerUnit;
        settings.secondsPerFrame = units.secondsPerFrame;
        try {
            stored = GeometryInMetres(content.options.measurement, units);
        } catch (const GeometryError& e) {
            err << EscapeControls(name) << ": " << e.what() << '\n';
            return false;
        }
        // Has to be worked out before content is moved into the input on the next line.
        settings.limits = WalkableLimitsOf(content.layout, content.options);
        input.scene = std::move(content);
    }
    // Geometry from the command line replaces what the input brings and is not merged with it: a
    // single --line drops the areas stored in a scene.
    if (options.geometry.Empty()) {
        settings.geometry = stored;
    } else {
        try {
            // Converted anew for each input with that input's own metresPerUnit, since inputs of
            // one command may differ in scale.
            settings.geometry = GeometryInMetres(options.geometry, {settings.metresPerUnit, 1.0});
        } catch (const GeometryError& e) {
            err << e.what() << '\n';
            return false;
        }
    }
    // A scene with exits is worth running even without areas or lines. A diagram still needs an
    // area, which MeasureCommand checks separately.
    const bool hasExits = input.scene && !input.scene->layout.exits.empty();  // its exits table
    if (settings.geometry.areas.empty() && settings.geometry.lines.empty() && !hasExits) {
        err << EscapeControls(name) << ": nothing to measure: give --area or --line\n";
        return false;
    }
    return true;
}

// Hands every row on to each sink added.
class SinkFanOut : public TableSink {
  public:
    // Keeps only the address: the sink stays the caller's and must outlive the last Row. Sinks
    // receive a row in the order they were added.
    void Add(TableSink& sink) { sinks_.push_back(&sink); }
    bool Empty() const { return sinks_.empty(); }
    void Row(std::span<const TableValue> values) override {
        for (TableSink* sink : sinks_) sink->Row(values);
    }

  private:
    std::vector<TableSink*> sinks_;
};

// The points of the fundamental diagram: one area's density and speed at every frame.
class DiagramCollector : public TableSink {
  public:
    DiagramCollector(std::int64_t area, bool classic) : area_(area), classic_(classic) {}
    void Row(std::span<const TableValue> values) override {
        // Finds a value by its column's name in the table's schema. The index fits rows as
        // FrameMeasures hands them out, without the leading "run" column, which is set on the
        // output sinks instead.
        const auto at = [&](std::string_view column) {
            return values[ColumnIndex(MeasureTable::AreaFrames, column)];
        };
        // Table values are doubles, so the area is compared as one; the indices the parser admits,
        // up to the 32-bit maximum, are exact in a double. Area and frame are read without a test
        // and must be present in every row.
        if (*at("area") != static_cast<double>(area_)) return;
        const TableValue density = classic_ ? at("density_per_m2") : at("voronoi_density_per_m2");
        const TableValue speed = classic_ ? at("speed_m_per_s") : at("voronoi_speed_m_per_s");
        if (!density || !speed) return;  // the first frame has no speed
        points.push_back({static_cast<std::int64_t>(*at("frame")), *density, *speed});
    }
    std::vector<DiagramPoint> points;

  private:
    std::int64_t area_;
    bool classic_;
};

// Steps a scene and measures each frame, the set-up first.
void MeasureScene(const MeasureInput& input, const MeasureCommandOptions& options,
                  FrameMeasures& measures) {
    // Each scene starts from a generator of its own, built from the same seed and noise options,
    // so draws made for one input do not advance another's.
    Scene scene(MakeRunGenerator(options.seed, options.noNoise));
    TakeContent(scene, *input.scene);
    RunScene(scene, RunSettings{options.frames, false}, nullptr,
             [&](std::int64_t frame, const PersonTable& table) {
                 // The callback refers to the scene being stepped, so it reads the exit state as
                 // it stands at this frame, and passes it on before the frame's places.
                 measures.Exited(scene.flow.exited);
                 measures.Frame(frame, ActivePlacesInMetres(table, input.settings.metresPerUnit));
             });
}

// Reads a trajectory and measures each frame; false, with the reason, for a file that turns
// out broken on the way.
bool MeasureTrajectory(MeasureInput& input, FrameMeasures& measures, std::ostream& err) {
    // Both variables are reused and refilled by NextFrame for each frame. When the file breaks
    // midway, rows of earlier frames have already gone to the sinks, so the caller has to give up
    // all outputs and not just this run.
    std::int64_t frame = 0;
    std::vector<PersonPlace> persons;
    try {
        while (input.trajectory->NextFrame(frame, persons)) measures.Frame(frame, persons);
    } catch (const TrajectoryFileError& e) {
        err << EscapeControls(input.name) << ": " << e.what() << '\n';
        return false;
    }
    return true;
}

// Holds the files being written until they are committed. An empty optional is an output that was
// not asked for, and csvFiles keeps the order of the --csv requests, so index k means the same in
// both.
struct MeasureOutputs {
    std::optional<OutputFile> database;
    // Outputs cannot be moved: an array of them, one a CSV asked for.
    std::unique_ptr<std::optional<OutputFile>[]> csvFiles;
    std::size_t csvCount = 0;
    std::optional<OutputFile> diagram;

    bool Open(const MeasureCommandOptions& options, const std::vector<CsvRequest>& csv,
              std::ostream& err) {
        bool opened = true;
        if (!options.output.empty()) {
            // The database alone asks for a named temporary, as SQLite opens its file by name,
            // while the CSV tables are written as text.
            opened = OpenOutput(database, options.output, err, OutputFile::Temporary::Named);
        }
        csvFiles = std::make_unique<std::optional<OutputFile>[]>(csv.size());
        csvCount = csv.size();
        for (std::size_t k = 0; k < csv.size(); ++k) {
            // OpenOutput stands left of the && so that it is called even after an earlier failure,
            // and one attempt reports every output that cannot be opened. Swapping the operands
            // would stop at the first.
            opened = OpenOutput(csvFiles[k], csv[k].file, err) && opened;
        }
        if (!options.diagram.empty()) opened = OpenOutput(diagram, options.diagram, err) && opened;
        return opened;
    }
};

std::string DiagramTitle(const MeasureCommandOptions& options, const std::string& densityName) {
    std::string title = "area " + std::to_string(options.diagramArea) + ", " + densityName + ", ";
    if (options.steady.empty()) return title + "the second half of each run";
    // Dereferenced because CheckArguments has already refused a text that does not parse. Area 0
    // with "100:200" and the Voronoi density gives "area 0, Voronoi density, frames 100 to 200".
    const FrameSpan span = *ParseFrameSpan(options.steady);
    return title + "frames " + std::to_string(span.first) + " to " + std::to_string(span.last);
}

// Holds the checks that need no file, so they come before any input is opened. An empty --steady
// passes and stands for the second half of each run.
bool CheckArguments(const MeasureCommandOptions& options, std::ostream& err) {
    if (options.output.empty() && options.csv.empty() && options.diagram.empty()) {
        err << "nothing to write: give -o FILE.sqlite, --csv TABLE=FILE or "
               "--fundamental-diagram FILE.png\n";
        return false;
    }
    if (!options.steady.empty() && !ParseFrameSpan(options.steady)) {
        err << "--steady " << Quoted(options.steady)
            << ": expected FROM:TO, two frames with FROM at most TO\n";
        return false;
    }
    return true;
}

}  // namespace

// Returns kExitBadInput for wrong arguments or inputs, including a trajectory that breaks while it
// is read, and kExitIoFailure when an output cannot be opened or committed.
int MeasureCommand(const MeasureCommandOptions& options, std::ostream& err) {
    if (!CheckArguments(options, err)) return kExitBadInput;
    const std::optional<std::vector<CsvRequest>> csv = CsvRequests(options.csv, err);
    if (!csv) return kExitBadInput;
    // Gathers all output names for one joint check before anything is opened. An option that was
    // not given still has its entry, with an empty name.
    std::vector<NamedOutput> named = {{"-o", options.output},
                                      {"--fundamental-diagram", options.diagram}};
    for (const CsvRequest& request : *csv) named.push_back({"--csv", request.file});
    if (!OutputsApart(named, err)) return kExitBadInput;

    // All inputs are opened in a pass of their own, so a mistake in the last one shows before the
    // first scene has run.
    std::vector<MeasureInput> inputs(options.inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (!OpenInput(options.inputs[k], options, inputs[k], err)) return kExitBadInput;
        const std::size_t areas = inputs[k].series ? SeriesAreas(inputs[k].name)
                                                   : inputs[k].settings.geometry.areas.size();
        // With two areas the indices 0 and 1 pass, and --fd-area 2 is answered with "0 to 1". Each
        // input has to have the area, since the diagram takes points from every one.
        if (!options.diagram.empty() && static_cast<std::size_t>(options.diagramArea) >= areas) {
            err << EscapeControls(inputs[k].name) << ": --fd-area " << options.diagramArea
                << ": no such area; the areas are "
                << (areas == 0 ? std::string("none") : "0 to " + std::to_string(areas - 1)) << '\n';
            return kExitBadInput;
        }
    }

    MeasureOutputs outputs;
    if (!outputs.Open(options, *csv, err)) return kExitIoFailure;
    // Several runs are told apart by a first column, "run", their place among the inputs.
    const std::vector<std::string> leading =
        inputs.size() > 1 ? std::vector<std::string>{"run"} : std::vector<std::string>{};
    // Built on the file in outputs and declared after it, so an early return destroys this object
    // first.
    std::optional<SqliteTableFile> database;
    if (outputs.database) database.emplace(*outputs.database, leading);
    // The fan-outs store the addresses of these sinks. Holding each through a pointer keeps the
    // addresses valid when the vector grows.
    std::vector<std::unique_ptr<CsvTableSink>> csvSinks;
    std::array<SinkFanOut, kMeasureTableCount> fanOut;
    for (const TableSchema& schema : MeasureTableSchemas()) {
        if (database)
            fanOut[static_cast<std::size_t>(schema.table)].Add(database->Table(schema.table));
    }
    for (std::size_t k = 0; k < csv->size(); ++k) {
        csvSinks.push_back(std::make_unique<CsvTableSink>(outputs.csvFiles[k]->Text(),
                                                          SchemaOf((*csv)[k].table), leading));
        fanOut[static_cast<std::size_t>((*csv)[k].table)].Add(*csvSinks.back());
    }
    MeasureSinks sinks{};
    for (std::size_t k = 0; k < kMeasureTableCount; ++k) {
        // A table nobody asked for keeps a null sink, which is why the run loop tests the entry
        // before chaining it.
        if (!fanOut[k].Empty()) sinks[k] = &fanOut[k];
    }

    FundamentalDiagram diagram;
    diagram.densityName = options.classicDiagram ? "classic density" : "Voronoi density";
    diagram.title = DiagramTitle(options, diagram.densityName);
    const std::optional<FrameSpan> steady =
        options.steady.empty() ? std::nullopt : ParseFrameSpan(options.steady);
    for (std::size_t run = 0; run < inputs.size(); ++run) {
        if (inputs[run].series) {
            for (DiagramSeries& one : SeriesDiagram(inputs[run], options, steady)) {
                // A series file can hold many runs, so the file name is put before the run's
                // label, as in "sweep.sqlite, run 3".
                one.label = EscapeControls(inputs[run].name) + ", " + one.label;
                diagram.series.push_back(std::move(one));
            }
            continue;
        }
        // Runs count from 0, so the second input's rows carry 1. The value must be set on every
        // sink before the run produces its first row, or rows would be filed under the previous
        // run.
        const std::vector<double> runColumn = {static_cast<double>(run)};
        if (database && !leading.empty()) database->SetLeading(runColumn);
        for (auto& sink : csvSinks) {
            if (!leading.empty()) sink->SetLeading(runColumn);
        }
        DiagramCollector collector(options.diagramArea, options.classicDiagram);
        // A copy for this run only: the entry replaced below points to objects that end with this
        // iteration, and the shared array must not keep such pointers.
        MeasureSinks runSinks = sinks;
        SinkFanOut areaRows;
        if (!options.diagram.empty()) {
            // The collector takes over the area table's single entry, so a database or CSV sink
            // already there is chained in front of it. Otherwise asking for a diagram would empty
            // the written area table.
            if (TableSink* rows = sinks[static_cast<std::size_t>(MeasureTable::AreaFrames)]) {
                areaRows.Add(*rows);
            }
            areaRows.Add(collector);
            runSinks[static_cast<std::size_t>(MeasureTable::AreaFrames)] = &areaRows;
        }
        // Made anew for each run, so nothing gathered in one run carries over to the next. The
        // sinks it uses are declared before it and outlive it.
        FrameMeasures measures(inputs[run].settings, runSinks);
        if (inputs[run].scene) {
            MeasureScene(inputs[run], options, measures);
        } else if (!MeasureTrajectory(inputs[run], measures, err)) {
            return kExitBadInput;  // the outputs are abandoned: nothing is left half written
        }
        // Without --fundamental-diagram the collector was never attached, and this adds a series
        // from no points that is not drawn.
        diagram.series.push_back(
            {EscapeControls(inputs[run].name), SteadyPoints(collector.points, steady)});
    }

    // The table file has to be finished before the output beneath it is committed.
    if (database) database->Finish();
    bool written = true;
    // As when opening, the call comes before the && so that each output is committed even if an
    // earlier one failed. A failure status can therefore go with some files that were written.
    if (outputs.database) written = CommitOutput(*outputs.database, err) && written;
    for (std::size_t k = 0; k < outputs.csvCount; ++k) {
        written = CommitOutput(*outputs.csvFiles[k], err) && written;
    }
    if (outputs.diagram) {
        written =
            CommitPng(*outputs.diagram, PngBytes(DrawFundamentalDiagram(diagram)), err) && written;
    }
    return written ? kExitSuccess : kExitIoFailure;
}

}  // namespace vandro
