/*
 * Defines the sweep and merge sub-commands and passes what was parsed to SweepCommand or
 * MergeCommand. The constructor binds the options to members, the caller then parses, and Chosen
 * and Run come after that. Run reads the numbers kept as text into sweepOptions_ first. Seeds,
 * frames and jobs are read with the same bounds the parser checked them against, so a change to
 * one side must be made on the other.
 */
#include "cli/sweep/sweep_arguments.h"

#include <unistd.h>

#include <cstdint>

#include "cli/argument_checks.h"
#include "cli/command_files.h"
#include "cli/sweep/sweep_plan.h"
#include "model/scene.h"

namespace vandro {
namespace {

// Used by both the check of --jobs and its reading in Run, which dereferences the result untested.
constexpr unsigned kMostJobs = 4096;

void AddPlotOptions(CLI::App& command, std::string& plot, std::string& metric) {
    CLI::Option* plotOption =
        command
            .add_option("--plot", plot,
                        "Write a PNG of --metric against the varied value: mean and spread")
            ->check(FileName());
    CLI::Option* metricOption =
        command.add_option("--metric", metric, "The measure to plot, a column of the summary");
    // Each option needs the other, so one given alone already fails in the parse.
    plotOption->needs(metricOption);
    metricOption->needs(plotOption);
}

// The numbers as text: `seeds`, `frames` and `jobs` are read after the parse.
CLI::App* AddSweep(CLI::App& app, SweepCommandOptions& options, std::string& seeds,
                   std::string& frames, std::string& jobs) {
    CLI::App* sweep = app.add_subcommand(
        "sweep", "Run a scene for every combination of varied fields and seeds; one row a run");
    sweep->add_option("scene", options.scene, "Parameter file (.per) every run starts from")
        ->required();
    // Each --vary takes a single value. Without that limit an option bound to a list would also
    // swallow the words after it, such as the scene's name.
    sweep
        ->add_option("--vary", options.vary,
                     "persons[FIRST..LAST].FIELD=START:STOP:STEP or =V1,V2,...; "
                     "once for each field varied")
        ->required()
        ->allow_extra_args(false);
    // Kept so that --seed-list can exclude it: seeds are either counted or listed. With neither,
    // the sweep runs seed 1 alone.
    CLI::Option* seedsOption =
        sweep->add_option("--seeds", seeds, "Run each combination with seeds 1 to N")
            ->check(DecimalNumber(std::uint64_t{1}, std::uint64_t{kMaxSweepRuns}))
            ->type_name("N");
    sweep->add_option("--seed-list", options.seedList, "Run each combination with these seeds")
        ->excludes(seedsOption);
    // The bound text already holds the default number, which capture_default_str puts into the
    // help.
    sweep->add_option("--frames", frames, "Frames of each run")
        ->check(DecimalNumber(std::int64_t{0}, kMaxRunFrames))
        ->type_name("N")
        ->capture_default_str();
    sweep->add_flag("--no-noise", options.noNoise, "No random heading noise");
    sweep->add_option("--jobs", jobs, "Runs at a time (default: every core)")
        ->check(DecimalNumber(1u, kMostJobs))
        ->type_name("J");
    sweep->add_option("--shard", options.shard,
                      "K/N: only the runs whose index is K modulo N, for vandro-sim merge");
    AddPlotOptions(*sweep, options.plot, options.metric);
    sweep->add_option("-o,--output", options.output, "Summary CSV to write, - for the output")
        ->required()
        ->check(FileName());
    sweep
        ->add_option("--measure", options.measures,
                     "Add a measure column (docs/measures.md): mean_density:area=K, "
                     "mean_voronoi_density:area=K, mean_area_speed:area=K, "
                     "mean_voronoi_speed:area=K, flow:line=K, mean_time_gap:line=K, "
                     "mean_travel_time:area=K, mean_travel_time (of the persons that left "
                     "through the scene's exits); may be given again")
        ->type_name("NAME");
    sweep
        ->add_option("--series", options.series,
                     "Write every run's measure tables, frame by frame, to one SQLite file")
        ->check(FileName());
    return sweep;
}

CLI::App* AddMerge(CLI::App& app, MergeCommandOptions& options) {
    CLI::App* merge = app.add_subcommand(
        "merge", "Join the shards of a sweep into the summary of the whole sweep");
    merge->add_option("shards", options.shards, "Every shard's summary CSV")->required();
    AddPlotOptions(*merge, options.plot, options.metric);
    merge->add_option("-o,--output", options.output, "Summary CSV to write, - for the output")
        ->required()
        ->check(FileName());
    return merge;
}

}  // namespace

SweepArguments::SweepArguments(CLI::App& app)
    : sweep_(AddSweep(app, sweepOptions_, seeds_, frames_, jobs_)),
      merge_(AddMerge(app, mergeOptions_)) {
    // Scale, geometry and the two options below go to sweep alone, since merge joins summaries
    // already computed and runs no scene.
    scale_.AddTo(*sweep_);
    sweep_
        ->add_option("--cut-off", cutOff_,
                     "Cut each Voronoi cell to a circle of this radius around its person, metres")
        ->check(Scale())
        ->type_name("R");
    sweep_->add_option("--flow-window", flowWindow_, "Seconds of the sliding window of the flow")
        ->check(Scale())
        ->type_name("S");
}

bool SweepArguments::Chosen() const { return sweep_->parsed() || merge_->parsed(); }

int SweepArguments::Run(std::ostream& err) {
    // The numbers read below are all sweep's, so merge leaves before them.
    if (merge_->parsed()) return MergeCommand(mergeOptions_, err);
    // The parser has checked the numbers: each is read as it was checked.
    if (!seeds_.empty()) {
        sweepOptions_.seeds = ParseDecimal(seeds_, std::uint64_t{1}, std::uint64_t{kMaxSweepRuns});
    }
    // Needs no test for empty text, unlike its neighbours, because frames_ starts as the default
    // written out.
    sweepOptions_.frames = *ParseDecimal(frames_, std::int64_t{0}, kMaxRunFrames);
    // Without --jobs the field keeps its initial value; the sweep takes a 0 there as every
    // available core.
    if (!jobs_.empty()) sweepOptions_.jobs = *ParseDecimal(jobs_, 1u, kMostJobs);
    // The bar redraws its line with carriage returns, which suits a terminal but would clutter a
    // log file.
    sweepOptions_.showProgress = ::isatty(STDERR_FILENO) == 1;
    sweepOptions_.units = scale_.Units();
    const auto geometry = scale_.Geometry(err);
    // Geometry has already written the reason to err. An empty geometry is no failure: the sweep
    // then measures the scene's own areas and lines.
    if (!geometry) return kExitBadInput;
    sweepOptions_.geometry = *geometry;
    // Left unset when not given, and likewise the window below keeps its default.
    if (!cutOff_.empty()) sweepOptions_.cutOff = *ParseScale(cutOff_);
    if (!flowWindow_.empty()) sweepOptions_.flowWindow = *ParseScale(flowWindow_);
    return SweepCommand(sweepOptions_, err);
}

}  // namespace vandro
