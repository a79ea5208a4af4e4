#pragma once
// The summary of a sweep as CSV: the header "run,<varied fields>,seed,<measures>", then one
// row a run in run order. Values are written in the shortest form that reads back exactly, a
// NaN as "nan" whatever its sign; a measure without a value is an empty field.
//
// A shard's file (--shard K/N) starts with one more line, which merge reads and drops:
// "# vandro-sim sweep shard K/N of M runs, sweep <16 hex digits>". The hex digits identify the
// sweep (scene, frames, noise, varied values, seeds), so that shards of different sweeps are
// not joined.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sweep/sweep_measures.h"
#include "cli/sweep/sweep_plan.h"
#include "cli/sweep/sweep_runs.h"
#include "model/person_table.h"
#include "model/run_metrics.h"

namespace vandro {

/// The largest summary merge reads, as a bound on the memory it takes: a row of one varied
/// field is at most about 200 bytes, so a shard of five million runs fits.
inline constexpr std::size_t kMaxSummaryBytes = std::size_t{1} << 30;

/// A summary file that cannot be read or joined; the text says why.
class SummaryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The fields of a summary's line, split at every comma.
std::vector<std::string_view> SplitFields(std::string_view line);

/// The header line, without its line end.
std::string SummaryHeader(const SweepPlan& plan, std::span<const MeasureColumn> columns = {});

/// The row of run `run`, without its line end.
std::string SummaryRow(const SweepPlan& plan, std::size_t run, const RunMetrics& metrics,
                       std::span<const std::optional<double>> columns = {});

/// A hash of everything a sweep's rows depend on.
std::uint64_t SweepFingerprint(const PersonTable& scene, const SweepPlan& plan,
                               const SweepRunSettings& settings);

struct ShardLine {
    Shard shard;
    std::uint64_t runs = 0;  ///< runs of the whole sweep
    std::uint64_t fingerprint = 0;
};

/// The first line of a shard's file, without its line end.
std::string FormatShardLine(const ShardLine& line);

struct SummaryRowText {
    std::uint64_t run = 0;
    std::string text;  ///< the whole row as written, without its line end
};

struct SummaryFile {
    std::optional<ShardLine> shard;  ///< present in a shard's file
    std::string header;
    std::vector<SummaryRowText> rows;
};

/// The file's text: the shard line when there is one, the header and the rows, each line
/// ended by "\n".
std::string SummaryText(const SummaryFile& file);

/// Reads a summary file's text. The header must be a sweep's ("run", varied fields named as
/// --vary names them, "seed", measures), and every row must fit it: as many fields, each of its
/// column's kind (a whole number for the run, the seed and a count, a number of the field's kind
/// for a varied value, a number or nothing for a measure). Throws SummaryError.
SummaryFile ParseSummary(std::string_view text);

struct NamedSummary {
    std::string name;  ///< for messages: the file's name
    SummaryFile file;
};

/// Joins the shards of one sweep into the summary the unsharded sweep writes: the same rows in
/// the same order. Every shard of the sweep must be given once. Throws SummaryError naming the
/// file at fault.
SummaryFile MergeShards(const std::vector<NamedSummary>& shards);

}  // namespace vandro
