/*
 * Turns the text of a measure column into a measure and an index, and reduces the table rows of
 * one run to one value per column. ParseMeasureColumn reads the text and CheckColumns holds its
 * index against the geometry; Values indexes by it unchecked, so that check has to come before.
 * During a run each Frame call feeds FrameMeasures, whose rows come back through the sinks into
 * Take, which adds them to sums by area or line. Values divides those sums once the frames are in.
 */
#include "cli/sweep/sweep_measures.h"

#include <array>
#include <charconv>
#include <memory>

#include "base/message_text.h"
#include "cli/sweep/sweep_plan.h"
#include "formats/run_records.h"

namespace vandro {
namespace {

struct MeasureName {
    const char* name;
    ColumnMeasure measure;
    bool ofLine;
};
// MeanExitTravelTime has no row because mean_travel_time without an index selects it. A new row
// needs the array size raised with it.
constexpr std::array<MeasureName, 7> kMeasureNames{{
    {"mean_density", ColumnMeasure::MeanDensity, false},
    {"mean_voronoi_density", ColumnMeasure::MeanVoronoiDensity, false},
    {"mean_area_speed", ColumnMeasure::MeanAreaSpeed, false},
    {"mean_voronoi_speed", ColumnMeasure::MeanVoronoiSpeed, false},
    {"flow", ColumnMeasure::Flow, true},
    {"mean_time_gap", ColumnMeasure::MeanTimeGap, true},
    {"mean_travel_time", ColumnMeasure::MeanTravelTime, false},
}};

// Built from the table, so the error text keeps up with the names accepted.
std::string MeasureNames() {
    std::string names;
    for (const MeasureName& m : kMeasureNames) {
        names +=
            (names.empty() ? "" : ", ") + std::string(m.name) + (m.ofLine ? ":line=K" : ":area=K");
    }
    return names;
}

}  // namespace

// The area or line number is only read here; whether the geometry has it is left to CheckColumns.
MeasureColumn ParseMeasureColumn(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    for (const MeasureName& m : kMeasureNames) {
        if (name != m.name) continue;
        MeasureColumn column{text, m.measure, m.ofLine, 0};
        // Without a colon, substr above took the whole text as the name. Only mean_travel_time has
        // a meaning without an index; "flow" alone is refused with a hint to write flow:line=K.
        if (colon == std::string::npos) {
            if (m.measure == ColumnMeasure::MeanTravelTime) {
                column.measure = ColumnMeasure::MeanExitTravelTime;  // of the scene's exits
                return column;
            }
            throw SweepArgumentError(Quoted(text) + ": which " + (m.ofLine ? "line" : "area") +
                                     "? " + name + (m.ofLine ? ":line=K" : ":area=K"));
        }
        const std::string key = m.ofLine ? "line=" : "area=";
        const std::string rest = text.substr(colon + 1);
        const char* end = rest.data() + rest.size();
        // The index is unsigned and must fill the rest of the text: "area=-1", "area=2x" and a
        // number too large for the index all end in the error below, as does "line=0" for a
        // measure of areas.
        const auto [last, error] =
            rest.rfind(key, 0) == 0
                ? std::from_chars(rest.data() + key.size(), end, column.index)
                : std::from_chars_result{rest.data(), std::errc::invalid_argument};
        if (error != std::errc{} || last != end || rest.size() == key.size()) {
            throw SweepArgumentError(Quoted(text) + ": expected " + name + ":" + key + "K");
        }
        return column;
    }
    throw SweepArgumentError("no measure " + Quoted(text) + "; the measures: " + MeasureNames());
}

// True says nothing of the geometry: "flow:line=99" passes even where there is one line.
bool IsMeasureColumnName(std::string_view text) {
    try {
        ParseMeasureColumn(std::string(text));
        return true;
    } catch (const SweepArgumentError&) {
        return false;
    }
}

void CheckColumns(const SweepMeasures& measures) {
    const std::size_t areas = measures.settings.geometry.areas.size();
    const std::size_t lines = measures.settings.geometry.lines.size();
    for (const MeasureColumn& column : measures.columns) {
        // Its index stays 0, which would fail the test below in a geometry with no areas.
        if (column.measure == ColumnMeasure::MeanExitTravelTime) continue;  // of no area or line
        const std::size_t count = column.ofLine ? lines : areas;
        if (column.index < count) continue;
        const char* kind = column.ofLine ? "line" : "area";
        throw SweepArgumentError(column.name + ": no such " + kind + "; the " + kind + "s are " +
                                 (count == 0 ? std::string("none (give --") + kind + ")"
                                             : "0 to " + std::to_string(count - 1)));
    }
}

// A row arrives without its table's name, so one sink per table adds it. Each sink refers back to
// its owner, which therefore must not be copied.
class RunColumnMeasures::Sink : public TableSink {
  public:
    Sink(RunColumnMeasures& owner, MeasureTable table) : owner_(owner), table_(table) {}
    void Row(std::span<const TableValue> values) override { owner_.Take(table_, values); }

  private:
    RunColumnMeasures& owner_;
    MeasureTable table_;
};

// Keeps a reference to `measures`, which must outlive this object.
RunColumnMeasures::RunColumnMeasures(const SweepMeasures& measures, std::int64_t frames)
    : measures_(measures),
      frames_(frames),
      density_(measures.settings.geometry.areas.size()),
      voronoiDensity_(density_.size()),
      areaSpeed_(density_.size()),
      voronoiSpeed_(density_.size()),
      travelTime_(density_.size()),
      crossings_(measures.settings.geometry.lines.size()),
      timeGap_(crossings_.size()) {
    MeasureSinks sinks{};
    // Every table gets a sink, whether or not a column needs it, since the series keeps the rows
    // of all of them. The sinks live on the heap, so the raw pointers hold while the vector grows.
    for (const TableSchema& schema : MeasureTableSchemas()) {
        sinks_.push_back(std::make_unique<Sink>(*this, schema.table));
        sinks[static_cast<std::size_t>(schema.table)] = sinks_.back().get();
    }
    frameMeasures_.emplace(measures.settings, sinks);
}

// Defined here because destroying the unique_ptrs needs the complete Sink type.
RunColumnMeasures::~RunColumnMeasures() = default;

void RunColumnMeasures::Frame(std::int64_t frame, const PersonTable& table,
                              std::span<const ExitRecord> exited) {
    frameMeasures_->Exited(exited);  // first: a record that left may have been filled again
    frameMeasures_->Frame(frame, ActivePlacesInMetres(table, measures_.settings.metresPerUnit));
}

void RunColumnMeasures::Take(MeasureTable table, std::span<const TableValue> values) {
    // Comes before the switch so that the series also keeps the rows of frame 0 and of tables no
    // column uses. The values are copied because the span does not own them.
    if (measures_.series) series_.push_back({table, {values.begin(), values.end()}});
    const auto at = [&](std::string_view column) { return values[ColumnIndex(table, column)]; };
    const auto index = [&](std::string_view column) {
        return static_cast<std::size_t>(*at(column));
    };
    switch (table) {
        case MeasureTable::AreaFrames:
            if (*at("frame") < 1) return;  // the scene as set up is not measured
            // Add skips a missing value, so a mean covers only the frames that have one: speeds
            // 1.2, none and 1.4 give 1.3.
            density_[index("area")].Add(at("density_per_m2"));
            voronoiDensity_[index("area")].Add(at("voronoi_density_per_m2"));
            areaSpeed_[index("area")].Add(at("speed_m_per_s"));
            voronoiSpeed_[index("area")].Add(at("voronoi_speed_m_per_s"));
            return;
        case MeasureTable::Crossings:
            // Only crossings in the line's own direction count; those the other way are not
            // subtracted.
            if (*at("direction") > 0) ++crossings_[index("line")];
            return;
        case MeasureTable::TimeGaps:
            timeGap_[index("line")].Add(at("gap_s"));
            return;
        case MeasureTable::Passages:
            travelTime_[index("area")].Add(at("travel_time_s"));
            return;
        case MeasureTable::Exits:
            exitTravelTime_.Add(at("travel_time_s"));
            return;
        // Flow is counted from the crossings instead, so these rows serve the series alone.
        case MeasureTable::LineFrames:
            return;
    }
}

std::vector<std::optional<double>> RunColumnMeasures::Values() const {
    std::vector<std::optional<double>> values;
    const double seconds = static_cast<double>(frames_) * measures_.settings.secondsPerFrame;
    for (const MeasureColumn& column : measures_.columns) {
        const std::size_t k = column.index;
        switch (column.measure) {
            case ColumnMeasure::MeanDensity:
                values.push_back(density_[k].Value());
                break;
            case ColumnMeasure::MeanVoronoiDensity:
                values.push_back(voronoiDensity_[k].Value());
                break;
            case ColumnMeasure::MeanAreaSpeed:
                values.push_back(areaSpeed_[k].Value());
                break;
            case ColumnMeasure::MeanVoronoiSpeed:
                values.push_back(voronoiSpeed_[k].Value());
                break;
            case ColumnMeasure::Flow:
                // A run of 0 frames lasts no time and has no flow, while a run without crossings
                // has flow 0. With 300 frames of 0.1 s, 45 crossings give 45 / 30 = 1.5 per
                // second.
                values.push_back(frames_ > 0 ? std::optional<double>(
                                                   static_cast<double>(crossings_[k]) / seconds)
                                             : std::nullopt);
                break;
            case ColumnMeasure::MeanTimeGap:
                values.push_back(timeGap_[k].Value());
                break;
            case ColumnMeasure::MeanTravelTime:
                values.push_back(travelTime_[k].Value());
                break;
            case ColumnMeasure::MeanExitTravelTime:
                values.push_back(exitTravelTime_.Value());
                break;
        }
    }
    return values;
}

}  // namespace vandro
