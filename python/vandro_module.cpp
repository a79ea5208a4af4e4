// The Python module vandro: scenes as NumPy arrays over the table's own memory, scene files of
// every form and headless runs, with the model's own functions, so a run gives what
// vandro-sim gives for the same scene, seed and frames.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/output_file.h"
#include "formats/run_records.h"
#include "json/scene_files.h"
#include "json/scene_json.h"
#include "model/parameter_file.h"
#include "model/person_table.h"
#include "model/record_fields.h"
#include "model/run_metrics.h"
#include "model/scene.h"
#include "model/scene_file.h"
#include "model/table_check.h"
#include "python/measure_binding.h"
#include "python/numpy_dtypes.h"
#include "python/py_scene.h"
#include "python/run_recorder.h"
#include "view/run_picture.h"

namespace py = pybind11;

namespace vandro {
namespace {

// A new scene counts its used persons, as the window's load step does, so that a step straight
// away divides by the right count; its generator is seeded from the clock until a set-up.
std::unique_ptr<PyScene> NewScene(SceneContent content) {
    // The list of records without an Activity is moved out first, because the next statement gives
    // `content` itself away. PyScene keeps that list beside the scene, where Check and PickleState
    // read it.
    auto made = std::make_unique<PyScene>(Scene(RandomGenerator::FromClock()),
                                          std::move(content.withoutActivity));
    TakeContent(made->scene, std::move(content));
    RecountUsed(made->scene);
    return made;
}

// Raises a Python exception of a type chosen at run time, such as FileNotFoundError.
// error_already_set picks up the error just set, so the GIL must be held and nothing may touch
// Python's error state in between. Being noreturn lets a catch block of a function with a result
// end in it, as in Load.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// The dtypes live as long as the process: a static py::object would be released after the
// interpreter is gone.
const py::dtype& PersonDtypeOnce() {
    // The first call comes from the module's start-up, after RequireNumpy; later calls return the
    // same object, so person_dtype in the module and the dtype given to the arrays of Persons are
    // one.
    static const auto* dtype = new py::dtype(PersonDtype());
    return *dtype;
}

const py::dtype& SignalDtypeOnce() {
    static const auto* dtype = new py::dtype(SignalDtype());
    return *dtype;
}

// A run's trajectory is an ndarray of the class Trajectory, which also carries `persons`: the
// record index of each column. Arrays made from it (slices, copies, results of arithmetic) are of
// the class too but carry None, so an index that may no longer match its columns is never shown.
py::object MakeTrajectoryType() {
    py::dict body;
    // Pickle finds a class by its module and name, so this and the name "Trajectory" must match
    // the attribute the start-up sets on the module.
    body["__module__"] = "vandro";
    body["__doc__"] =
        "A run's trajectory: a float32 ndarray of shape (frames + 1, persons, 3) of x, y (world "
        "units) and heading (radians), frame 0 first. `persons` holds the record index of each "
        "column, in index order, on the array run returns; arrays made from it hold None.";
    // A class attribute, and the reason derived arrays show None: AsTrajectory sets `persons` on
    // one instance, which hides this value there, while a slice or copy is a new instance without
    // that attribute and falls back to the class.
    body["persons"] = py::none();
    const py::object ndarray = py::module_::import("numpy").attr("ndarray");
    // Calling type(name, bases, body) is a class statement at run time. A class made so gives its
    // instances a __dict__, which a plain ndarray lacks and which AsTrajectory needs to set
    // `persons`.
    return py::module_::import("builtins")
        .attr("type")("Trajectory", py::make_tuple(ndarray), body);
}

const py::object& TrajectoryTypeOnce() {
    static const auto* type = new py::object(MakeTrajectoryType());
    return *type;
}

// The trajectory array as the class Trajectory, with the record index of each column.
py::object AsTrajectory(const py::array& values, const std::vector<int>& persons) {
    // view() shares the memory of `values` instead of copying it. Run depends on this: it makes
    // the result before the run and fills the numbers afterwards through the original array.
    py::object trajectory = values.attr("view")(TrajectoryTypeOnce());
    py::array_t<std::int32_t> indices(static_cast<py::ssize_t>(persons.size()));
    std::copy(persons.begin(), persons.end(), indices.mutable_data());
    // Locked only after the copy, since mutable_data() throws on an array that is not writeable.
    indices.attr("flags").attr("writeable") = false;
    trajectory.attr("persons") = indices;
    return trajectory;
}

// Callers check the count before they take the busy flag, allocate arrays or open a file, so a
// refused count leaves the scene and the disk as they were. 0 is allowed: Run then returns the one
// frame of the set-up.
void RequireFrameCount(std::int64_t frames) {
    if (frames < 0 || frames > kMaxRunFrames) {
        throw py::value_error("frames must be from 0 to " + std::to_string(kMaxRunFrames));
    }
}

// FileNotFoundError is a subclass of OSError, so a caller that catches OSError gets both the
// missing and the unreadable file. Unreadable leaves the switch for the return below, which also
// gives the function a result for a value outside the cases.
PyObject* LoadErrorType(SceneLoadError::Kind kind) {
    switch (kind) {
        case SceneLoadError::Kind::Missing:
            return PyExc_FileNotFoundError;
        case SceneLoadError::Kind::Invalid:
            return PyExc_ValueError;
        case SceneLoadError::Kind::Unreadable:
            break;
    }
    return PyExc_OSError;
}

std::unique_ptr<PyScene> Load(const std::filesystem::path& path) {
    try {
        return NewScene(LoadSceneFile(path.string()));
    } catch (const SceneLoadError& e) {
        Raise(LoadErrorType(e.What()), path.string() + ": " + e.what());
    }
}

// A failure arrives in three ways: a form that cannot hold the scene becomes ValueError, a failed
// write OSError, and a file that could not be created comes back as a status and becomes OSError
// too. Raise leaves by an exception, so `busy` is released on each of these paths.
void Save(PyScene& s, const std::filesystem::path& path) {
    const BusyScene busy(s);
    SaveStatus status = SaveStatus::Saved;
    try {
        status = SaveSceneFile(path.string(), s.scene.table, s.scene.options, s.scene.layout);
    } catch (const SceneFormError& e) {
        Raise(PyExc_ValueError, path.string() + ": " + e.what());
    } catch (const ParameterFileError& e) {
        Raise(PyExc_OSError, path.string() + ": " + e.what());
    }
    if (status == SaveStatus::CannotCreate) {
        Raise(PyExc_OSError, path.string() + ": cannot create the file");
    }
}

// `count` records, every one Unused and zero, as the editor's CLEAR ABOVE leaves them.
std::unique_ptr<PyScene> EmptyScene(std::int64_t count) {
    // Checked on the 64-bit value, before the cast to int below could cut it down: 4294967296
    // would become 0 and pass as an empty scene.
    if (count < 0 || count > kMaxPersonCount) {
        throw py::value_error("a scene holds 0 to " + std::to_string(kMaxPersonCount) +
                              " persons, not " + std::to_string(count));
    }
    PersonTable table(static_cast<int>(count));
    for (int i = 0; i < table.Count(); ++i) ClearRecord(table, i);
    // Only the table is given. With no records listed as lacking an Activity, check() has nothing
    // to say on that point for such a scene.
    return NewScene({std::move(table)});
}

std::unique_ptr<PyScene> DefaultSceneOf() {
    PersonTable table{};
    DefaultScene(table);
    return NewScene({std::move(table)});
}

std::unique_ptr<PyScene> FromJson(const std::string& text) {
    try {
        return NewScene(SceneFromJsonText(text));
    } catch (const SceneJsonError& e) {
        Raise(PyExc_ValueError, e.what());
    }
}

std::string ToJson(PyScene& s) {
    // Reading takes the flag as well: a run in another thread steps without the GIL, so text made
    // meanwhile could mix records of two frames.
    const BusyScene busy(s);
    return SceneToJsonText(s.scene.table, s.scene.options, s.scene.layout);
}

std::unique_ptr<PyScene> Copy(PyScene& s) {
    const BusyScene busy(s);
    // Built from its parts because the atomic flag makes PyScene itself impossible to copy. The
    // copy starts with its own flag cleared, although the source's is set at this moment.
    return std::make_unique<PyScene>(s.scene, s.withoutActivity);
}

// The doubtful values of the scene, as vandro-sim check lists them.
py::list Check(PyScene& s, const py::object& problemType) {
    // The problems are collected in C++ first and turned into Python objects after the inner block
    // has released the scene. Calling problemType runs Python code, during which another thread
    // may get the GIL; it can then use the scene without meeting the busy error.
    std::vector<RecordProblem> problems;
    {
        const BusyScene busy(s);
        problems = CheckTable(s.scene.table, s.withoutActivity);
    }
    py::list listed;
    for (const RecordProblem& problem : problems) {
        listed.append(problemType(problem.person, problem.field, problem.reason));
    }
    return listed;
}

// A pickled scene is all of it but the generator, which every run seeds anew: the binary scene
// file's bytes (records, the persons sought of a large table, options), the used count and the
// records its JSON gave without an Activity.
py::tuple PickleState(PyScene& s) {
    const BusyScene busy(s);
    const std::vector<unsigned char> file =
        SceneFileBytes(s.scene.table, s.scene.options, s.scene.layout);
    // The bytes are given with their length, as the file's contents may hold zeros. The used count
    // travels beside them because the table cannot tell it: it is the count as last taken, which
    // writes through `persons` do not update. Unpickle reads the three entries by position, so
    // their order and number must change in both places.
    return py::make_tuple(py::bytes(reinterpret_cast<const char*>(file.data()), file.size()),
                          s.scene.usedCount, s.withoutActivity);
}

std::unique_ptr<PyScene> Unpickle(const py::tuple& state) {
    if (state.size() != 3) throw py::value_error("not a pickled vandro.Scene");
    // pybind11 copies a bytes object into a std::string as it is, without decoding. The span below
    // points into this copy, which therefore has to live until DecodeSceneFile returns.
    const auto file = state[0].cast<std::string>();
    SceneContent content;
    try {
        content = DecodeSceneFile(std::span<const unsigned char>(
            reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    } catch (const SceneFileError& e) {
        throw py::value_error(std::string("not a pickled vandro.Scene: ") + e.what());
    }
    auto made = NewScene(std::move(content));
    // Replaces the fresh count NewScene made. Example: a scene loaded with 10 used persons, 2 of
    // them then set Unused through `persons`, still steps with 10 until a set-up. NewScene would
    // count 8 here, and the unpickled scene would step differently from the one pickled.
    made->scene.usedCount = state[1].cast<std::int32_t>();
    made->withoutActivity = state[2].cast<std::vector<int>>();
    return made;
}

// Every protocol reduces a scene as protocol 2 does: copyreg.__newobj__ makes the bare instance
// and __setstate__ fills it. Left to object's own reduction, protocols 0 and 1 would make the
// instance with object.__new__, which cannot make one of a bound C++ class.
py::tuple ReduceEx(const py::object& self, int /*protocol*/) {
    // The result is the triple (function, arguments, state) that pickle expects: on loading it
    // calls __newobj__ with the class and passes the state to __setstate__, which py::pickle binds
    // to Unpickle. The class is taken from the object itself, so an instance of a Python subclass
    // comes back as that subclass.
    const py::object newObject = py::module_::import("copyreg").attr("__newobj__");
    return py::make_tuple(newObject, py::make_tuple(py::type::of(self)),
                          PickleState(self.cast<PyScene&>()));
}

// The wide column of the persons sought, viewed in place like the records; None for a table of
// at most 32768 persons, whose records' SeekPerNum say it.
py::object Targets(const py::object& self) {
    PyScene& s = self.cast<PyScene&>();
    const std::span<std::int32_t> targets = s.scene.table.WideTargets();
    if (targets.empty()) return py::none();
    // Passing `self` as the base makes pybind11 wrap the memory without a copy and keeps the scene
    // alive as long as the array. Without a base the values would be copied, and writes would miss
    // the scene.
    return py::array_t<std::int32_t>({static_cast<py::ssize_t>(targets.size())}, targets.data(),
                                     self);
}

py::array Persons(const py::object& self) {
    // The array holds a plain pointer to the records and can outlive this call by any time. Code
    // that gives a living scene a new or resized table would leave such arrays pointing at the old
    // memory.
    PyScene& s = self.cast<PyScene&>();
    // A view of the table itself: writes go straight into the scene, which the array keeps alive.
    return py::array(PersonDtypeOnce(), {s.scene.table.Count()},
                     {static_cast<py::ssize_t>(sizeof(PersonRecord))},
                     s.scene.table.Records().data(), self);
}

void SetUp(PyScene& s, std::optional<std::uint64_t> seed, bool noise) {
    const BusyScene busy(s);
    // The generator is replaced before ResetScene, so that whatever the set-up draws comes from
    // the given seed. MakeRunGenerator's second argument turns the heading noise off, hence the
    // negation.
    s.scene.random = MakeRunGenerator(seed, !noise);
    // Needed even after a load: Activity may have been changed through `persons` since the last
    // count, and the step divides by this number.
    RecountUsed(s.scene);
    ResetScene(s.scene);
}

void Step(PyScene& s, std::int64_t frames) {
    RequireFrameCount(frames);
    const BusyScene busy(s);
    // Made before the GIL is released, as its constructor imports a Python module. The release
    // below is declared last and so ends first: when AfterFrame throws, the GIL is back before the
    // exception reaches pybind11, and the busy flag is cleared last.
    InterruptCheck interrupt;
    const py::gil_scoped_release release;
    // No generator is made here, so the steps continue with the one the scene has, from set_up, an
    // earlier run or the clock. The null argument is the observer: nothing is recorded.
    RunFrames(s.scene, frames, nullptr,
              [&interrupt](std::int64_t, const PersonTable&) { interrupt.AfterFrame(); });
}

py::object Run(PyScene& s, std::int64_t frames, std::optional<std::uint64_t> seed, bool noise,
               bool signals, bool resume) {
    RequireFrameCount(frames);
    const BusyScene busy(s);
    // The set-up moves persons but changes no Activity, so the Active persons are known now.
    std::vector<int> persons = ActivePersonsOf(s.scene.table);
    const auto count = static_cast<py::ssize_t>(persons.size());
    const auto values = static_cast<py::ssize_t>(kTrajectoryValues);
    // The arrays are made while the GIL is held; the run fills them without it.
    py::array_t<float> trajectory(std::vector<py::ssize_t>{frames + 1, count, values});
    // The signals have no row for frame 0, since no step led to it: row 0 belongs to frame 1.
    // Without `signals` the array is an empty placeholder and is not returned.
    py::array rows = signals ? py::array(SignalDtypeOnce(), std::vector<py::ssize_t>{frames, count})
                             : py::array();
    // An empty span tells the recorder to leave the signals out. It stays empty too for a run of 0
    // frames or without Active persons, where there is no row to fill.
    std::span<SignalRow> rowSpan;
    if (signals) {
        // The untyped memory is written as SignalRow, so the signal dtype must have that struct's
        // offsets and size. The rows are numbered over the whole array, persons within a frame, as
        // RecordSignals counts them.
        rowSpan = {static_cast<SignalRow*>(rows.mutable_data()),
                   static_cast<std::size_t>(rows.size())};
    }
    // Made before the next statement, which moves `persons` into the recorder and leaves the
    // vector without its indices.
    py::object result = AsTrajectory(trajectory, persons);
    RunRecorder recorder(std::move(persons),
                         {trajectory.mutable_data(), static_cast<std::size_t>(trajectory.size())},
                         rowSpan);
    InterruptCheck interrupt;
    {
        const py::gil_scoped_release release;
        s.scene.random = MakeRunGenerator(seed, !noise);
        // The observer is passed only when signals are wanted. The recorder needs it for values
        // the step computes but the record does not hold.
        RunScene(s.scene, RunSettings{frames, resume}, signals ? &recorder.Observer() : nullptr,
                 [&recorder, &interrupt](std::int64_t frame, const PersonTable& table) {
                     // Recorded before the check for Ctrl+C. If that check throws, the arrays are
                     // dropped with the call, while the scene keeps the frame it had reached.
                     recorder.Record(frame, table);
                     interrupt.AfterFrame();
                 });
    }
    if (!signals) return result;
    return py::make_tuple(result, rows);
}

// The picture of a run, drawn by the runner's own picture code: what vandro-sim run --png
// writes for the same scene, seed, frames and options.
RunPictureOptions PictureOptionsOf(const std::string& colourBy, const std::string& colourRange,
                                   bool trails, std::pair<int, int> size) {
    // A name the model does not know gives no signal. The list in the message comes from the model
    // as well, so a new signal appears there by itself, unlike in picture's docstring, which
    // spells the names out.
    const std::optional<ColourSignal> signal = ColourSignalNamed(colourBy);
    if (!signal) {
        throw py::value_error("colour_by must be one of " + ColourSignalNameList() + ", not '" +
                              colourBy + "'");
    }
    if (colourRange != "fixed" && colourRange != "run") {
        throw py::value_error("colour_range must be 'fixed' or 'run', not '" + colourRange + "'");
    }
    constexpr int kMaxSide = 10000;
    const auto [width, height] = size;
    // The picture must reach at least one pixel beyond the arena's left edge: a width of 80 is
    // refused and 81 accepted. The message below states these limits as text, so it has to change
    // together with kArenaLeft or kMaxSide.
    if (width <= kArenaLeft || width > kMaxSide || height < 1 || height > kMaxSide) {
        throw py::value_error(
            "size must be (width, height) in pixels, width 81 to 10000, height "
            "1 to 10000");
    }
    return RunPictureOptions{QSize(width, height), trails, *signal,
                             colourRange == "run" ? ColourRange::RunSoFar : ColourRange::Fixed};
}

void Picture(PyScene& s, std::int64_t frames, const std::filesystem::path& path,
             std::optional<std::uint64_t> seed, bool noise, bool resume,
             const std::string& colourBy, const std::string& colourRange, bool trails,
             std::pair<int, int> size) {
    RequireFrameCount(frames);
    // The options are checked before the flag is taken and the file opened, so a misspelt colour
    // costs neither a run nor a file.
    const RunPictureOptions options = PictureOptionsOf(colourBy, colourRange, trails, size);
    const BusyScene busy(s);
    // Opened before the run, so that a path that cannot be written fails at once and not after a
    // long run. It is an optional because it is constructed inside the try but used after it. An
    // exception before Commit leaves the output uncommitted.
    std::optional<OutputFile> output;
    try {
        output.emplace(path.string());
    } catch (const OutputError& e) {
        Raise(PyExc_OSError, path.string() + ": " + e.what());
    }
    // Made while the GIL is held: with colouring it makes the application its text needs.
    RunPicture picture(s.scene, options);
    InterruptCheck interrupt;
    {
        const py::gil_scoped_release release;
        s.scene.random = MakeRunGenerator(seed, !noise);
        // The picture's observer sees the steps. The callback adds just the set-up, frame 0, which
        // no step shows, and the check for Ctrl+C.
        RunScene(s.scene, RunSettings{frames, resume}, &picture.Observer(),
                 [&](std::int64_t frame, const PersonTable&) {
                     if (frame == 0) picture.DrawSetUp();
                     interrupt.AfterFrame();
                 });
    }
    // Reached with the GIL held again, so Raise may be used from here on. An empty result means
    // that encoding failed; it is caught before Write, and no empty file takes the place of an
    // earlier picture.
    const QByteArray png = picture.EncodePng();
    if (png.isEmpty())
        Raise(PyExc_RuntimeError, path.string() + ": the picture could not be encoded");
    try {
        output->Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        output->Commit();
    } catch (const OutputError& e) {
        Raise(PyExc_OSError, path.string() + ": " + e.what());
    }
}

// A run as a sweep makes it, and its measures by the summary's column names: counts as int,
// the other measures as float, None for a measure with nothing to measure.
py::dict Measure(PyScene& s, std::int64_t frames, std::optional<std::uint64_t> seed, bool noise,
                 bool resume) {
    RequireFrameCount(frames);
    const BusyScene busy(s);
    // Told the length of the run at the start, since follow_gap is taken over its last quarter.
    // The one object is used in two ways below: as the step's observer and, through Frame, as the
    // receiver of the table after each frame.
    RunMetricsRecorder recorder(frames);
    InterruptCheck interrupt;
    {
        const py::gil_scoped_release release;
        s.scene.random = MakeRunGenerator(seed, !noise);
        RunScene(s.scene, RunSettings{frames, resume}, &recorder,
                 [&recorder, &interrupt](std::int64_t frame, const PersonTable& table) {
                     recorder.Frame(frame, table);
                     interrupt.AfterFrame();
                 });
    }
    // The final table completes the measures. From here on the GIL is held again, which building
    // the dict requires.
    const RunMetrics measured = recorder.Finish(s.scene.table);
    py::dict measures;
    for (const MetricInfo& info : kMetrics) {
        const std::optional<double>& value = measured[info.metric];
        // Built from pointer and length, so the name need not end in a zero character.
        const py::str name(info.name.data(), info.name.size());
        if (!value) {
            measures[name] = py::none();
        } else if (info.kind == MetricKind::Count) {
            // The recorder holds every measure as a double; a count is turned back into an integer
            // so that Python shows 3 and not 3.0.
            measures[name] = static_cast<std::int64_t>(*value);
        } else {
            measures[name] = *value;
        }
    }
    return measures;
}

// Counts the table as it is now. After writes to Activity through `persons` this number can differ
// from used_count, which keeps the last count until a set-up.
std::string Repr(const PyScene& s) {
    return "<vandro.Scene: " + std::to_string(CountUsed(s.scene.table)) + " used persons, " +
           std::to_string(ActivePersonsOf(s.scene.table).size()) + " Active>";
}

// Without NumPy the module can make none of its arrays. The usual cause is another python3 first
// on PATH, so the message names the interpreter. It is thrown as a C++ exception, which the
// module's start-up turns into an ImportError of its own, not one chained to NumPy's.
void RequireNumpy() {
    try {
        py::module_::import("numpy");
    } catch (const py::error_already_set& e) {
        // Only a failed import gets the message about the interpreter. Another exception raised
        // while NumPy loads passes on unchanged, so its real cause stays visible.
        if (!e.matches(PyExc_ImportError)) throw;
        const auto text = [](const py::handle& value) {
            return py::str(value).cast<std::string>();
        };
        const py::object interpreter = py::module_::import("sys").attr("executable");
        const py::object version = py::module_::import("platform").attr("python_version")();
        throw std::runtime_error("vandro needs NumPy: " + text(e.value()) + " in " +
                                 text(interpreter) + " (Python " + text(version) +
                                 "). Install NumPy for this interpreter; on Debian "
                                 "python3-numpy serves /usr/bin/python3.");
    }
}

// An IntEnum of the module, for the codes of a record field.
py::object MakeIntEnum(const char* name, const char* doc,
                       std::initializer_list<std::pair<const char*, int>> members) {
    // IntEnum's functional form takes (name, value) pairs and keeps their order. The module name
    // is passed because the enum could not work it out from a call made in C++, and pickle needs
    // it to find the class again.
    py::list items;
    for (const auto& [member, value] : members) items.append(py::make_tuple(member, value));
    py::object made =
        py::module_::import("enum").attr("IntEnum")(name, items, py::arg("module") = "vandro");
    made.attr("__doc__") = doc;
    return made;
}

// The record's fields as the model's field table gives them: name, offset, type, unit, meaning.
py::tuple FieldTable(const py::object& fieldType) {
    // Collected in a list, as the number of fields is not asked for beforehand, and returned as a
    // tuple so that FIELDS cannot be changed from Python.
    py::list fields;
    for (const RecordField& field : RecordFields()) {
        fields.append(fieldType(field.name, field.offset, FieldTypeName(field.kind), field.unit,
                                field.meaning));
    }
    return py::tuple(fields);
}

// The module's help: what it holds, then the record field by field.
std::string ModuleDoc() {
    std::string doc =
        "Vandro's pedestrian model: scenes as NumPy arrays, parameter files and headless runs.\n\n"
        "A run gives what vandro-sim gives for the same scene, seed and frames, to the bit. "
        "Scene() is an empty scene, load(path) reads a parameter file, default_scene() is the "
        "scene without one, from_json(text) reads scene JSON. scene.persons is the table as an "
        "array of person_dtype that views the scene; scene.run(frames, seed=1) runs it.\n\n"
        "Units: world units for places (the arena is 1000 by 800, its origin at the centre, y "
        "up), radians for angles (counter-clockwise from +x), frames for time; signal units are "
        "the closeness scale of the loops, 255 at distance 0. Activity and SeekMode name the "
        "codes of those fields.\n\n"
        "The person record, 160 bytes (FIELDS holds it as (name, offset, type, unit, "
        "meaning)):\n";
    // Each resize pads the line to a column: the offset starts at 16, the type at 20, the rest at
    // 29. "  PosX" has 6 characters and gets 10 spaces. An offset of three digits and its space
    // fill columns 16 to 19 exactly. resize also cuts, so a name of more than 14 characters would
    // lose its end.
    for (const RecordField& field : RecordFields()) {
        std::string line = "  " + std::string(field.name);
        line.resize(16, ' ');
        line += std::to_string(field.offset) + " ";
        line.resize(20, ' ');
        line += FieldTypeName(field.kind);
        line.resize(29, ' ');
        // The colon belongs to the unit; a field without one shows its meaning straight after the
        // type.
        line += std::string(field.unit) + (field.unit.empty() ? "" : ": ");
        doc += line + std::string(field.meaning) + "\n";
    }
    return doc;
}

void DefineCodesAndFields(py::module_& m) {
    m.attr("Activity") = MakeIntEnum("Activity",
                                     "The codes of a record's Activity: UNUSED takes no part, "
                                     "INACTIVE is a fixed obstacle, ACTIVE a walker.",
                                     {{"UNUSED", Activity::Unused},
                                      {"INACTIVE", Activity::Inactive},
                                      {"ACTIVE", Activity::Active}});
    m.attr("SeekMode") = MakeIntEnum("SeekMode",
                                     "The codes of a record's SeekMode: what the person seeks. "
                                     "NONE nothing, DESTINATION its destination (DestX, DestY), "
                                     "PERSON the person SeekPerNum.",
                                     {{"NONE", SeekMode::SeekNone},
                                      {"DESTINATION", SeekMode::SeekDestination},
                                      {"PERSON", SeekMode::SeekPerson}});
    // The field order here is the argument order in FieldTable, which fills the entries by
    // position. The same type is published as Field, under the name and module given here, so
    // pickled entries of FIELDS can be loaded.
    const py::object fieldType =
        py::module_::import("collections")
            .attr("namedtuple")("Field",
                                py::make_tuple("name", "offset", "type", "unit", "meaning"),
                                py::arg("module") = "vandro");
    fieldType.attr("__doc__") =
        "A field of the person record: its name in person_dtype, its byte offset, its NumPy "
        "type, its unit and what it means.";
    m.attr("Field") = fieldType;
    m.attr("FIELDS") = FieldTable(fieldType);
}

void DefineScene(py::module_& m) {
    // Made before the class, because the binding of check() captures it by value and so holds its
    // own reference: replacing vandro.Problem from Python does not change what check() returns.
    const py::object problemType =
        py::module_::import("collections")
            .attr("namedtuple")("Problem", py::make_tuple("person", "field", "reason"),
                                py::arg("module") = "vandro");
    problemType.attr("__doc__") =
        "A doubtful value of a scene, as scene.check() and vandro-sim check tell it: the "
        "person's record index, the field and why the value is doubtful.";
    m.attr("Problem") = problemType;
    // A PyScene can be neither copied nor moved because of its atomic flag, so the constructor,
    // copy and unpickling all work through functions that return a unique_ptr, which pybind11
    // takes over as the owner.
    py::class_<PyScene>(m, "Scene",
                        "A scene: its table of person records (256 in a parameter file's scene), "
                        "its options, the used-person count the step divides by, and the random "
                        "generator of its runs.")
        .def(py::init(&EmptyScene), py::arg("count") = kFilePersonCount,
             "__init__(self, count=256)\n--\n\n"
             "An empty scene of `count` records (0 to 16777216), every one Unused and zero. A "
             "parameter file holds 256; a scene of more than 32768 keeps whom each person "
             "follows in `targets`.")
        .def_property_readonly("persons", &Persons,
                               "The records as a structured array of person_dtype viewing the "
                               "scene's own memory: a write through it changes the scene. FIELDS "
                               "gives each field's unit and meaning.")
        .def_property_readonly("targets", &Targets,
                               "In a scene of more than 32768 persons, whom each person follows "
                               "in SeekMode 2, as an int32 array viewing the scene (SeekPerNum "
                               "is then not read); None in a smaller scene.")
        .def_property_readonly(
            "used_count", [](const PyScene& s) { return s.scene.usedCount; },
            "The used persons (Inactive and Active) as last counted, by the load or by set_up; "
            "the step divides the crowding by it.")
        .def("save", &Save, py::arg("path"),
             "save(self, path)\n--\n\n"
             "Writes the scene in the form the name asks for: scene JSON (.json), the binary "
             "scene file (.vsc) or, for any other name, a parameter file (40960 bytes, at most "
             "256 persons and no options), through a temporary file that replaces the target "
             "only when complete. Raises ValueError for a scene the form cannot hold, before "
             "anything is written, and OSError for a file that cannot be written, each naming "
             "the file and the reason.")
        .def("to_json", &ToJson,
             "to_json(self)\n--\n\n"
             "The scene as scene JSON text, every record and the options, as vandro-sim dump "
             "writes it.")
        .def("set_up", &SetUp, py::arg("seed") = py::none(), py::arg("noise") = true,
             "set_up(self, seed=None, noise=True)\n--\n\n"
             "The scene set-up of a run: the generator seeded with `seed` (an integer from 0 to "
             "2**64 - 1; from the clock when None; the same seed gives the same run), the "
             "heading noise on or off, the used persons counted, obstacles scattered and Active "
             "persons put at their initial place and heading.")
        .def("step", &Step, py::arg("frames") = 1,
             "step(self, frames=1)\n--\n\n"
             "Steps `frames` frames (0 to MAX_RUN_FRAMES) from the table as it is, without a "
             "set-up. Releases the GIL while it steps; on the main thread Ctrl+C stops it within "
             "a tenth of a second.")
        .def("run", &Run, py::arg("frames"), py::kw_only(), py::arg("seed") = py::none(),
             py::arg("noise") = true, py::arg("signals") = false, py::arg("resume") = false,
             "run(self, frames, *, seed=None, noise=True, signals=False, resume=False)\n--\n\n"
             "set_up(seed, noise) (without putting the persons at their start when `resume`), "
             "then `frames` steps (0 to MAX_RUN_FRAMES), as vandro-sim run does. Returns the "
             "trajectory, a Trajectory: a float32 array of shape (frames + 1, Active persons, 3) "
             "of x, y (world units) and heading (radians), frame 0 first, persons in index order, "
             "whose `persons` holds the record index of each column; with "
             "`signals` also a signal_dtype array of shape (frames, Active persons): each "
             "stepped person's loops after frames 1 to `frames`. Releases the GIL while it "
             "steps; on the main thread Ctrl+C stops it within a tenth of a second.")
        .def("picture", &Picture, py::arg("frames"), py::arg("path"), py::kw_only(),
             py::arg("seed") = py::none(), py::arg("noise") = true, py::arg("resume") = false,
             py::arg("colour_by") = "none", py::arg("colour_range") = "fixed",
             py::arg("trails") = false, py::arg("size") = std::pair<int, int>{1080, 800},
             "picture(self, frames, path, *, seed=None, noise=True, resume=False, "
             "colour_by='none', colour_range='fixed', trails=False, size=(1080, 800))\n--\n\n"
             "Runs as run does and writes a PNG picture of the last frame to `path`, drawn as "
             "the window draws it: the same file as vandro-sim run --png with --colour-by, "
             "--colour-range, --trails and --size. colour_by fills the walkers' circles by a "
             "signal ('none', 'speed', 'crowding', 'AvoidProxErr', 'AvoidDirErr', "
             "'SeekProxErr', 'SeekDirErr', 'DestProxErr', 'DestDirErr', 'heading'), with a "
             "legend; colour_range 'run' spans the run's range so far instead of the signal's "
             "fixed one. size is (width, height) in pixels. Raises ValueError for a bad option "
             "and OSError naming the file when it cannot be written.")
        .def("measure", &Measure, py::arg("frames"), py::kw_only(), py::arg("seed") = py::none(),
             py::arg("noise") = true, py::arg("resume") = false,
             "measure(self, frames, *, seed=None, noise=True, resume=False)\n--\n\n"
             "Runs as run does and returns the measures of the run that vandro-sim sweep writes "
             "as a summary row, by its column names (the README's \"Sweep summaries\"): "
             "seekers, arrived and overlap_frames (int); mean_arrival_frame (frames), "
             "closest_approach, follow_gap and mean_final_distance (world units) and mean_speed "
             "(world units a frame), as float; None for a measure with nothing to measure. "
             "follow_gap is the followers' mean distance to the person sought over the last "
             "quarter of the run.")
        .def(
            "check", [problemType](PyScene& s) { return Check(s, problemType); },
            "check(self)\n--\n\n"
            "The scene's doubtful values, as vandro-sim check lists them: a list of Problem "
            "(person, field, reason) in record order. A scene loads whatever its records hold; "
            "these are the values the step does not take as the field means them: an Activity "
            "or a SeekMode outside its codes (Activity, SeekMode), a follower whose person "
            "sought is outside the table, and a record its JSON gave without an Activity, "
            "while its Activity is still 0.")
        .def("copy", &Copy,
             "copy(self)\n--\n\n"
             "An independent copy: table, used count and generator.")
        .def("__copy__", &Copy, "__copy__(self)\n--\n\nAs copy().")
        .def(
            "__deepcopy__", [](PyScene& s, const py::object&) { return Copy(s); }, py::arg("memo"),
            "__deepcopy__(self, memo)\n--\n\nAs copy().")
        .def("__repr__", &Repr, "__repr__(self)\n--\n\nThe used and the Active persons.")
        .def(py::pickle(&PickleState, &Unpickle))
        .def("__reduce_ex__", &ReduceEx, py::arg("protocol"),
             "__reduce_ex__(self, protocol)\n--\n\n"
             "Pickles the whole scene but its generator, under every protocol: records, "
             "targets, options and used count.");
}

// These make scenes from a source, where the constructor makes an empty one. All three end in
// NewScene, so a scene arrives with its used persons counted and can be stepped without set_up.
void DefineFunctions(py::module_& m) {
    m.def("load", &Load, py::arg("path"),
          "load(path)\n--\n\n"
          "Reads a scene file (a str or a path) of the form its name asks for: scene JSON "
          "(.json), the binary scene file (.vsc) or, for any other name, a parameter file (its "
          "first 40960 bytes). Raises FileNotFoundError, OSError (cannot be read) or ValueError "
          "(not a scene of that form), each naming the file and the reason.");
    m.def("default_scene", &DefaultSceneOf,
          "default_scene()\n--\n\n"
          "The scene without a file, 256 records: one walker from (-450, 100) to (450, -350), the "
          "other 255 records Unused.");
    m.def("from_json", &FromJson, py::arg("text"),
          "from_json(text)\n--\n\n"
          "Builds a scene from scene JSON text (as to_json and vandro-sim dump write it). "
          "Raises ValueError naming the place and the reason.");
}

}  // namespace
}  // namespace vandro

// The first argument must be the name Python imports. An exception that leaves this block makes
// the import fail, so there is no half-filled module.
PYBIND11_MODULE(vandro, m) {
    using namespace vandro;
    // Comes first, as the dtypes and the Trajectory class below cannot be made without NumPy, and
    // their own failure would not name the interpreter.
    RequireNumpy();
    // Every function's docstring starts with its signature in the interpreter's own form, so
    // that inspect.signature and help() show the real parameters.
    py::options options;
    // The setting lasts as long as `options` lives, so the object stays in scope until the last
    // definition, including those of DefineMeasures. Without it pybind11 would put its own
    // signature line before the one in each docstring.
    options.disable_function_signatures();
    m.doc() = ModuleDoc();
    m.attr("__version__") = VANDRO_VERSION;
    m.attr("person_dtype") = PersonDtypeOnce();
    m.attr("signal_dtype") = SignalDtypeOnce();
    m.attr("PERSON_COUNT") = kFilePersonCount;
    m.attr("MAX_PERSON_COUNT") = kMaxPersonCount;
    m.attr("MAX_RUN_FRAMES") = kMaxRunFrames;
    // The name must stay "Trajectory": pickle looks a trajectory's class up in this module under
    // the name the class was given.
    m.attr("Trajectory") = TrajectoryTypeOnce();
    DefineCodesAndFields(m);
    DefineScene(m);
    DefineFunctions(m);
    DefineMeasures(m);
}
