/*
 * Turns a stream of frames, each a list of person places in metres, into rows of the measure
 * tables. Frame compares each place with what `seen_` keeps of that person, which gives its step,
 * speed, line crossings and area passages; the flows and the area densities follow once every
 * person is done. Frames must come in rising order, and Exited must be given before the frame the
 * persons left in. Rows go straight to the sinks, so what stays in memory is the latest state of
 * each person and line.
 */
#include "measure/frame_measures.h"

#include <array>
#include <boost/geometry.hpp>
#include <cmath>
#include <utility>

#include "measure/voronoi_cells.h"

namespace bg = boost::geometry;

namespace vandro {
namespace {

bool Finite(const PersonPlace& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The move from `before` to `now` along an axis that wraps over `span` metres long: the
// nearest of its images, so that a walker that wraps has walked its step, not the span.
double WrappedMove(double before, double now, std::optional<double> span) {
    // With a span of 10, a walker going from 9.8 to 0.1 has a raw move of -9.7; -0.97 rounds to
    // -1, so the move returned is 0.3.
    const double move = now - before;
    if (!span) return move;
    return move - *span * std::round(move / *span);
}

// The length in metres of a periodic span; none for an axis that does not wrap.
std::optional<double> SpanLength(const std::optional<WrapSpan>& span, double metresPerUnit) {
    // A span that fails IsGoodWrapSpan counts as no wrap at all, so moves along that axis are
    // taken as they are.
    if (!span || !IsGoodWrapSpan(*span)) return std::nullopt;
    return (static_cast<double>(span->high) - span->low) * metresPerUnit;
}

// The side of the line a place is on: above 0 on its left (looking along it), below 0 on its
// right; 0 on the line itself, which counts as its left.
double Side(const Segment& line, double x, double y) {
    // The cross product of the line's direction and the place seen from its start. For a line from
    // (0, 0) to (0, 1), the place (-1, 0) gives 0 * 0 - 1 * (-1) = 1, its left.
    const double dx = line.to.x() - line.from.x();
    const double dy = line.to.y() - line.from.y();
    return dx * (y - line.from.y()) - dy * (x - line.from.x());
}

// Whether the step from (x0, y0) to (x1, y1), whose ends lie on either side of the line's
// infinite extension, passes through the segment itself (its ends included).
bool PassesThrough(const Segment& line, double x0, double y0, double x1, double y1, double side0,
                   double side1) {
    // The part of the step walked when it meets the line: sides 2 and -6 give 2 / 8 = 0.25. The
    // caller passes only sides of which one is below 0 and the other is not, so the divisor is
    // never 0.
    const double t = side0 / (side0 - side1);
    const double cx = x0 + (x1 - x0) * t;
    const double cy = y0 + (y1 - y0) * t;
    const double dx = line.to.x() - line.from.x();
    const double dy = line.to.y() - line.from.y();
    // The meeting point as a fraction of the segment, 0 at `from` and 1 at `to`. A segment of no
    // length never gets here: both its sides are 0, which is no crossing.
    const double along =
        ((cx - line.from.x()) * dx + (cy - line.from.y()) * dy) / (dx * dx + dy * dy);
    return along >= 0.0 && along <= 1.0;
}

}  // namespace

std::vector<PersonPlace> ActivePlacesInMetres(const PersonTable& table, double metresPerUnit) {
    std::vector<PersonPlace> places;
    for (int i = 0; i < table.Count(); ++i) {
        const PersonRecord& p = table[i];
        if (p.Activity != Activity::Active) continue;
        // The table index becomes the person's number, by which FrameMeasures follows it from
        // frame to frame.
        places.push_back({i, p.PosX * metresPerUnit, p.PosY * metresPerUnit});
    }
    return places;
}

std::int64_t FlowWindowFrames(const MeasureSettings& settings) {
    const double frames = std::round(settings.flowWindow / settings.secondsPerFrame);
    // A window of 1 s over frames of 0.04 s is 25 frames; one of 0.01 s rounds to 0 and becomes 1.
    // A quotient that is NaN or infinite also gives 1.
    return frames >= 1.0 && std::isfinite(frames) ? static_cast<std::int64_t>(frames) : 1;
}

// The later members read `settings_`, not the parameter, which has been moved from by then. This
// relies on `settings_` being declared first in the class.
FrameMeasures::FrameMeasures(MeasureSettings settings, const MeasureSinks& sinks)
    : settings_(std::move(settings)),
      sinks_(sinks),
      windowFrames_(FlowWindowFrames(settings_)),
      windowCrossings_(settings_.geometry.lines.size()),
      lastCrossing_(settings_.geometry.lines.size()),
      spanX_(SpanLength(settings_.limits.wrapX, settings_.metresPerUnit)),
      spanY_(SpanLength(settings_.limits.wrapY, settings_.metresPerUnit)) {
    // The inverse box is the empty start for expand, so the first area sets the bounds alone.
    // Without areas it stays inverse, and MeasureAreas returns before using it.
    bg::assign_inverse(interest_);
    for (const Polygon& area : settings_.geometry.areas) {
        bg::expand(interest_, bg::return_envelope<Box>(area));
        areaSizes_.push_back(bg::area(area));
    }
}

double FrameMeasures::Time(std::int64_t frame) const {
    return static_cast<double>(frame) * settings_.secondsPerFrame;
}

void FrameMeasures::Emit(MeasureTable table, std::span<const TableValue> values) {
    if (TableSink* sink = sinks_[static_cast<std::size_t>(table)]) sink->Row(values);
}

void FrameMeasures::Frame(std::int64_t frame, std::span<const PersonPlace> persons) {
    if (!firstFrame_) firstFrame_ = frame;
    // Made once, from the first frame's persons, and kept for the whole run, so that the cells of
    // all frames are cut to the same area.
    if (!settings_.walkable) {
        settings_.walkable =
            WalkableArea(persons, {settings_.metresPerUnit, 1.0}, settings_.limits);
    }
    const std::size_t areaCount = settings_.geometry.areas.size();
    // Runs parallel to `persons`; an entry stays empty where no speed is known, which MeasureAreas
    // tells apart from a speed of 0.
    std::vector<std::optional<double>> speeds(persons.size());
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const PersonPlace& p = persons[k];
        // A person skipped here keeps its old frame in `seen_`, so it starts anew at its next
        // finite place, as if it had been away.
        if (!Finite(p)) continue;
        auto [it, isNew] = seen_.try_emplace(p.person);
        Seen& seen = it->second;
        // Compared with the frame given before, not with `frame` - 1: when frames 0, 10 and 20 are
        // given, a person seen at 10 goes on at 20.
        if (!isNew && seen.frame != lastFrame_) isNew = true;  // gone for a while: someone new
        if (isNew) {
            seen.inArea.assign(areaCount, false);
            seen.entry.assign(areaCount, std::nullopt);
        } else if (seen.frame < frame) {
            // Where it was, seen from where it is across a periodic seam.
            const double x0 = p.x - WrappedMove(seen.x, p.x, spanX_);
            const double y0 = p.y - WrappedMove(seen.y, p.y, spanY_);
            // The time step is above 0, as this branch needs an earlier frame. Frame numbers may
            // skip, so the distance is divided by the time really passed.
            speeds[k] = std::hypot(p.x - x0, p.y - y0) / Time(frame - seen.frame);
            MeasureLines(frame, p, x0, y0);
        }
        // Called for new persons too, to note which areas they start in. It comes after the lists
        // in `seen` have been sized, since it indexes them by area.
        MeasurePassages(frame, p, seen, !isNew);
        seen.frame = frame;
        seen.x = p.x;
        seen.y = p.y;
    }
    EmitFlows(frame);
    if (Wants(MeasureTable::AreaFrames)) MeasureAreas(frame, persons, speeds);
    // Set last, because the loop above needs the frame before this one to tell who was gone.
    lastFrame_ = frame;
}

void FrameMeasures::Exited(std::span<const ExitRecord> exited) {
    // The caller passes the whole list each time and `exitsTaken_` remembers how far it was read:
    // after 3 records, a list of 5 gives rows for the last 2 only.
    for (; exitsTaken_ < exited.size(); ++exitsTaken_) {
        const ExitRecord& e = exited[exitsTaken_];
        seen_.erase(e.person);  // gone: whoever has its record next is someone new
        const TableValue row[] = {static_cast<double>(e.person),
                                  static_cast<double>(e.exit),
                                  static_cast<double>(e.source),
                                  static_cast<double>(e.startFrame),
                                  static_cast<double>(e.frame),
                                  Time(e.startFrame),
                                  Time(e.frame),
                                  Time(e.frame) - Time(e.startFrame)};
        Emit(MeasureTable::Exits, row);
    }
}

void FrameMeasures::MeasureLines(std::int64_t frame, const PersonPlace& p, double x0, double y0) {
    for (std::size_t line = 0; line < settings_.geometry.lines.size(); ++line) {
        const Segment& segment = settings_.geometry.lines[line];
        const double side0 = Side(segment, x0, y0);
        const double side1 = Side(segment, p.x, p.y);
        // A place on the line counts as left, so a pause on it gives one crossing, not two: sides
        // 3, 0, -2 cross only in the second step, and -2, 0, 3 only in the first.
        const bool leftToRight = side0 >= 0.0 && side1 < 0.0;
        const bool rightToLeft = side0 < 0.0 && side1 >= 0.0;
        if (!leftToRight && !rightToLeft) continue;
        if (!PassesThrough(segment, x0, y0, p.x, p.y, side0, side1)) continue;
        const double time = Time(frame);
        const TableValue crossing[] = {static_cast<double>(line), static_cast<double>(p.person),
                                       static_cast<double>(frame), time, leftToRight ? 1.0 : -1.0};
        Emit(MeasureTable::Crossings, crossing);
        if (!leftToRight) continue;  // flow and gaps count the line's direction only
        windowCrossings_[line].push_back(frame);
        // The first crossing of a line has no gap. Two persons crossing in the same frame have a
        // gap of 0, as both take that frame's time.
        if (lastCrossing_[line]) {
            const TableValue gap[] = {static_cast<double>(line), static_cast<double>(p.person),
                                      static_cast<double>(frame), time,
                                      time - *lastCrossing_[line]};
            Emit(MeasureTable::TimeGaps, gap);
        }
        lastCrossing_[line] = time;
    }
}

void FrameMeasures::MeasurePassages(std::int64_t frame, const PersonPlace& p, Seen& seen,
                                    bool seenBefore) {
    for (std::size_t area = 0; area < settings_.geometry.areas.size(); ++area) {
        const bool inside = Covers(settings_.geometry.areas[area], MetrePoint(p.x, p.y));
        const bool wasInside = seen.inArea[area];
        // Stored before the early exits below, so that the next frame compares with this one even
        // when no row is made.
        seen.inArea[area] = inside;
        if (!seenBefore || inside == wasInside) continue;
        if (inside) {
            seen.entry[area] = frame;  // a person seen first inside has no entry: none is known
            continue;
        }
        if (!seen.entry[area]) continue;
        // Taking the entry out clears it, so a later return to the area starts a passage of its
        // own.
        const std::int64_t entry = *std::exchange(seen.entry[area], std::nullopt);
        const TableValue passage[] = {static_cast<double>(area),
                                      static_cast<double>(p.person),
                                      static_cast<double>(entry),
                                      static_cast<double>(frame),
                                      Time(entry),
                                      Time(frame),
                                      Time(frame) - Time(entry)};
        Emit(MeasureTable::Passages, passage);
    }
}

void FrameMeasures::EmitFlows(std::int64_t frame) {
    for (std::size_t line = 0; line < windowCrossings_.size(); ++line) {
        // Frames are added in rising order, so the old ones are all at the front. With a window of
        // 25, frame 100 keeps crossings of frames 76 to 100, and a run starting at 0 has its first
        // row at frame 25.
        std::deque<std::int64_t>& window = windowCrossings_[line];
        while (!window.empty() && window.front() <= frame - windowFrames_) window.pop_front();
        // Only once the window lies wholly within the frames seen.
        if (frame - *firstFrame_ < windowFrames_) continue;
        // Divided by the length of the rounded window, the one the crossings were counted over,
        // rather than by the `flowWindow` asked for.
        const double flow = static_cast<double>(window.size()) / Time(windowFrames_);
        const TableValue row[] = {static_cast<double>(frame), Time(frame),
                                  static_cast<double>(line), flow};
        Emit(MeasureTable::LineFrames, row);
    }
}

void FrameMeasures::MeasureAreas(std::int64_t frame, std::span<const PersonPlace> persons,
                                 std::span<const std::optional<double>> speeds) {
    const std::size_t areaCount = settings_.geometry.areas.size();
    if (areaCount == 0) return;
    const std::vector<VoronoiCell> cells =
        VoronoiCells(persons, *settings_.walkable, settings_.cutOff, interest_);
    for (std::size_t area = 0; area < areaCount; ++area) {
        const Polygon& polygon = settings_.geometry.areas[area];
        std::int64_t inside = 0;
        double speedSum = 0.0;
        std::int64_t speedCount = 0;
        double voronoiShare = 0.0;  // the persons in the area, each by the part of its cell in it
        double voronoiSpeed = 0.0;
        bool voronoiSpeedKnown = true;
        for (std::size_t k = 0; k < persons.size(); ++k) {
            const PersonPlace& p = persons[k];
            if (!Finite(p)) continue;
            if (Covers(polygon, MetrePoint(p.x, p.y))) {
                ++inside;
                if (speeds[k]) {
                    speedSum += *speeds[k];
                    ++speedCount;
                }
            }
            const VoronoiCell& cell = cells[k];
            // Also keeps a cell of no area, or of NaN, out of the division below.
            if (cell.shape.empty() || !(cell.area > 0.0)) continue;
            MultiPolygon part;
            bg::intersection(cell.shape, polygon, part);
            const double overlap = bg::area(part);
            if (!(overlap > 0.0)) continue;
            // A cell of 2 square metres with 0.5 of it in the area adds 0.25 of a person.
            voronoiShare += overlap / cell.area;
            if (speeds[k]) {
                // Speed is weighted by surface, so the overlap is split among the cell's sharers:
                // two of them at 1 and 2 m/s over 0.5 square metres add 0.25 and 0.5.
                voronoiSpeed += *speeds[k] * overlap / static_cast<double>(cell.sharers);
            } else {
                // One person of unknown speed whose cell reaches the area leaves the Voronoi speed
                // empty for this frame; the plain mean only leaves that person out.
                voronoiSpeedKnown = false;
            }
        }
        const double size = areaSizes_[area];
        // An area that nobody is in and no cell reaches still gets its row: densities and Voronoi
        // speed 0, the plain mean speed empty.
        const TableValue row[] = {
            static_cast<double>(frame),
            Time(frame),
            static_cast<double>(area),
            static_cast<double>(inside),
            static_cast<double>(inside) / size,
            speedCount > 0 ? TableValue(speedSum / static_cast<double>(speedCount)) : std::nullopt,
            voronoiShare / size,
            voronoiSpeedKnown ? TableValue(voronoiSpeed / size) : std::nullopt,
        };
        Emit(MeasureTable::AreaFrames, row);
    }
}

}  // namespace vandro
