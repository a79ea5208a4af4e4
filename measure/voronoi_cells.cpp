#include "measure/voronoi_cells.h"

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/polygon/voronoi.hpp>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>

namespace bg = boost::geometry;
namespace bp = boost::polygon;

namespace vandro {
namespace {

using Site = bp::point_data<std::int32_t>;

// Places to integer sites and back. The frame's extent L maps onto at most 2^27 grid steps, and
// four far sites, 4 L from the centre on each axis, close every real cell: no point within the
// frame's extent lies nearer to them than to a real site (it is at most 1.42 L from every real
// site and at least 3.29 L from each far one), so they change no cell there. Every coordinate
// stays below 2^30, well inside the 32 bits Boost.Polygon's sites take. The step is a power of
// two of a metre and the centre lies on the grid, so places on a binary grid (0.25 m, 0.5 m)
// become sites exactly.
class SiteGrid {
  public:
    explicit SiteGrid(const Box& extent) {
        const double width = extent.max_corner().x() - extent.min_corner().x();
        const double height = extent.max_corner().y() - extent.min_corner().y();
        const double size = std::max({width, height, 1e-9});
        stepsPerMetre_ =
            std::ldexp(1.0, static_cast<int>(std::floor(std::log2(kExtentSteps / size))));
        centreX_ = OnGrid((extent.min_corner().x() + extent.max_corner().x()) / 2.0);
        centreY_ = OnGrid((extent.min_corner().y() + extent.max_corner().y()) / 2.0);
    }
    Site SiteOf(double x, double y) const {
        return Site(static_cast<std::int32_t>(std::lround((x - centreX_) * stepsPerMetre_)),
                    static_cast<std::int32_t>(std::lround((y - centreY_) * stepsPerMetre_)));
    }
    MetrePoint PlaceOf(double siteX, double siteY) const {
        return MetrePoint(siteX / stepsPerMetre_ + centreX_, siteY / stepsPerMetre_ + centreY_);
    }
    static std::vector<Site> FarSites() {
        constexpr std::int32_t far = 4 * kExtentSteps;
        return {Site(far, 0), Site(-far, 0), Site(0, far), Site(0, -far)};
    }

  private:
    double OnGrid(double metres) const {
        return std::round(metres * stepsPerMetre_) / stepsPerMetre_;
    }

    static constexpr std::int32_t kExtentSteps = 1 << 27;
    double centreX_ = 0.0;
    double centreY_ = 0.0;
    double stepsPerMetre_ = 1.0;
};

// The regular polygon of the cut-off circle around a place.
Polygon Circle(const MetrePoint& centre, double radius) {
    Polygon circle;
    for (int k = 0; k <= kCircleCorners; ++k) {
        // Clockwise, as the polygon type is, and closed: the last corner is the first.
        const double angle = -2.0 * std::numbers::pi * (k % kCircleCorners) / kCircleCorners;
        circle.outer().emplace_back(centre.x() + radius * std::cos(angle),
                                    centre.y() + radius * std::sin(angle));
    }
    return circle;
}

// A real site's cell as a polygon in metres; the far sites close every one of them.
Polygon CellPolygon(const bp::voronoi_diagram<double>::cell_type& cell, const SiteGrid& grid) {
    Polygon polygon;
    const auto* edge = cell.incident_edge();
    do {
        if (edge->vertex0() == nullptr) return {};  // unbounded: cannot happen with far sites
        polygon.outer().push_back(grid.PlaceOf(edge->vertex0()->x(), edge->vertex0()->y()));
        edge = edge->next();
    } while (edge != cell.incident_edge());
    bg::correct(polygon);
    return polygon;
}

}  // namespace

std::vector<VoronoiCell> VoronoiCells(std::span<const PersonPlace> places, const Polygon& walkable,
                                      std::optional<double> cutOff, const Box& interest) {
    std::vector<VoronoiCell> cells(places.size());
    Box extent = bg::return_envelope<Box>(walkable);
    bool anyFinite = false;
    for (const PersonPlace& p : places) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        bg::expand(extent, MetrePoint(p.x, p.y));
        anyFinite = true;
    }
    if (!anyFinite) return cells;
    const SiteGrid grid(extent);

    // One site a grid point; the persons on it share it.
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> siteOfPoint;
    std::vector<Site> sites;
    std::vector<std::vector<std::size_t>> personsOfSite;
    for (std::size_t k = 0; k < places.size(); ++k) {
        const PersonPlace& p = places[k];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const Site site = grid.SiteOf(p.x, p.y);
        const auto [it, added] = siteOfPoint.try_emplace({site.x(), site.y()}, sites.size());
        if (added) {
            sites.push_back(site);
            personsOfSite.emplace_back();
        }
        personsOfSite[it->second].push_back(k);
    }
    const std::size_t realSites = sites.size();
    for (const Site& far : SiteGrid::FarSites()) sites.push_back(far);

    bp::voronoi_diagram<double> diagram;
    bp::construct_voronoi(sites.begin(), sites.end(), &diagram);
    for (const auto& cell : diagram.cells()) {
        const std::size_t site = cell.source_index();
        if (site >= realSites || cell.is_degenerate()) continue;
        Polygon polygon = CellPolygon(cell, grid);
        if (polygon.outer().empty()) continue;
        const std::vector<std::size_t>& persons = personsOfSite[site];
        const PersonPlace& p = places[persons.front()];
        MultiPolygon cut;
        if (cutOff) {
            MultiPolygon inCircle;
            bg::intersection(polygon, Circle(MetrePoint(p.x, p.y), *cutOff), inCircle);
            if (inCircle.empty() || !bg::intersects(inCircle, interest)) continue;
            bg::intersection(inCircle, walkable, cut);
        } else {
            if (!bg::intersects(polygon, interest)) continue;
            bg::intersection(polygon, walkable, cut);
        }
        const double area = bg::area(cut);
        for (const std::size_t k : persons) {
            cells[k].shape = cut;
            cells[k].area = area;
            cells[k].sharers = persons.size();
        }
    }
    return cells;
}

}  // namespace vandro
