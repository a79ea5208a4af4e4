#pragma once
// The fundamental diagram: the speed against the density and the specific flow (density times
// speed) against the density, one point a frame of a steady state, for one run or several.
// Drawn with QPainter into a QImage; no widgets.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vandro {

/// One frame of one area: its density (persons per m2) and speed (m/s).
struct DiagramPoint {
    std::int64_t frame = 0;
    double density = 0.0;
    double speed = 0.0;
};

/// The points of one run, with the name the legend gives it.
struct DiagramSeries {
    std::string label;
    std::vector<DiagramPoint> points;
};

/// The frames of a steady state: from `first` to `last`, both included.
struct FrameSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

/// Reads "FROM:TO", two frame numbers with FROM at most TO; none for anything else.
std::optional<FrameSpan> ParseFrameSpan(const std::string& text);

/// The points of `all` within `span`; without one, within the second half of the frames the
/// points cover (from the middle frame, rounded up, to the last).
std::vector<DiagramPoint> SteadyPoints(const std::vector<DiagramPoint>& all,
                                       const std::optional<FrameSpan>& span);

struct FundamentalDiagram {
    std::string title;        ///< "area 0, Voronoi density, frames 150 to 300"
    std::string densityName;  ///< "Voronoi density" or "classic density"
    std::vector<DiagramSeries> series;
};

/// Two panels on a white picture: speed against density on the left, flow against density on
/// the right, each series in a colour of its own with a legend when there are several.
QImage DrawFundamentalDiagram(const FundamentalDiagram& diagram, QSize size = QSize(1100, 480));

}  // namespace vandro
