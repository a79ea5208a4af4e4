#pragma once
// The measures of docs/measures.md as columns of a sweep's summary ("mean_density:area=0",
// "flow:line=1", "mean_travel_time") and as the per-frame series of every run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/frame_measures.h"
#include "model/person_table.h"

namespace vandro {

enum class ColumnMeasure {
    MeanDensity,         ///< mean classic density of an area, persons per m2
    MeanVoronoiDensity,  ///< mean Voronoi density of an area
    MeanAreaSpeed,       ///< mean classic speed in an area, m/s
    MeanVoronoiSpeed,    ///< mean Voronoi speed in an area, m/s
    Flow,                ///< crossings of a line in its direction over the run's length, 1/s
    MeanTimeGap,         ///< mean time gap of a line, s
    MeanTravelTime,      ///< mean travel time of the passages through an area, s
    MeanExitTravelTime,  ///< mean travel time of the persons that left through an exit, s
};

struct MeasureColumn {
    std::string name;  ///< as given and as the summary's column: "flow:line=1"
    ColumnMeasure measure;
    bool ofLine = false;    ///< of a line, not of an area
    std::size_t index = 0;  ///< the area or line
};

/// Reads a column's name. Throws SweepArgumentError naming the measures there are.
MeasureColumn ParseMeasureColumn(const std::string& text);

/// True for the name of a column --measure can add.
bool IsMeasureColumnName(std::string_view text);

/// What a sweep measures of every run besides its fixed measures.
struct SweepMeasures {
    std::vector<MeasureColumn> columns;
    MeasureSettings settings;  ///< the geometry in metres, the scale, the cut-off, the window
    bool series = false;       ///< every run's measure tables are kept

    bool Any() const { return !columns.empty() || series; }
};

/// Throws SweepArgumentError for a column naming an area or line the geometry lacks.
void CheckColumns(const SweepMeasures& measures);

/// A row of a run's series: which table and its values.
struct SeriesRow {
    MeasureTable table;
    std::vector<TableValue> values;
};

/// The measures of one run, fed with every frame (frame 0, the set-up, first): its
/// columns' values over frames 1 to F and, when asked, every row of its tables.
class RunColumnMeasures {
  private:
    class Sink;

  public:
    RunColumnMeasures(const SweepMeasures& measures, std::int64_t frames);
    ~RunColumnMeasures();
    RunColumnMeasures(const RunColumnMeasures&) = delete;
    RunColumnMeasures& operator=(const RunColumnMeasures&) = delete;

    /// One frame and the run's exit records so far.
    void Frame(std::int64_t frame, const PersonTable& table, std::span<const ExitRecord> exited);
    /// The columns' values in order; none where there is nothing to measure.
    std::vector<std::optional<double>> Values() const;
    /// The rows of the series, taken out.
    std::vector<SeriesRow> TakeSeries() { return std::move(series_); }

  private:
    void Take(MeasureTable table, std::span<const TableValue> values);

    const SweepMeasures& measures_;
    std::int64_t frames_;
    std::vector<std::unique_ptr<Sink>> sinks_;
    std::optional<FrameMeasures> frameMeasures_;
    // Sums by area or line, over frames 1 to F.
    struct Mean {
        double sum = 0.0;
        std::int64_t count = 0;
        void Add(const TableValue& v) {
            if (v) {
                sum += *v;
                ++count;
            }
        }
        std::optional<double> Value() const {
            return count > 0 ? std::optional<double>(sum / static_cast<double>(count))
                             : std::nullopt;
        }
    };
    std::vector<Mean> density_, voronoiDensity_, areaSpeed_, voronoiSpeed_, travelTime_;
    std::vector<std::int64_t> crossings_;
    std::vector<Mean> timeGap_;
    Mean exitTravelTime_;
    std::vector<SeriesRow> series_;
};

}  // namespace vandro
