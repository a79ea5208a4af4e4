/*
 * Writes sweep summaries as comma-separated text, reads them back with strict checks, and merges
 * the shards of one sweep into a whole. SummaryHeader and SummaryRow lay out the columns in an
 * order that ColumnKinds relies on when ParseSummary checks a file. A shard's first line carries
 * its place, the sweep's run count and the SweepFingerprint. MergeShards compares those lines and
 * the headers, checks that each shard holds exactly its runs, and only then joins the rows in run
 * order.
 */
#include "cli/sweep/sweep_summary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/fnv_hash.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "model/parameter_file.h"
#include "model/record_fields.h"
#include "model/scene_file.h"
#include "model/scene_file_layout.h"

namespace vandro {
namespace {

// A missing value becomes an empty field, which keeps the later columns in place and which
// FieldProblem accepts for measures. A count is written without a fraction.
std::string MetricText(const MetricInfo& info, const std::optional<double>& value) {
    if (!value) return {};
    if (info.kind == MetricKind::Count) return std::to_string(static_cast<std::int64_t>(*value));
    // A NaN's sign bit says nothing about the measure: "nan" whatever it is.
    if (std::isnan(*value)) return "nan";
    return ShortestText(*value);
}

std::optional<ShardLine> ParseShardLine(const std::string& line) {
    ShardLine parsed;
    unsigned long long index = 0, count = 0, runs = 0, fingerprint = 0;
    // sscanf is lenient: it skips spaces, takes signs and ignores whatever follows the last
    // number. Four numbers read are therefore not enough, and the line is compared below with what
    // FormatShardLine makes of them.
    if (std::sscanf(line.c_str(), "# vandro-sim sweep shard %llu/%llu of %llu runs, sweep %llx",
                    &index, &count, &runs, &fingerprint) != 4) {
        return std::nullopt;
    }
    // The count may still be 0 here, which would make Shard::Holds divide by 0; the test below
    // refuses it before the result is returned.
    parsed.shard = Shard{index, count};
    parsed.runs = runs;
    parsed.fingerprint = fingerprint;
    // Only the line exactly as a sweep writes it: no sign, no spaces or digits of its own.
    if (count == 0 || index >= count || FormatShardLine(parsed) != line) return std::nullopt;
    return parsed;
}

// The type sets the range: 40000 is refused as an int16_t, and "-1" as an unsigned number, since
// from_chars takes no minus sign for those. The whole field has to be used up, so "12 " is refused
// too.
template <class Number>
std::optional<Number> WholeNumber(std::string_view field) {
    Number value = 0;
    const char* end = field.data() + field.size();
    const auto [last, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc{} || last != end) return std::nullopt;
    return value;
}

// Accepts "nan" and "inf" as well as finite numbers; FieldProblem rules them out for a varied
// field and lets them pass for a measure.
std::optional<double> RealNumber(std::string_view field) {
    double value = 0.0;
    const char* end = field.data() + field.size();
    const auto [last, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc{} || last != end) return std::nullopt;
    return value;
}

// What a column of a summary holds.
enum class SummaryColumnKind {
    Whole,         ///< the run, the seed: a whole number from 0 to 2^64 - 1
    WholeField,    ///< a varied integer field: -32768 to 32767
    RealField,     ///< a varied real field: a finite number
    CountMeasure,  ///< a whole number from 0, or nothing
    RealMeasure,   ///< any number (nan and inf too), or nothing
};

// The kind of a varied field's column, "persons[1..15].SeekProxG"; none for another name.
std::optional<SummaryColumnKind> VariedColumnKind(std::string_view name) {
    // In "persons[1..15].SeekProxG" the "]." is at position 13, so the field name starts at 15.
    // The person range between the brackets is not checked here.
    const std::size_t dot = name.find("].");
    if (!name.starts_with("persons[") || dot == std::string_view::npos) return std::nullopt;
    const RecordField* field = FindRecordField(name.substr(dot + 2));
    if (field == nullptr || field->kind == FieldKind::Reserved) return std::nullopt;
    return field->kind == FieldKind::Int16 ? SummaryColumnKind::WholeField
                                           : SummaryColumnKind::RealField;
}

// The built-in measures are looked up first, since only they can be counts; a column that
// --measure adds is read as a real number.
std::optional<SummaryColumnKind> MeasureColumnKind(std::string_view name) {
    for (const MetricInfo& info : kMetrics) {
        if (info.name != name) continue;
        return info.kind == MetricKind::Count ? SummaryColumnKind::CountMeasure
                                              : SummaryColumnKind::RealMeasure;
    }
    if (IsMeasureColumnName(name)) return SummaryColumnKind::RealMeasure;  // --measure's
    return std::nullopt;
}

// The kinds of the header's columns: "run", varied fields, "seed", measures.
std::vector<SummaryColumnKind> ColumnKinds(std::string_view header) {
    // Gives one kind for each column, in column order, so that CheckedRow can use the same index
    // for names, kinds and fields. "seed" is the divider: names before it must be varied fields
    // and names after it measures.
    const std::vector<std::string_view> names = SplitFields(header);
    std::vector<SummaryColumnKind> kinds{SummaryColumnKind::Whole};  // "run", checked by the caller
    bool seedSeen = false;
    for (std::size_t c = 1; c < names.size(); ++c) {
        std::optional<SummaryColumnKind> kind;
        if (!seedSeen && names[c] == "seed") {
            seedSeen = true;
            kind = SummaryColumnKind::Whole;
        } else {
            kind = seedSeen ? MeasureColumnKind(names[c]) : VariedColumnKind(names[c]);
        }
        if (!kind) {
            throw SummaryError("not a sweep summary: the header's column " + Quoted(names[c]) +
                               (seedSeen ? " is not a measure" : " is not a varied field"));
        }
        kinds.push_back(*kind);
    }
    if (!seedSeen) throw SummaryError("not a sweep summary: the header has no column \"seed\"");
    return kinds;
}

// What is wrong with a field of a column of `kind`; none when it fits.
std::optional<std::string> FieldProblem(SummaryColumnKind kind, std::string_view field) {
    // The text returned is the end of a sentence that CheckedRow starts with the line, the column
    // and the field. Only the measure columns may be empty, as a run may have no value for them.
    switch (kind) {
        case SummaryColumnKind::Whole:
            if (WholeNumber<std::uint64_t>(field)) return std::nullopt;
            return "is not a whole number from 0";
        case SummaryColumnKind::WholeField:
            if (WholeNumber<std::int16_t>(field)) return std::nullopt;
            return "is not a whole number from -32768 to 32767";
        case SummaryColumnKind::RealField: {
            const std::optional<double> value = RealNumber(field);
            if (value && std::isfinite(*value)) return std::nullopt;
            return "is not a number";
        }
        case SummaryColumnKind::CountMeasure:
            if (field.empty() || WholeNumber<std::uint64_t>(field)) return std::nullopt;
            return "is not a count";
        case SummaryColumnKind::RealMeasure:
            if (field.empty() || RealNumber(field)) return std::nullopt;
            return "is not a number";
    }
    return std::nullopt;
}

// The run index of line `number`, once the row is found to fit the header.
std::uint64_t CheckedRow(std::string_view row, std::string_view header,
                         const std::vector<SummaryColumnKind>& kinds, std::size_t number) {
    const std::string line = "line " + std::to_string(number) + ": ";
    const std::vector<std::string_view> fields = SplitFields(row);
    // Has to come before the loop, which indexes the kinds and the names by the row's field
    // positions.
    if (fields.size() != kinds.size()) {
        throw SummaryError(line + std::to_string(fields.size()) + " fields where the header has " +
                           std::to_string(kinds.size()));
    }
    const std::vector<std::string_view> names = SplitFields(header);
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (const std::optional<std::string> problem = FieldProblem(kinds[c], fields[c])) {
            throw SummaryError(line + EscapeControls(names[c]) + " " + Quoted(fields[c]) + " " +
                               *problem);
        }
    }
    // The first column is of kind Whole and has passed FieldProblem, so there is a value to take.
    return *WholeNumber<std::uint64_t>(fields[0]);
}

std::vector<std::string> Lines(std::string_view text) {
    // This also keeps the loop below finite: without a final line end, find would return npos,
    // npos + 1 wraps to 0, and the loop would start over. An empty text passes and gives no lines,
    // which ParseSummary then reports as a missing header.
    if (!text.empty() && text.back() != '\n') {
        throw SummaryError("the last line has no line end: the file is cut off");
    }
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = text.find('\n', begin);
        lines.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// Both files must have a shard line, which MergeShards makes sure of first. The shard index is
// left out of the comparison because it is meant to differ. The header is compared too, as the
// fingerprint doesn't cover the names of the built-in measures.
void CheckSameSweep(const NamedSummary& first, const NamedSummary& other) {
    const ShardLine& a = *first.file.shard;
    const ShardLine& b = *other.file.shard;
    if (a.shard.count != b.shard.count || a.runs != b.runs || a.fingerprint != b.fingerprint ||
        first.file.header != other.file.header) {
        throw SummaryError(other.name + ": a shard of another sweep than " + first.name);
    }
}

// The rows of one shard: exactly its runs, in run order.
void CheckShardRows(const NamedSummary& named) {
    // Three checks together prove the rows complete: each run belongs to the shard, the runs
    // strictly ascend, so none occurs twice, and their number is the one expected. A count alone
    // would miss a foreign or repeated run.
    const ShardLine& line = *named.file.shard;
    const std::string shard =
        std::to_string(line.shard.index) + "/" + std::to_string(line.shard.count);
    std::optional<std::uint64_t> previous;
    for (const SummaryRowText& row : named.file.rows) {
        if (row.run >= line.runs || !line.shard.Holds(row.run)) {
            throw SummaryError(named.name + ": run " + std::to_string(row.run) +
                               " is not one of shard " + shard);
        }
        if (previous && row.run <= *previous) {
            throw SummaryError(named.name + ": run " + std::to_string(row.run) +
                               " is out of order or given twice");
        }
        previous = row.run;
    }
    // Shard 2/4 of 10 runs has (10 - 1 - 2) / 4 + 1 = 2 runs, namely 2 and 6.
    const std::size_t expected = line.shard.RunCount(static_cast<std::size_t>(line.runs));
    if (named.file.rows.size() != expected) {
        throw SummaryError(named.name + ": holds " + std::to_string(named.file.rows.size()) +
                           " runs, shard " + shard + " of " + std::to_string(line.runs) +
                           " runs has " + std::to_string(expected));
    }
}

}  // namespace

// Gives at least one field: an empty line is one empty field, and "a,,b" is three. There is no
// quoting, so every comma separates. The fields are views into `line` and must not outlive its
// text.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t begin = 0;;) {
        const std::size_t comma = line.find(',', begin);
        // For the last field `comma` is npos, and substr cuts the overlong length down to the rest
        // of the line.
        fields.push_back(line.substr(begin, comma - begin));
        if (comma == std::string_view::npos) return fields;
        begin = comma + 1;
    }
}

// The order here is a contract with SummaryRow, which writes the values in the same order, and
// with ColumnKinds, which reads it.
std::string SummaryHeader(const SweepPlan& plan, std::span<const MeasureColumn> columns) {
    std::string header = "run";
    for (const Variation& variation : plan.Variations()) header += "," + variation.label;
    header += ",seed";
    for (const MetricInfo& info : kMetrics) header += "," + std::string(info.name);
    for (const MeasureColumn& column : columns) header += "," + column.name;
    return header;
}

// `columns` must hold one entry for each column given to SummaryHeader, in the same order; an
// entry without a value still writes its comma.
std::string SummaryRow(const SweepPlan& plan, std::size_t run, const RunMetrics& metrics,
                       std::span<const std::optional<double>> columns) {
    std::string row = std::to_string(run);
    for (std::size_t k = 0; k < plan.Variations().size(); ++k) {
        row += "," + FormatVariedValue(plan.Variations()[k], plan.Value(run, k));
    }
    row += "," + std::to_string(plan.Seed(run));
    for (const MetricInfo& info : kMetrics) row += "," + MetricText(info, metrics[info.metric]);
    for (const std::optional<double>& value : columns) {
        row += "," + (value ? ShortestText(*value) : std::string());
    }
    return row;
}

// Gathers what determines the sweep's results into one string and hashes it. The shard is no part
// of it, so every shard of a sweep gets the same number. Changing the text built here, even its
// spacing, changes the fingerprint, and shards written before and after would no longer merge.
std::uint64_t SweepFingerprint(const PersonTable& scene, const SweepPlan& plan,
                               const SweepRunSettings& settings) {
    // A scene a parameter file holds is known by the file's bytes, as it always was, so that
    // shards of older runners still merge; a larger one by the binary scene file's.
    std::string identity;
    if (FitsParameterFile(scene)) {
        std::array<unsigned char, kTableBytes> bytes{};
        EncodeTable(scene, bytes);
        identity.assign(bytes.begin(), bytes.end());
    } else {
        const std::vector<unsigned char> bytes = SceneFileBytes(scene, {}, {});
        identity.assign(bytes.begin(), bytes.end());
    }
    // Options are named only where a scene has them, which a parameter file's never has.
    const SceneOptions& options = settings.options;
    if (options.avoidRange) identity += "\navoid_range " + ShortestText(*options.avoidRange);
    if (options.avoidNorm) identity += "\navoid_norm " + ShortestText(*options.avoidNorm);
    if (options.update == UpdateOrder::Simultaneous) identity += "\nsimultaneous";
    if (options.obstacles == ObstaclePlacement::Fixed) identity += "\nfixed obstacles";
    // The layout and the periodic spans as the binary scene file holds them.
    for (const FileSection& section : LayoutSections(options, settings.layout)) {
        identity += "\nsection ";
        identity.append(section.tag.begin(), section.tag.end());
        identity.append(section.payload.begin(), section.payload.end());
    }
    identity += "\nframes " + std::to_string(settings.frames);
    identity += settings.noNoise ? "\nno noise" : "\nnoise";
    // The order of the variations and of their values counts, because it decides which combination
    // a run index stands for. The same holds for the seeds below.
    for (const Variation& variation : plan.Variations()) {
        identity += "\n" + variation.label;
        for (const double value : variation.values)
            identity += " " + FormatVariedValue(variation, value);
    }
    identity += "\nseeds";
    for (const std::uint64_t seed : plan.Seeds()) identity += " " + std::to_string(seed);
    // The measure columns, and what they measure, only where a sweep has them.
    if (settings.measures && !settings.measures->columns.empty()) {
        // The column names alone would not do: the scale, the areas, the lines, the cut-off and
        // the flow window can change while the names stay the same, and shards measured
        // differently must not merge.
        const SweepMeasures& measures = *settings.measures;
        identity += "\nmeasures";
        for (const MeasureColumn& column : measures.columns) identity += " " + column.name;
        identity += "\nscale " + ShortestText(measures.settings.metresPerUnit) + " " +
                    ShortestText(measures.settings.secondsPerFrame);
        for (const Polygon& area : measures.settings.geometry.areas) {
            identity += "\narea " + WktOf(area);
        }
        for (const Segment& line : measures.settings.geometry.lines) {
            identity += "\nline " + ShortestText(line.from.x()) + " " +
                        ShortestText(line.from.y()) + " " + ShortestText(line.to.x()) + " " +
                        ShortestText(line.to.y());
        }
        if (measures.settings.cutOff)
            identity += "\ncut-off " + ShortestText(*measures.settings.cutOff);
        identity += "\nflow window " + ShortestText(measures.settings.flowWindow);
    }
    return Fnv1a64(identity);
}

std::string FormatShardLine(const ShardLine& line) {
    // Room for the 16 hex digits of 64 bits and the terminating zero. Leading zeros are kept, so
    // 0x1f is written as 000000000000001f; ParseShardLine accepts no other spelling.
    char fingerprint[17];
    std::snprintf(fingerprint, sizeof fingerprint, "%016" PRIx64, line.fingerprint);
    return "# vandro-sim sweep shard " + std::to_string(line.shard.index) + "/" +
           std::to_string(line.shard.count) + " of " + std::to_string(line.runs) + " runs, sweep " +
           fingerprint;
}

// The counterpart of ParseSummary: the last row ends in a line end too, without which the text
// would be refused as cut off.
std::string SummaryText(const SummaryFile& file) {
    std::string text;
    if (file.shard) text += FormatShardLine(*file.shard) + "\n";
    text += file.header + "\n";
    for (const SummaryRowText& row : file.rows) text += row.text + "\n";
    return text;
}

// Reads an optional shard line, then the header, then the rows, and throws at the first line that
// doesn't fit. The order and completeness of the runs are not checked here but in MergeShards,
// which knows what a shard must hold.
SummaryFile ParseSummary(std::string_view text) {
    const std::vector<std::string> lines = Lines(text);
    SummaryFile file;
    std::size_t next = 0;
    if (next < lines.size() && lines[next].starts_with('#')) {
        file.shard = ParseShardLine(lines[next]);
        if (!file.shard)
            throw SummaryError("line 1 is not the line of a shard: " + Quoted(lines[next]));
        ++next;
    }
    // Settles that the first column is "run", which ColumnKinds takes for granted.
    if (next >= lines.size() || !lines[next].starts_with("run,")) {
        throw SummaryError("not a sweep summary: no header \"run,...\"");
    }
    file.header = lines[next++];
    const std::vector<SummaryColumnKind> kinds = ColumnKinds(file.header);
    for (; next < lines.size(); ++next) {
        // `next` counts from 0 and includes the shard line, so next + 1 is the line number an
        // editor shows.
        const std::uint64_t run = CheckedRow(lines[next], file.header, kinds, next + 1);
        // The row is kept as its original text, so a merge writes each number just as the shard
        // had it.
        file.rows.push_back({run, lines[next]});
    }
    return file;
}

SummaryFile MergeShards(const std::vector<NamedSummary>& shards) {
    if (shards.empty()) throw SummaryError("no shards to merge");
    // All files pass this test before any is compared, as the checks below read the shard line
    // without asking whether there is one.
    for (const NamedSummary& named : shards) {
        if (!named.file.shard) {
            throw SummaryError(named.name +
                               ": not a shard: its first line is not \"# vandro-sim sweep shard "
                               "K/N ...\", as vandro-sim sweep --shard writes it");
        }
    }
    const NamedSummary& first = shards.front();
    std::map<std::uint64_t, const std::string*> given;  // shard index -> file name
    for (const NamedSummary& named : shards) {
        CheckSameSweep(first, named);
        CheckShardRows(named);
        // emplace leaves an existing entry alone, so on a repeated index at->second still names
        // the earlier file. The map points at names held by `shards`, which outlives it.
        const auto [at, added] = given.emplace(named.file.shard->shard.index, &named.name);
        if (!added) {
            throw SummaryError(named.name + ": shard " +
                               std::to_string(named.file.shard->shard.index) +
                               " is given twice, also as " + *at->second);
        }
    }
    const std::uint64_t count = first.file.shard->shard.count;
    // The indexes in the map are distinct, and ParseShardLine lets through only those below the
    // count, so as many entries as the count means that none is missing.
    if (given.size() != count) {
        std::uint64_t missing = 0;  // the lowest index not given
        // The map goes through the indexes in ascending order: with 0, 1 and 3 given of 4, the
        // loop stops at 3 with `missing` at 2.
        for (const auto& [index, name] : given) {
            if (index != missing) break;
            ++missing;
        }
        throw SummaryError("shard " + std::to_string(missing) + "/" + std::to_string(count) +
                           " is missing (given: " + std::to_string(given.size()) + " of " +
                           std::to_string(count) + ")");
    }
    SummaryFile merged;
    merged.header = first.file.header;
    // The files may come in any order. Their runs interleave, as shard 0/2 holds 0, 2, 4 and shard
    // 1/2 holds 1, 3, 5, so the joined rows have to be sorted. No two rows share a run, because a
    // run has just one remainder modulo the count.
    for (const NamedSummary& named : shards) {
        merged.rows.insert(merged.rows.end(), named.file.rows.begin(), named.file.rows.end());
    }
    std::ranges::sort(merged.rows, {}, &SummaryRowText::run);
    // The shard line stays unset, so SummaryText writes the result as the summary of a whole
    // sweep, starting with the header.
    return merged;
}

}  // namespace vandro
