/*
 * Defines the options of the measure sub-command and turns what was typed into the options
 * MeasureCommand takes. Work happens in two stages. While the command line is parsed, the parser
 * writes file names and flags straight into options_ and keeps the numbers as text in their own
 * fields, after checking them. Run then converts those texts, adds the units and geometry from
 * scale_, and hands the finished options to MeasureCommand. Run takes the parser's checks as done,
 * so it must come after a successful parse.
 */
#include "cli/measure_arguments.h"

#include <cstdint>
#include <limits>

#include "cli/argument_checks.h"
#include "cli/command_files.h"
#include "model/scene.h"

namespace vandro {

MeasureArguments::MeasureArguments(CLI::App& app)
    : measure_(
          app.add_subcommand("measure",
                             "Measure runs: densities, speeds, flows, crossings, passages and the "
                             "fundamental diagram, in metres and seconds (docs/measures.md)")) {
    CLI::App& m = *measure_;
    m.add_option("inputs", options_.inputs,
                 "Trajectories the runner wrote (.sqlite, .sqlite3, .db, .npy) or scene files "
                 "(.per, .json, .vsc) to run, one run each; or a sweep's series (sweep --series) "
                 "to draw with --fundamental-diagram")
        ->required();
    scale_.AddTo(m);
    // The default stays the text "300" from the class, shown in the help by capture_default_str
    // and converted by Run like a typed value.
    m.add_option("--frames", frames_, "Frames of a scene's run")
        ->check(DecimalNumber<std::int64_t>(0, kMaxRunFrames))
        ->type_name("N")
        ->capture_default_str();
    m.add_option("--seed", seed_, "Seed of a scene's run (default: from the clock)")
        ->check(DecimalNumber<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()))
        ->type_name("N");
    m.add_flag("--no-noise", options_.noNoise, "A scene's run without heading noise");
    m.add_option("--cut-off", cutOff_,
                 "Cut each Voronoi cell to a circle of this radius around its person, metres")
        ->check(Scale())
        ->type_name("R");
    m.add_option("--flow-window", flowWindow_, "Seconds of the sliding window of the flow")
        ->check(Scale())
        ->type_name("S")
        ->capture_default_str();
    m.add_option("-o,--output", options_.output,
                 "Write every table to one SQLite file (area_frames, line_frames, crossings, "
                 "time_gaps, passages)")
        ->check(FileName());
    // Only taken as text here. CsvRequests splits it and refuses an unknown table once the command
    // runs.
    m.add_option("--csv", options_.csv,
                 "Write one table to a CSV, as TABLE=FILE; may be given again")
        ->type_name("TABLE=FILE");
    m.add_option("--fundamental-diagram", options_.diagram,
                 "Write a PNG of speed and flow against density over the steady state")
        ->check(FileName());
    m.add_option("--steady", options_.steady,
                 "FROM:TO, the frames of the steady state (default: the second half of each run)")
        ->type_name("FROM:TO");
    // The check bounds the number only. Whether an area K exists depends on the inputs, so
    // MeasureCommand tests that after opening them.
    m.add_option("--fd-area", diagramArea_, "The area the fundamental diagram is of")
        ->check(DecimalNumber<std::int64_t>(0, std::numeric_limits<std::int32_t>::max()))
        ->type_name("K")
        ->capture_default_str();
    m.add_option("--fd-density", diagramDensity_,
                 "The density and speed of the diagram: voronoi (default) or classic")
        ->check(CLI::IsMember({"voronoi", "classic"}))
        ->type_name("voronoi|classic");
}

int MeasureArguments::Run(std::ostream& err) {
    options_.units = scale_.Units();
    const auto geometry = scale_.Geometry(err);
    if (!geometry) return kExitBadInput;
    options_.geometry = *geometry;
    // Dereferenced without a test because the option's check has the same range, 0 to
    // kMaxRunFrames. Change both limits together, or a value the parser lets through could give an
    // empty result here.
    options_.frames = *ParseDecimal(frames_, std::int64_t{0}, kMaxRunFrames);
    // An empty text means the option was not given, and the field in options_ then keeps its
    // initial value. The cut-off below works the same way.
    if (!seed_.empty()) {
        options_.seed =
            ParseDecimal(seed_, std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max());
    }
    if (!cutOff_.empty()) options_.cutOff = *ParseScale(cutOff_);
    options_.flowWindow = *ParseScale(flowWindow_);
    options_.diagramArea = *ParseDecimal(diagramArea_, std::int64_t{0},
                                         std::int64_t{std::numeric_limits<std::int32_t>::max()});
    // The parser admits just the two words, so everything other than "classic" means voronoi.
    options_.classicDiagram = diagramDensity_ == "classic";
    return MeasureCommand(options_, err);
}

}  // namespace vandro
