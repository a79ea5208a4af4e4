#include "cli/sweep/sweep_command.h"

#include <chrono>
#include <numeric>
#include <optional>

#include "base/message_text.h"
#include "base/output_file.h"
#include "cli/command_files.h"
#include "cli/progress_bar.h"
#include "cli/sweep/sweep_measures.h"
#include "cli/sweep/sweep_plan.h"
#include "cli/sweep/sweep_plot.h"
#include "cli/sweep/sweep_runs.h"
#include "cli/sweep/sweep_summary.h"
#include "formats/table_outputs.h"
#include "model/scene.h"

namespace vandro {
namespace {

std::vector<std::uint64_t> SweepSeeds(const SweepCommandOptions& options) {
    if (!options.seedList.empty()) {
        try {
            return ParseSeedList(options.seedList);
        } catch (const SweepArgumentError& e) {
            throw SweepArgumentError(std::string("--seed-list: ") + e.what());
        }
    }
    const std::uint64_t count = options.seeds.value_or(1);
    if (count < 1 || count > kMaxSweepRuns) {
        throw SweepArgumentError("--seeds: from 1 to " + std::to_string(kMaxSweepRuns));
    }
    std::vector<std::uint64_t> seeds(static_cast<std::size_t>(count));
    std::iota(seeds.begin(), seeds.end(), std::uint64_t{1});
    return seeds;
}

Shard SweepShard(const std::string& text) {
    if (text.empty()) return Shard{};
    try {
        return ParseShard(text);
    } catch (const SweepArgumentError& e) {
        throw SweepArgumentError(std::string("--shard: ") + e.what());
    }
}

// The summary and the plot each to a file of its own.
bool SummaryAndPlotApart(const std::string& output, const std::string& plot, std::ostream& err) {
    const NamedOutput named[] = {{"-o", output}, {"--plot", plot}};
    return OutputsApart(named, err);
}

void CheckPlotArguments(const std::string& plot, const std::string& metric) {
    if (plot.empty()) return;
    if (metric.empty()) throw SweepArgumentError("--plot needs --metric NAME");
    try {
        CheckPlotMetric(metric);
    } catch (const SweepArgumentError& e) {
        throw SweepArgumentError(std::string("--metric: ") + e.what());
    }
}

SweepPlan CheckedSweep(const SweepCommandOptions& options, Shard& shard) {
    if (options.frames < 0 || options.frames > kMaxRunFrames) {
        throw SweepArgumentError("--frames: from 0 to " + std::to_string(kMaxRunFrames));
    }
    SweepPlan plan = MakeSweepPlan(options.vary, SweepSeeds(options));
    shard = SweepShard(options.shard);
    CheckPlotArguments(options.plot, options.metric);
    if (!options.plot.empty() && plan.Variations().size() != 1) {
        throw SweepArgumentError("--plot needs a sweep of one --vary; this one has " +
                                 std::to_string(plan.Variations().size()));
    }
    if (!options.plot.empty() && !options.shard.empty()) {
        throw SweepArgumentError(
            "--plot needs the whole sweep; plot the merged shards with vandro-sim merge --plot");
    }
    return plan;
}

// The summary, its plot and the series, opened before the runs start, so that a long sweep is
// not lost to a bad name at its end.
struct SweepOutputs {
    std::optional<OutputFile> summary;
    std::optional<OutputFile> plot;
    std::optional<OutputFile> series;

    // False, with a message for each bad name, when any could not be opened.
    bool Open(const std::string& summaryName, const std::string& plotName,
              const std::string& seriesName, std::ostream& err) {
        bool opened = OpenOutput(summary, summaryName, err);
        if (!plotName.empty()) opened = OpenOutput(plot, plotName, err) && opened;
        if (!seriesName.empty()) {
            opened = OpenOutput(series, seriesName, err, OutputFile::Temporary::Named) && opened;
        }
        return opened;
    }
};

// The measure columns and the series: the columns asked for, and the plotted one when it is a
// measure column not asked for; the geometry and scale of the scene or of the command line.
SweepMeasures MeasuresOf(const SweepCommandOptions& options, const SceneOptions& scene,
                         const SceneLayout& layout) {
    SweepMeasures measures;
    std::vector<std::string> names = options.measures;
    if (!options.plot.empty() && IsMeasureColumnName(options.metric) &&
        std::ranges::find(names, options.metric) == names.end()) {
        names.push_back(options.metric);
    }
    for (const std::string& name : names) {
        try {
            measures.columns.push_back(ParseMeasureColumn(name));
        } catch (const SweepArgumentError& e) {
            throw SweepArgumentError(std::string("--measure: ") + e.what());
        }
    }
    measures.series = !options.series.empty();
    const SceneUnits units = options.units.Over(scene.units);
    MeasureSettings& settings = measures.settings;
    settings.metresPerUnit = units.metresPerUnit;
    settings.secondsPerFrame = units.secondsPerFrame;
    settings.cutOff = options.cutOff;
    settings.flowWindow = options.flowWindow;
    settings.limits = WalkableLimitsOf(layout, scene);
    try {
        settings.geometry = GeometryInMetres(
            options.geometry.Empty() ? scene.measurement : options.geometry, units);
    } catch (const GeometryError& e) {
        throw SweepArgumentError(e.what());
    }
    // A scene with exits has its exits table to measure without any geometry.
    if (measures.series && settings.geometry.areas.empty() && settings.geometry.lines.empty() &&
        layout.exits.empty()) {
        throw SweepArgumentError("--series: nothing to measure: give --area or --line");
    }
    CheckColumns(measures);
    return measures;
}

void RunWithProgress(const PersonTable& scene, const SweepPlan& plan,
                     const SweepRunSettings& settings, Shard shard,
                     const SweepCommandOptions& options, const RunConsumer& onRun,
                     std::ostream& err) {
    std::optional<RunsProgressBar> bar;
    if (options.showProgress) {
        bar.emplace(err, static_cast<std::int64_t>(shard.RunCount(plan.RunCount())));
    }
    const auto start = std::chrono::steady_clock::now();
    double shownAt = -1.0;
    const auto onProgress = [&](std::size_t done) {
        if (!bar) return;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // A few times a second, and the last count, which comes once every run has ended.
        constexpr double kRedrawSeconds = 0.25;
        const bool last = done == shard.RunCount(plan.RunCount());
        if (!last && elapsed.count() - shownAt < kRedrawSeconds) return;
        shownAt = elapsed.count();
        bar->Update(static_cast<std::int64_t>(done), elapsed.count());
    };
    const unsigned jobs = options.jobs > 0 ? options.jobs : AvailableCores();
    RunSweep(scene, plan, settings, shard, jobs, onRun, onProgress);
    if (bar) bar->Finish();
}

// Runs the sweep and writes its summary row by row as the runs end, in run order, so that the
// memory stays flat whatever the number of runs; the plot takes each row as it is written.
int RunAndWrite(const SceneContent& content, const SweepPlan& plan, Shard shard,
                const SweepCommandOptions& options, SweepOutputs& outputs, std::ostream& err) {
    const PersonTable& scene = content.table;
    const SweepMeasures measures =
        MeasuresOf(options, content.options, content.layout);  // checked before
    const SweepRunSettings settings{options.frames, options.noNoise, content.options, &measures,
                                    content.layout};
    std::ostream& summary = outputs.summary->Text();
    if (!options.shard.empty()) {
        const std::uint64_t fingerprint = SweepFingerprint(scene, plan, settings);
        summary << FormatShardLine(ShardLine{shard, plan.RunCount(), fingerprint}) << '\n';
    }
    const std::string header = SummaryHeader(plan, measures.columns);
    summary << header << '\n';
    std::optional<MetricPlotter> plotter;
    if (outputs.plot) plotter.emplace(header, options.metric);  // checked with the arguments
    // Every run's tables, in run order, each row led by its run.
    std::optional<SqliteTableFile> series;
    if (outputs.series) series.emplace(*outputs.series, std::vector<std::string>{"run"});
    const auto onRun = [&](std::size_t k, const SweepRun& result) {
        const std::size_t run = shard.Run(k);
        const std::string row = SummaryRow(plan, run, result.metrics, result.columns);
        summary << row << '\n';
        if (series) {
            series->SetLeading({static_cast<double>(run)});
            for (const SeriesRow& seriesRow : result.series) {
                series->Table(seriesRow.table).Row(seriesRow.values);
            }
        }
        if (plotter) plotter->Add(run, row);
        // Without a plot the runs are for the summary alone: once it has failed, none is left.
        return plotter || !outputs.summary->Failed();
    };
    RunWithProgress(scene, plan, settings, shard, options, onRun, err);
    bool written = CommitOutput(*outputs.summary, err);
    if (series) {
        series->Finish();
        written = CommitOutput(*outputs.series, err) && written;
    }
    if (plotter) {
        written =
            CommitPng(*outputs.plot, PngBytes(DrawMetricPlot(plotter->Plot())), err) && written;
    }
    return written ? kExitSuccess : kExitIoFailure;
}

// The merged summary, then its plot when one is asked for. The plot is drawn before anything is
// written, so that a summary that cannot be plotted leaves no output behind; each output is
// written whatever becomes of the other.
int WriteSummaryAndPlot(const SummaryFile& summary, SweepOutputs& outputs,
                        const std::string& metric, std::ostream& err) {
    std::optional<QImage> picture;
    if (outputs.plot) {
        try {
            picture = DrawMetricPlot(PlotOfSummary(summary, metric));
        } catch (const SummaryError& e) {
            err << "--plot: " << e.what() << '\n';
            return kExitBadInput;
        }
    }
    outputs.summary->Write(SummaryText(summary));
    bool written = CommitOutput(*outputs.summary, err);
    if (picture) written = CommitPng(*outputs.plot, PngBytes(*picture), err) && written;
    return written ? kExitSuccess : kExitIoFailure;
}

}  // namespace

int SweepCommand(const SweepCommandOptions& options, std::ostream& err) {
    Shard shard;
    std::optional<SweepPlan> plan;
    try {
        plan.emplace(CheckedSweep(options, shard));
    } catch (const SweepArgumentError& e) {
        err << e.what() << '\n';
        return kExitBadInput;
    }
    const NamedOutput named[] = {
        {"-o", options.output}, {"--plot", options.plot}, {"--series", options.series}};
    if (!OutputsApart(named, err)) return kExitBadInput;
    SceneContent content;
    if (!LoadScene(options.scene, content, err)) return kExitBadInput;
    try {
        plan->CheckPersons(content.table.Count());
        MeasuresOf(options, content.options, content.layout);
    } catch (const SweepArgumentError& e) {
        err << e.what() << '\n';
        return kExitBadInput;
    }
    SweepOutputs outputs;
    if (!outputs.Open(options.output, options.plot, options.series, err)) return kExitIoFailure;
    return RunAndWrite(content, *plan, shard, options, outputs, err);
}

int MergeCommand(const MergeCommandOptions& options, std::ostream& err) {
    try {
        CheckPlotArguments(options.plot, options.metric);
    } catch (const SweepArgumentError& e) {
        err << e.what() << '\n';
        return kExitBadInput;
    }
    if (!SummaryAndPlotApart(options.output, options.plot, err)) return kExitBadInput;
    std::vector<NamedSummary> shards;
    for (const std::string& path : options.shards) {
        const std::optional<std::string> text =
            ReadInputFile(path, kMaxSummaryBytes, "a summary", err);
        if (!text) return kExitBadInput;
        const std::string name = EscapeControls(path);
        try {
            shards.push_back({name, ParseSummary(*text)});
        } catch (const SummaryError& e) {
            err << name << ": " << e.what() << '\n';
            return kExitBadInput;
        }
    }
    SummaryFile merged;
    try {
        merged = MergeShards(shards);
    } catch (const SummaryError& e) {
        err << e.what() << '\n';
        return kExitBadInput;
    }
    SweepOutputs outputs;
    if (!outputs.Open(options.output, options.plot, "", err)) return kExitIoFailure;
    return WriteSummaryAndPlot(merged, outputs, options.metric, err);
}

}  // namespace vandro
