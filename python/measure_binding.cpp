/*
 * Lets Python measure a trajectory file, a scene or a NumPy array, and gives scenes their scale,
 * measurement geometry and recording to files. The three kinds of source share one path: the
 * arguments are checked and joined with the source's own scale and geometry into settings, frames
 * of persons go through a FrameMeasures with the GIL released, and its rows gather in a Collected.
 * Once the GIL is held again, Tables turns those rows into NumPy arrays or DataFrames. Python
 * objects are therefore read before the released stretch and built after it. The module must
 * already hold its Scene class when the definitions run, since they extend it.
 */
#include "python/measure_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "formats/run_records.h"
#include "formats/trajectory_reader.h"
#include "measure/frame_measures.h"
#include "model/scene.h"
#include "python/py_scene.h"
#include "python/run_files.h"

namespace py = pybind11;

namespace vandro {
namespace {

// The rows of one table, value after value.
class TableCollector : public TableSink {
  public:
    // Appends one row to the flat store, with NaN for a missing value. Whole numbers are stored as
    // doubles too, which is exact up to 2 to the 53rd. Array finds values by position alone, so a
    // row must bring one value for each schema column, in the schema's order. This runs while the
    // GIL is released and must not touch Python objects.
    void Row(std::span<const TableValue> values) override {
        for (const TableValue& v : values) {
            values_.push_back(v.value_or(std::numeric_limits<double>::quiet_NaN()));
        }
        ++rows_;
    }
    // The table as a structured array: int64 for the whole numbers, float64 (NaN where a value
    // is missing) for the reals.
    py::array Array(const TableSchema& schema) const {
        py::list names, formats;
        for (const TableColumn& column : schema.columns) {
            names.append(column.name);
            formats.append(column.kind == ColumnKind::Integer ? "<i8" : "<f8");
        }
        py::dict fields;
        fields["names"] = names;
        fields["formats"] = formats;
        const py::object numpy = py::module_::import("numpy");
        // With no rows this is still an array with the table's named columns, of length 0.
        py::object array = numpy.attr("zeros")(rows_, numpy.attr("dtype")(fields));
        const std::size_t width = schema.columns.size();
        for (std::size_t k = 0; k < width; ++k) {
            // The column is gathered as doubles whatever its kind; NumPy casts it to int64 when it
            // is assigned to an integer field below. NaN has no int64 form, so an Integer column
            // needs a value in each row.
            py::array_t<double> column(static_cast<py::ssize_t>(rows_));
            double* out = column.mutable_data();
            // Picks column k out of the row-major store: in a table of 5 columns, row 2 of column
            // 3 is values_[2 * 5 + 3], the element at 13.
            for (std::size_t row = 0; row < rows_; ++row) out[row] = values_[row * width + k];
            array[py::str(std::string(schema.columns[k].name))] = column;
        }
        return array;
    }

  private:
    // Row after row without separators; the width is known only from the schema given to Array.
    std::vector<double> values_;
    std::size_t rows_ = 0;
};

// One collector for each measure table. Sinks hands out pointers into this very object, so it must
// not be copied or moved afterwards and must outlive the FrameMeasures that writes through them;
// the callers declare it before the block that measures.
struct Collected {
    std::array<TableCollector, kMeasureTableCount> tables;
    MeasureSinks Sinks() {
        MeasureSinks sinks{};
        // The place in the sinks is the table's enum value, by which Tables later looks the
        // collector up. Both sides must keep that numbering, or rows end up under another table's
        // name.
        for (std::size_t k = 0; k < kMeasureTableCount; ++k) sinks[k] = &tables[k];
        return sinks;
    }
};

// Reads a Python sequence of numbers as a point. A third coordinate is refused, not dropped.
WorldPoint PointOf(const py::handle& point) {
    const auto xy = point.cast<std::vector<double>>();
    if (xy.size() != 2) throw py::value_error("a point is two numbers, x and y");
    return {xy[0], xy[1]};
}

// The areas and lines given from Python, world units; none when neither is given.
std::optional<MeasurementGeometry> GeometryOf(const py::object& areas, const py::object& lines) {
    // None and an empty list differ: two Nones mean that the source's own geometry applies, while
    // areas=[] makes a geometry that is present but empty and replaces it. Giving only one of the
    // two leaves the other empty in the result, so a caller that wants to keep the old half must
    // put it back, as SetGeometry does.
    if (areas.is_none() && lines.is_none()) return std::nullopt;
    MeasurementGeometry geometry;
    if (!areas.is_none()) {
        for (const py::handle& area : areas) {
            MeasurementArea made;
            // The number of corners is not checked here; unfit shapes come out as a ValueError
            // from InMetres.
            for (const py::handle& corner : area) made.corners.push_back(PointOf(corner));
            geometry.areas.push_back(std::move(made));
        }
    }
    if (!lines.is_none()) {
        for (const py::handle& line : lines) {
            const auto ends = line.cast<std::vector<py::object>>();
            if (ends.size() != 2) throw py::value_error("a line is two points, from and to");
            geometry.lines.push_back({PointOf(ends[0]), PointOf(ends[1])});
        }
    }
    return geometry;
}

// Converts world units to metres and serves as the geometry check as well: a GeometryError becomes
// Python's ValueError. It is called with the GIL held, before measuring starts.
MetreGeometry InMetres(const MeasurementGeometry& geometry, double metresPerUnit) {
    try {
        return GeometryInMetres(geometry, {metresPerUnit, 1.0});
    } catch (const GeometryError& e) {
        throw py::value_error(e.what());
    }
}

// Takes the given scale, or `otherwise` when there is none. The check covers the fallback too, so
// a scene's own scale has to pass it like an argument; `name` is the Python argument the message
// blames.
double ScaleOr(const std::optional<double>& given, double otherwise, const char* name) {
    const double value = given.value_or(otherwise);
    if (!IsScale(value))
        throw py::value_error(std::string(name) + " must be a finite number above 0");
    return value;
}

// Builds Python objects, so the GIL must be held. Each schema gets its entry, even for a table
// without rows, and the dict's order is that of MEASURE_TABLES, as both walk the same schemas.
py::dict Tables(const Collected& collected, bool dataframes) {
    py::dict result;
    py::object frame = py::none();
    if (dataframes) {
        try {
            frame = py::module_::import("pandas").attr("DataFrame");
        } catch (const py::error_already_set& e) {
            // Only a failed import, including its subclass ModuleNotFoundError, gets the clearer
            // message; another error raised while pandas loads passes through unchanged.
            if (!e.matches(PyExc_ImportError)) throw;
            PyErr_SetString(PyExc_ImportError,
                            "measure(..., dataframes=True) needs pandas, which this Python does "
                            "not have; without it measure gives NumPy arrays");
            throw py::error_already_set();
        }
    }
    for (const TableSchema& schema : MeasureTableSchemas()) {
        py::array array = collected.tables[static_cast<std::size_t>(schema.table)].Array(schema);
        // The explicit py::object gives both branches of the conditional one type.
        result[py::str(std::string(schema.name))] = dataframes ? frame(array) : py::object(array);
    }
    return result;
}

// What the caller of `measure` asked for, before the source is known. An empty geometry or scale
// means that the source's own value or the default applies, so it is settled separately for each
// kind of source. The geometry is still in world units. DefineMeasures fills the fields by
// position, and three neighbours share a type: a changed order would compile and swap their
// values.
struct MeasureArguments {
    std::optional<MeasurementGeometry> geometry;
    std::optional<double> metresPerUnit;
    std::optional<double> secondsPerFrame;
    std::optional<double> cutOff;
    double flowWindow = 1.0;
};

// Checks and sets what does not depend on the source. The caller still has to fill in the scale
// and the geometry. An absent cut_off stays absent and is not replaced by a number.
MeasureSettings BaseSettings(const MeasureArguments& a) {
    MeasureSettings settings;
    if (a.cutOff && !IsScale(*a.cutOff)) throw py::value_error("cut_off must be above 0");
    if (!IsScale(a.flowWindow)) throw py::value_error("flow_window must be above 0");
    settings.cutOff = a.cutOff;
    settings.flowWindow = a.flowWindow;
    return settings;
}

// Call it once the geometry is settled: it also catches empty lists given from Python and a source
// that has no geometry of its own.
void RequireGeometry(const MeasureSettings& settings) {
    if (settings.geometry.areas.empty() && settings.geometry.lines.empty()) {
        throw py::value_error("nothing to measure: give areas or lines");
    }
}

py::dict MeasureFile(const std::filesystem::path& path, const MeasureArguments& a,
                     bool dataframes) {
    // These units are only an offer to the reader. The measures below use the scale the reader
    // reports, since a file can carry its own.
    const SceneUnits units{
        ScaleOr(a.metresPerUnit, kDefaultMetresPerUnit, "metres_per_unit"),
        ScaleOr(a.secondsPerFrame, kDefaultSecondsPerFrame, "seconds_per_frame")};
    std::unique_ptr<TrajectoryReader> reader;
    try {
        reader = OpenTrajectory(path.string(), units);
    } catch (const TrajectoryFileError& e) {
        // The path is looked at only after opening has failed, to choose between a missing file
        // and an unusable one. The error is set by hand, and error_already_set then carries it
        // through the C++ code.
        PyErr_SetString(std::filesystem::exists(path) ? PyExc_ValueError : PyExc_FileNotFoundError,
                        (path.string() + ": " + e.what()).c_str());
        throw py::error_already_set();
    }
    MeasureSettings settings = BaseSettings(a);
    const TrajectoryFileFacts& facts = reader->Facts();
    settings.metresPerUnit = facts.metresPerUnit;
    settings.secondsPerFrame = facts.secondsPerFrame;
    settings.walkable = facts.walkable;
    // Geometry given from Python is in world units and is converted with the file's scale; the
    // file's own is taken as it is, already in metres. The given one replaces areas and lines
    // together.
    settings.geometry = a.geometry ? InMetres(*a.geometry, facts.metresPerUnit) : facts.geometry;
    RequireGeometry(settings);
    Collected collected;
    {
        // Other Python threads can run while the file is read and measured. The block ends before
        // Tables, which needs the GIL again.
        const py::gil_scoped_release release;
        FrameMeasures measures(settings, collected.Sinks());
        std::int64_t frame = 0;
        std::vector<PersonPlace> persons;
        try {
            while (reader->NextFrame(frame, persons)) measures.Frame(frame, persons);
        } catch (const TrajectoryFileError& e) {
            // The read error arises with the GIL released, so it is taken back while the Python
            // error is made. A file that fails midway gives no partial tables: the rows collected
            // so far are dropped.
            const py::gil_scoped_acquire acquire;
            throw py::value_error(path.string() + ": " + e.what());
        }
    }
    return Tables(collected, dataframes);
}

py::dict MeasureScene(const PyScene& s, std::int64_t frames, std::optional<std::uint64_t> seed,
                      bool noise, const MeasureArguments& a, bool dataframes) {
    // 0 frames is allowed.
    if (frames < 0 || frames > kMaxRunFrames) {
        throw py::value_error("frames must be from 0 to " + std::to_string(kMaxRunFrames));
    }
    MeasureSettings settings = BaseSettings(a);
    const SceneOptions& own = s.scene.options;
    // Arguments win over the scene's own scale. The geometry and the persons' places are both
    // converted with this one value; with two different ones the persons would miss their areas
    // and lines.
    settings.metresPerUnit = ScaleOr(a.metresPerUnit, own.units.metresPerUnit, "metres_per_unit");
    settings.secondsPerFrame =
        ScaleOr(a.secondsPerFrame, own.units.secondsPerFrame, "seconds_per_frame");
    settings.geometry = InMetres(a.geometry.value_or(own.measurement), settings.metresPerUnit);
    if (s.scene.layout.exits.empty()) RequireGeometry(settings);  // else: its exits table
    settings.limits = WalkableLimitsOf(s.scene.layout, s.scene.options);
    Scene copy = s.scene;  // the scene itself is not run
    Collected collected;
    {
        const py::gil_scoped_release release;
        copy.random = MakeRunGenerator(seed, !noise);
        FrameMeasures measures(settings, collected.Sinks());
        // The false is the resume setting, which Record passes on from its caller; a measured run
        // does not resume.
        RunScene(copy, RunSettings{frames, false}, nullptr,
                 [&](std::int64_t frame, const PersonTable& table) {
                     // Exits are read from the copy that is being run, as s.scene does not move,
                     // and are handed over before the places of the same frame.
                     measures.Exited(copy.flow.exited);
                     measures.Frame(frame, ActivePlacesInMetres(table, settings.metresPerUnit));
                 });
    }
    return Tables(collected, dataframes);
}

// A trajectory array of shape (frames, persons, 2 or more): x and y in world units first.
py::dict MeasureArray(const py::array& trajectory, const MeasureArguments& a, bool dataframes) {
    // Converts to doubles in C order, copying where the type or layout differs. The pointer
    // arithmetic below relies on this: a float32 array or a transposed view would otherwise be
    // read wrongly.
    const py::array_t<double, py::array::c_style | py::array::forcecast> values(trajectory);
    // The number of dimensions is tested first because shape(2) does not exist for a flatter
    // array. Columns beyond x and y are accepted and skipped.
    if (values.ndim() != 3 || values.shape(2) < 2) {
        throw py::value_error("a trajectory is an array of shape (frames, persons, 2 or more)");
    }
    MeasureSettings settings = BaseSettings(a);
    settings.metresPerUnit = ScaleOr(a.metresPerUnit, kDefaultMetresPerUnit, "metres_per_unit");
    settings.secondsPerFrame =
        ScaleOr(a.secondsPerFrame, kDefaultSecondsPerFrame, "seconds_per_frame");
    // An array brings no geometry to fall back on, so this must come before the dereference below;
    // RequireGeometry then catches lists that were given but empty.
    if (!a.geometry) throw py::value_error("nothing to measure: give areas or lines");
    settings.geometry = InMetres(*a.geometry, settings.metresPerUnit);
    RequireGeometry(settings);
    const auto personCount = static_cast<std::size_t>(values.shape(1));
    std::vector<std::int64_t> ids(personCount);
    // Looked up on the caller's object, since the converted array need not keep extra attributes.
    // Without `persons`, the ids are the positions 0, 1, 2 and so on; with it, there must be one
    // id for each person in the array.
    const py::object persons = py::getattr(trajectory, "persons", py::none());
    for (std::size_t k = 0; k < personCount; ++k) ids[k] = static_cast<std::int64_t>(k);
    if (!persons.is_none()) {
        const auto given = persons.cast<std::vector<std::int64_t>>();
        if (given.size() != personCount) throw py::value_error("persons does not fit the array");
        ids = given;
    }
    Collected collected;
    {
        const py::gil_scoped_release release;
        FrameMeasures measures(settings, collected.Sinks());
        const double* data = values.data();
        const auto stride = static_cast<std::size_t>(values.shape(2));
        // Allocated once and overwritten for each frame.
        std::vector<PersonPlace> places(personCount);
        for (py::ssize_t frame = 0; frame < values.shape(0); ++frame) {
            for (std::size_t k = 0; k < personCount; ++k) {
                // Steps over whole frames, then persons: with 3 persons and 2 columns, person 1 of
                // frame 2 starts at (2 * 3 + 1) * 2 = 14. At 0.04 metres per unit an x of 50 there
                // becomes 2 metres.
                const double* xy =
                    data + (static_cast<std::size_t>(frame) * personCount + k) * stride;
                places[k] = {ids[k], xy[0] * settings.metresPerUnit,
                             xy[1] * settings.metresPerUnit};
            }
            measures.Frame(frame, places);
        }
    }
    return Tables(collected, dataframes);
}

// Builds new lists on each read, so changing the returned list does not change the scene; it has
// to be assigned back, which also has it checked.
py::list AreasOf(const PyScene& s) {
    py::list areas;
    for (const MeasurementArea& area : s.scene.options.measurement.areas) {
        py::list corners;
        for (const WorldPoint& p : area.corners) corners.append(py::make_tuple(p.x, p.y));
        areas.append(corners);
    }
    return areas;
}

// Gives the from point first, the order in which GeometryOf reads a line, so that a value read can
// be assigned back without turning the crossing direction round.
py::list LinesOf(const PyScene& s) {
    py::list lines;
    for (const MeasurementLine& line : s.scene.options.measurement.lines) {
        lines.append(py::make_tuple(py::make_tuple(line.from.x, line.from.y),
                                    py::make_tuple(line.to.x, line.to.y)));
    }
    return lines;
}

// Sets the scene's areas or lines: checked as a scene file checks them.
void SetGeometry(PyScene& s, const py::object& areas, const py::object& lines) {
    MeasurementGeometry geometry = *GeometryOf(areas, lines);
    // The half that is not being set keeps its present value, unlike in `measure`, where giving
    // one half drops the source's other.
    if (areas.is_none()) geometry.areas = s.scene.options.measurement.areas;
    if (lines.is_none()) geometry.lines = s.scene.options.measurement.lines;
    // Used only for its check: the converted result is discarded and the scene keeps world units.
    // It comes before the assignment, so refused geometry leaves the scene as it was.
    InMetres(geometry, 1.0);  // raises ValueError for geometry that cannot be measured
    s.scene.options.measurement = std::move(geometry);
}

// Checks before it writes, so a refused value leaves the old scale in place.
void SetScale(double& scale, double value, const char* name) {
    if (!IsScale(value))
        throw py::value_error(std::string(name) + " must be a finite number above 0");
    scale = value;
}

// Runs the scene itself, not a copy as MeasureScene does, so the scene has moved on afterwards.
// The arguments are checked before the scene is touched.
void Record(PyScene& s, std::int64_t frames, const std::optional<std::filesystem::path>& trajectory,
            const std::optional<std::filesystem::path>& signals, std::int64_t every,
            std::optional<std::uint64_t> seed, bool noise, bool resume) {
    if (frames < 0 || frames > kMaxRunFrames) {
        throw py::value_error("frames must be from 0 to " + std::to_string(kMaxRunFrames));
    }
    if (every < 1) throw py::value_error("every must be 1 or more");
    if (!trajectory && !signals)
        throw py::value_error("nothing to write: give trajectory or signals");
    // Lives until the function returns and so spans the stretch without the GIL, in which other
    // Python threads can run.
    const BusyScene busy(s);
    const RunFiles files{trajectory ? trajectory->string() : std::string(),
                         signals ? signals->string() : std::string(),
                         every,
                         s.scene.options.units,
                         s.scene.options.measurement,
                         VANDRO_VERSION};
    InterruptCheck interrupt;
    try {
        // Declared inside the try, so unwinding has taken the GIL back by the time the handler
        // runs; PyErr_SetString there needs it.
        const py::gil_scoped_release release;
        s.scene.random = MakeRunGenerator(seed, !noise);
        RunIntoFiles(s.scene, RunSettings{frames, resume}, seed, files,
                     [&interrupt] { interrupt.AfterFrame(); });
    } catch (const RunFileError& e) {
        if (e.BadName()) throw py::value_error(e.what());
        PyErr_SetString(PyExc_OSError, e.what());
        throw py::error_already_set();
    }
}

void DefineSceneMeasures(py::module_& m) {
    // Borrows the class object already registered for PyScene and adds members to it, as pybind11
    // refuses to register the same type twice.
    auto scene = py::reinterpret_borrow<py::class_<PyScene>>(m.attr("Scene"));
    scene
        .def_property(
            "metres_per_unit", [](const PyScene& s) { return s.scene.options.units.metresPerUnit; },
            [](PyScene& s, double v) {
                SetScale(s.scene.options.units.metresPerUnit, v, "metres_per_unit");
            },
            "Metres in a world unit, for the files in metres and the measures (default 0.04); a "
            "scene file's options hold it, a parameter file does not.")
        .def_property(
            "seconds_per_frame",
            [](const PyScene& s) { return s.scene.options.units.secondsPerFrame; },
            [](PyScene& s, double v) {
                SetScale(s.scene.options.units.secondsPerFrame, v, "seconds_per_frame");
            },
            "Seconds a frame lasts, for the files and the measures (default 1/30).")
        .def_property(
            "measurement_areas", &AreasOf,
            [](PyScene& s, const py::object& areas) { SetGeometry(s, areas, py::none()); },
            "The scene's measurement areas: a list of polygons, each a list of (x, y) corners "
            "in world units. Set it to a list of such polygons; ValueError for one that cannot "
            "be measured.")
        .def_property(
            "measurement_lines", &LinesOf,
            [](PyScene& s, const py::object& lines) { SetGeometry(s, py::none(), lines); },
            "The scene's measurement lines: a list of ((x0, y0), (x1, y1)), world units, crossed "
            "from their left to their right.")
        .def("record", &Record, py::arg("frames"), py::kw_only(),
             py::arg("trajectory") = py::none(), py::arg("signals") = py::none(),
             py::arg("every") = 1, py::arg("seed") = py::none(), py::arg("noise") = true,
             py::arg("resume") = false,
             "record(self, frames, *, trajectory=None, signals=None, every=1, seed=None, "
             "noise=True, resume=False)\n--\n\n"
             "Runs the scene as run() does and writes its trajectory and signals to files as "
             "vandro-sim run --trajectory and --signals do, by the name's end: .npy (world "
             "units), .sqlite, .sqlite3 or .db (JuPedSim's trajectory file, metres), .txt (the "
             "trajectory as PedPy's plain text, metres), keeping every `every`-th frame, with the "
             "scene's scale and measurement geometry. A file is complete or not there at all. "
             "Raises ValueError for a name of no such form, OSError for a file that cannot be "
             "written.");
}

}  // namespace

void DefineMeasures(py::module_& m) {
    DefineSceneMeasures(m);
    py::list tables;
    for (const TableSchema& schema : MeasureTableSchemas()) tables.append(std::string(schema.name));
    // A tuple, so that Python code cannot alter the list of names in place.
    m.attr("MEASURE_TABLES") = py::tuple(tables);
    m.def(
        "measure",
        [](const py::object& source, const py::object& areas, const py::object& lines,
           std::optional<double> metresPerUnit, std::optional<double> secondsPerFrame,
           std::optional<double> cutOff, double flowWindow, std::int64_t frames,
           std::optional<std::uint64_t> seed, bool noise, bool dataframes) -> py::dict {
            // The geometry is read before the kind of source is known, so malformed points raise
            // the same error for each kind.
            const MeasureArguments a{GeometryOf(areas, lines), metresPerUnit, secondsPerFrame,
                                     cutOff, flowWindow};
            // The order matters: what is neither a Scene nor an array is taken for a path, so a
            // plain nested list is not read as a trajectory. `frames`, `seed` and `noise` have an
            // effect only for a Scene.
            if (py::isinstance<PyScene>(source)) {
                return MeasureScene(source.cast<const PyScene&>(), frames, seed, noise, a,
                                    dataframes);
            }
            // Subclasses of ndarray pass this test too, and the cast keeps the same object, so a
            // `persons` attribute is still there for MeasureArray.
            if (py::isinstance<py::array>(source)) {
                return MeasureArray(source.cast<py::array>(), a, dataframes);
            }
            return MeasureFile(source.cast<std::filesystem::path>(), a, dataframes);
        },
        py::arg("source"), py::kw_only(), py::arg("areas") = py::none(),
        py::arg("lines") = py::none(), py::arg("metres_per_unit") = py::none(),
        py::arg("seconds_per_frame") = py::none(), py::arg("cut_off") = py::none(),
        py::arg("flow_window") = 1.0, py::arg("frames") = 300, py::arg("seed") = py::none(),
        py::arg("noise") = true, py::arg("dataframes") = false,
        "measure(source, *, areas=None, lines=None, metres_per_unit=None, "
        "seconds_per_frame=None, cut_off=None, flow_window=1.0, frames=300, seed=None, "
        "noise=True, dataframes=False)\n--\n\n"
        "The measures of docs/measures.md, in metres and seconds, as vandro-sim measure takes "
        "them. `source` is a trajectory file the runner wrote (.sqlite, .sqlite3, .db: its scale "
        "and geometry are its own; .npy: world units, scaled by metres_per_unit), a Scene (a "
        "copy of it is run for `frames` frames with `seed` and `noise`, with its own scale and "
        "geometry) or a trajectory array of shape (frames, persons, 2 or more) of x and y in "
        "world units, as Scene.run returns it. `areas` are polygons, each a list of (x, y) "
        "corners, `lines` pairs of points, crossed from their left to their right; both world "
        "units, and they replace the source's own. `cut_off` (metres) cuts the Voronoi cells to "
        "a circle, `flow_window` (seconds) is the flow's window. Returns a dict of the tables "
        "MEASURE_TABLES names, each a structured array (int64 whole numbers, float64 reals, NaN "
        "where a value is missing), or with `dataframes` a pandas DataFrame (pandas must be "
        "installed). Raises ValueError for bad geometry or a file of another kind or shape, "
        "FileNotFoundError for a missing file.");
}

}  // namespace vandro
