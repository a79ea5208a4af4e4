#pragma once
// The picture of a sweep with one varied field: one measure against the varied value, its mean
// over the seeds as a line through points and its spread over the seeds, lowest to highest, as
// a bar at each value. Drawn with QPainter into a QImage; no widgets.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sweep/sweep_summary.h"

namespace vandro {

struct PlotPoint {
    double x = 0.0;     ///< the varied value
    double mean = 0.0;  ///< the measure's mean over the runs of this value that have one
    double low = 0.0;   ///< the lowest of those
    double high = 0.0;  ///< the highest
};

struct MetricPlot {
    std::string field;              ///< the varied field's column, "persons[1..15].SeekProxG"
    std::string metric;             ///< the measure's column, "follow_gap"
    std::vector<PlotPoint> points;  ///< by ascending value; values without a measure left out
    std::size_t seeds = 0;          ///< runs of each value
    std::size_t leftOut = 0;        ///< runs whose measure is NaN or infinite, not plotted
};

/// Throws SweepArgumentError unless `metric` names a measure of the summary.
void CheckPlotMetric(std::string_view metric);

/// The plot of one measure over a summary with exactly one varied field, taken row by row, so
/// that a sweep plots its rows as it writes them.
class MetricPlotter {
  public:
    /// Throws SummaryError for a header of another summary, SweepArgumentError for a name that
    /// is not a measure.
    MetricPlotter(std::string_view header, std::string_view metric);

    /// Takes the row of run `run`. Throws SummaryError for a row that does not fit the header.
    void Add(std::uint64_t run, std::string_view row);

    MetricPlot Plot() const;

  private:
    struct Spread {
        double sum = 0.0;
        std::size_t count = 0;  ///< runs with a value
        double low = 0.0;
        double high = 0.0;
        std::size_t runs = 0;  ///< with a value or without
    };

    std::string field_;
    std::string metric_;
    std::size_t columns_ = 0;
    std::size_t metricColumn_ = 0;
    std::map<double, Spread> byValue_;
    std::size_t leftOut_ = 0;
};

/// The plot of `metric` over a whole summary, as MetricPlotter takes it.
MetricPlot PlotOfSummary(const SummaryFile& summary, std::string_view metric);

/// The plot drawn on a white picture of `size` pixels: axes with ticks, labelled with the
/// field and the measure, and a note of the runs left out. Text needs no display: the drawing
/// makes do without one.
QImage DrawMetricPlot(const MetricPlot& plot, QSize size = QSize(800, 500));

/// The picture as the bytes of a PNG file.
std::string PngBytes(const QImage& image);

}  // namespace vandro
