#pragma once
// The picture of a sweep with one varied field: one measure against the varied value, its mean
// over the seeds as a line through points and its spread over the seeds, lowest to highest, as
// a bar at each value. Drawn with QPainter into a QImage; no widgets.

#include <QImage>
#include <QSize>
#include <cstddef>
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
};

/// Throws SweepArgumentError unless `metric` names a measure of the summary.
void CheckPlotMetric(std::string_view metric);

/// The plot of `metric` over a summary with exactly one varied field. Throws SummaryError for
/// any other summary, SweepArgumentError for a name that is not a measure.
MetricPlot PlotOfSummary(const SummaryFile& summary, std::string_view metric);

/// The plot drawn on a white picture of `size` pixels: axes with ticks, labelled with the
/// field and the measure. Text needs no display: the drawing makes do without one.
QImage DrawMetricPlot(const MetricPlot& plot, QSize size = QSize(800, 500));

/// The picture as the bytes of a PNG file.
std::string PngBytes(const QImage& image);

}  // namespace vandro
