/*
 * Moves persons in and out of a running scene: it wraps positions, takes out those inside an exit,
 * turns the others to their next waypoint and lets sources fill unused records. StartFlow sizes
 * the lists of a SceneFlow and makes the first births, AdvanceFlow then does one frame's work, and
 * UndoFlow uses what the flow has noted to put records back. The table never grows here, so a
 * birth needs a record marked Unused. The lists sourceOf, bornAt and nextStop are either empty or
 * hold one entry per record, with -1 in sourceOf and nextStop for none.
 */
#include "model/scene_flow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "model/plane_geometry.h"
#include "model/steering_loops.h"

namespace vandro {
namespace {

using geometry::Vec;

// Units beyond its destination's settling distance at which a person turns to its next
// waypoint: it comes that near before its speed dies away.
constexpr double kWaypointMargin = 1.0;

// Random points drawn in a source's bounding box before one falls inside its polygon; a try
// that draws none there finds no room.
constexpr int kPolygonDraws = 64;

// Persons are circles of this radius: a newborn keeps this far from walls and twice as far from
// the centres of others.
constexpr double kRadius = kPersonRadius;

double Distance(Vec a, Vec b) { return std::hypot(a.x - b.x, a.y - b.y); }

Vec PositionOf(const PersonRecord& p) { return {p.PosX, p.PosY}; }

struct Box {
    double left;
    double bottom;
    double right;
    double top;
    // The border counts as inside, so this quick test does not rule out a point on the edge of the
    // polygon in the box.
    bool Holds(Vec p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

Box BoxOf(const std::vector<LayoutPoint>& points) {
    // Starts inside out, so that the first point sets all four sides. Without points it stays that
    // way, and Holds is false everywhere.
    Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const LayoutPoint p : points) {
        box.left = std::min(box.left, static_cast<double>(p.x));
        box.right = std::max(box.right, static_cast<double>(p.x));
        box.bottom = std::min(box.bottom, static_cast<double>(p.y));
        box.top = std::max(box.top, static_cast<double>(p.y));
    }
    return box;
}

// The stops that person i follows. For a person born of a source they are the source's, even if
// the layout lists stops for the same record. A source number past the end of the list, possible
// once the layout has changed, gives the static empty way, which keeps the returned reference
// valid.
const std::vector<Waypoint>& WayOf(const SceneLayout& layout, const SceneFlow& flow, int i) {
    static const std::vector<Waypoint> kNone;
    if (!flow.sourceOf.empty()) {
        const std::int32_t source = flow.sourceOf[static_cast<std::size_t>(i)];
        if (source >= 0) {
            return static_cast<std::size_t>(source) < layout.sources.size()
                       ? layout.sources[static_cast<std::size_t>(source)].waypoints
                       : kNone;
        }
    }
    return WaypointsOf(layout, i);
}

// Person p heads for stop `stop` of its way.
void HeadFor(PersonRecord& p, const SceneLayout& layout, const Waypoint& stop) {
    const LayoutPoint place = WaypointPlace(layout, stop);
    p.DestX = place.x;
    p.DestY = place.y;
}

void WrapPositions(PersonTable& table, const SceneOptions& options) {
    for (PersonRecord& p : table) {
        if (p.Activity != Activity::Active) continue;
        if (options.wrapX) p.PosX = WrapIntoSpan(p.PosX, *options.wrapX);
        if (options.wrapY) p.PosY = WrapIntoSpan(p.PosY, *options.wrapY);
    }
}

bool LeaveThroughExits(PersonTable& table, const SceneLayout& layout, SceneFlow& flow,
                       StepObserver* observer) {
    if (layout.exits.empty()) return false;
    std::vector<Box> boxes;
    boxes.reserve(layout.exits.size());
    // The boxes are worked out once per call, so that most of the work for a person far from an
    // exit is four comparisons, not a polygon test.
    for (const Exit& exit : layout.exits) boxes.push_back(BoxOf(exit.points));
    bool left = false;
    for (int i = 0; i < table.Count(); ++i) {
        PersonRecord& p = table[i];
        if (p.Activity != Activity::Active) continue;
        const Vec at = PositionOf(p);
        for (std::size_t k = 0; k < layout.exits.size(); ++k) {
            if (!boxes[k].Holds(at) || !geometry::InsidePolygon(at, layout.exits[k].points)) {
                continue;
            }
            // Frame 0 and source -1 stand for a person that was in the scene from the start;
            // UndoFlow brings back only those with a negative source.
            ExitRecord record{i, static_cast<std::int32_t>(k), flow.frame, 0, -1};
            if (!flow.sourceOf.empty() && flow.sourceOf[static_cast<std::size_t>(i)] >= 0) {
                record.source = flow.sourceOf[static_cast<std::size_t>(i)];
                record.startFrame = flow.bornAt[static_cast<std::size_t>(i)];
            }
            flow.exited.push_back(record);
            // Makes the record available to FreeRecord, so a source may fill it within the same
            // frame.
            p.Activity = Activity::Unused;
            if (observer) observer->Left(i);
            left = true;
            // The first exit in the list that holds the person gets it; going on could record one
            // person twice where exits overlap.
            break;
        }
    }
    return left;
}

void TurnAtWaypoints(PersonTable& table, const SceneLayout& layout, SceneFlow& flow) {
    if (flow.nextStop.empty()) return;
    for (int i = 0; i < table.Count(); ++i) {
        std::int32_t& stop = flow.nextStop[static_cast<std::size_t>(i)];
        PersonRecord& p = table[i];
        if (stop < 0 || p.Activity != Activity::Active) continue;
        const std::vector<Waypoint>& way = WayOf(layout, flow, i);
        // With three stops, a person turns at stops 0 and 1 and keeps stop 2 as its destination.
        // The test also covers a way that has become shorter than the person's stop number.
        if (static_cast<std::size_t>(stop) + 1 >= way.size()) continue;  // the last stays
        const LayoutPoint place = WaypointPlace(layout, way[static_cast<std::size_t>(stop)]);
        // Where no settling distance is given, 0 stands in and the reach is just the margin of 1
        // unit.
        const double reach =
            DestinationSettlingDistance(p.DestProx.R).value_or(0.0) + kWaypointMargin;
        if (Distance(PositionOf(p), {place.x, place.y}) > reach) continue;
        // `stop` refers into flow.nextStop, so this moves the person on for good. It moves by one
        // stop a frame at the most, even if the next one is also within reach.
        ++stop;
        HeadFor(p, layout, way[static_cast<std::size_t>(stop)]);
    }
}

// The lowest unused record, found by a search from the front; none when the table is full, in
// which case the birth has to wait.
std::optional<int> FreeRecord(const PersonTable& table) {
    for (int i = 0; i < table.Count(); ++i) {
        if (table[i].Activity == Activity::Unused) return i;
    }
    return std::nullopt;
}

// A random point of the source's line or polygon; none when the draws all missed the polygon.
std::optional<Vec> DrawPlace(const Source& source, RandomGenerator& random) {
    const std::vector<LayoutPoint>& points = source.points;
    // Two points make a line, which needs one random number and cannot miss. A polygon uses two
    // numbers a try, so how far the generator advances depends on the misses.
    if (points.size() == 2) {
        const Vec a = geometry::Of(points[0]);
        const Vec b = geometry::Of(points[1]);
        return a + random.Fraction() * (b - a);
    }
    const Box box = BoxOf(points);
    for (int draw = 0; draw < kPolygonDraws; ++draw) {
        // x before y, as everywhere a place is drawn.
        const double x = box.left + random.Fraction() * (box.right - box.left);
        const double y = box.bottom + random.Fraction() * (box.top - box.bottom);
        if (geometry::InsidePolygon({x, y}, points)) return Vec{x, y};
    }
    return std::nullopt;
}

// Checks against each record in use, not just the Active ones. The comparisons are strict, so
// circles that exactly touch, or a circle that touches a wall, still fit.
bool HasRoom(const PersonTable& table, const std::vector<WallSegment>& walls, Vec at) {
    for (const PersonRecord& other : table) {
        if (other.Activity == Activity::Unused) continue;
        if (Distance(at, PositionOf(other)) < 2.0 * kRadius) return false;
    }
    for (const WallSegment& wall : walls) {
        const Vec nearest =
            geometry::NearestOnSegment(at, {wall.ax, wall.ay}, {wall.bx, wall.by}).point;
        if (Distance(at, nearest) < kRadius) return false;
    }
    return true;
}

void Bear(PersonTable& table, const SceneLayout& layout, std::size_t sourceNumber, int record,
          LayoutPoint at, SceneFlow& flow) {
    const Source& source = layout.sources[sourceNumber];
    auto& sourceOf = flow.sourceOf[static_cast<std::size_t>(record)];
    // Keeps the old record and its seek target for UndoFlow, and must come before both are
    // overwritten. When a source already holds the record, what it contains is an earlier newborn,
    // which is not worth restoring.
    if (sourceOf < 0) flow.replaced.push_back({record, table[record], SeekTarget(table, record)});
    sourceOf = static_cast<std::int32_t>(sourceNumber);
    flow.bornAt[static_cast<std::size_t>(record)] = flow.frame;

    // Works on a copy of the template, so the source stays as it was for its next birth. Start and
    // present position agree, and the heading begins at the template's initial direction.
    PersonRecord person = source.person;
    person.InitX = at.x;
    person.InitY = at.y;
    person.PosX = at.x;
    person.PosY = at.y;
    person.Heading = person.InitDir;
    person.Activity = Activity::Active;
    table[record] = person;
    // Set separately from the copy above, through the same pair of functions that saves and
    // restores the target for UndoFlow.
    SetSeekTarget(table, record, source.person.SeekPerNum);
    if (!flow.nextStop.empty()) {
        // The entry may still hold the stop of whoever used this record before, so it is set in
        // either case. With waypoints, the first one replaces the template's destination.
        flow.nextStop[static_cast<std::size_t>(record)] = source.waypoints.empty() ? -1 : 0;
        if (!source.waypoints.empty()) HeadFor(table[record], layout, source.waypoints.front());
    }
}

// Makes the births of the sources that are due at this frame; true when any was made.
bool MakeBirths(PersonTable& table, const SceneLayout& layout, double secondsPerFrame,
                RandomGenerator& random, SceneFlow& flow, StepObserver* observer, bool stepped) {
    if (layout.sources.empty()) return false;
    std::optional<std::vector<WallSegment>> walls;
    bool bornAny = false;
    for (std::size_t k = 0; k < layout.sources.size(); ++k) {
        const Source& source = layout.sources[k];
        SourceProgress& progress = flow.sources[k];
        // The end frame itself still counts: with an end of 100, births are possible at frame 100
        // and stop at 101, including any still waiting for room.
        if (source.endFrame && flow.frame > *source.endFrame) continue;
        // StartFlow passes `stepped` as false, so no time has gone by at the first call and a
        // source with a rate bears nobody yet.
        if (stepped) ++progress.ratedFrames;
        // Counts the listed frames already reached, which needs them in rising order. With frames
        // 0, 10 and 10, nextFrame is 1 until frame 10 and then 3, so two births fall due together.
        while (progress.nextFrame < source.frames.size() &&
               source.frames[progress.nextFrame] <= flow.frame) {
            ++progress.nextFrame;
        }
        // A birth that fails leaves `born` behind the number due, so it is tried again later: with
        // 5 due and 3 made, the next frame starts with 2 outstanding. Each newborn is in the table
        // before the next place is tested, which keeps them apart as well.
        while (progress.born < BirthsDue(source, progress, secondsPerFrame)) {
            const std::optional<int> record = FreeRecord(table);
            if (!record) break;
            const std::optional<Vec> place = DrawPlace(source, random);
            if (!place) break;
            // Narrowed to single precision before the room test, so that the place tested is
            // exactly the one stored.
            const LayoutPoint at{static_cast<float>(place->x), static_cast<float>(place->y)};
            // Built at the first place that needs it and kept for the remaining sources; a frame
            // without births does not pay for it.
            if (!walls) walls = WallSegmentsOf(layout);
            if (!HasRoom(table, *walls, {at.x, at.y})) break;  // waits for the next frame
            Bear(table, layout, k, *record, at, flow);
            ++progress.born;
            bornAny = true;
            if (observer) observer->Entered(*record);
        }
    }
    return bornAny;
}

bool NeedsStops(const SceneLayout& layout) {
    if (!layout.waypoints.empty()) return true;
    return std::any_of(layout.sources.begin(), layout.sources.end(),
                       [](const Source& s) { return !s.waypoints.empty(); });
}

}  // namespace

std::int64_t BirthsDue(const Source& source, const SourceProgress& progress,
                       double secondsPerFrame) {
    // Without a rate, the births due are the listed frames reached so far. A rate takes their
    // place entirely; the two are not added.
    std::int64_t due = static_cast<std::int64_t>(progress.nextFrame);
    if (source.rate) {
        // Counted afresh from the frames, not added up a frame at a time, so that 3 a second
        // gives one every 10 frames exactly; the slack keeps a product that should be whole
        // from falling just short of it.
        const double births =
            *source.rate * static_cast<double>(progress.ratedFrames) * secondsPerFrame;
        // The slack is about one part in 10^12: a product of 2.9999999999999996 becomes 3 before
        // the floor, while 2.999 still gives 2.
        due = static_cast<std::int64_t>(std::floor(births * (1.0 + 0x1p-40)));
    }
    // The total caps the whole count since the start, not one frame's births: with 7 due and a
    // total of 5, the answer stays at 5.
    return source.total ? std::min(due, *source.total) : due;
}

bool ReplacedRecord::operator==(const ReplacedRecord& other) const {
    // The records are compared byte by byte, so 0.0 and -0.0 differ, while a NaN equals another
    // with the same bits.
    return person == other.person && target == other.target &&
           std::memcmp(&record, &other.record, sizeof record) == 0;
}

// Brings v into the half-open span from low up to, but not including, high. With a span of -50 to
// 50, 60 gives -50 + fmod(110, 100) = -40, and 50 itself gives -50.
float WrapIntoSpan(float v, const WrapSpan& span) {
    if (!(v < span.low || v >= span.high)) return v;  // within, or NaN
    const double low = span.low;
    const double width = static_cast<double>(span.high) - low;
    double wrapped = low + std::fmod(static_cast<double>(v) - low, width);
    // fmod keeps the sign of its first argument. For a span of 0 to 100 and v = -30 it gives -30,
    // and adding the width makes 70.
    if (wrapped < low) wrapped += width;
    auto result = static_cast<float>(wrapped);
    // Rounding may land on the high end itself, which belongs to the next span.
    if (result >= span.high) result = span.low;
    if (!std::isfinite(result)) result = span.low;  // an infinite place has no image
    return result;
}

// Tells whether the scene has anything for this code to do; one part alone is enough.
bool HasFlow(const SceneLayout& layout, const SceneOptions& options) {
    return !layout.exits.empty() || !layout.sources.empty() || NeedsStops(layout) ||
           options.wrapX || options.wrapY;
}

// The replaced records come first for a reason. If person 4 leaves and a source then takes its
// record, the copy kept of it is already marked Unused; restoring it and then marking it Active
// brings the person back, while the other order would leave it out. A person returns where it
// left, not where it began.
void UndoFlow(PersonTable& table, SceneFlow& flow) {
    for (const ReplacedRecord& replaced : flow.replaced) {
        // The table may have become smaller since the note was made.
        if (!IsPersonIndex(table, replaced.person)) continue;
        table[replaced.person] = replaced.record;
        SetSeekTarget(table, replaced.person, replaced.target);
    }
    for (const ExitRecord& exited : flow.exited) {
        if (exited.source < 0 && IsPersonIndex(table, exited.person)) {
            table[exited.person].Activity = Activity::Active;
        }
    }
    // Clears the notes, so a second call changes nothing.
    flow = SceneFlow{};
}

void StartFlow(PersonTable& table, const SceneLayout& layout, const SceneOptions& options,
               RandomGenerator& random, SceneFlow& flow) {
    // Drops the notes of an earlier flow, so UndoFlow has to run before this if the table still
    // carries that flow's changes.
    flow = SceneFlow{};
    const auto persons = static_cast<std::size_t>(table.Count());
    flow.sources.assign(layout.sources.size(), SourceProgress{});
    if (!layout.sources.empty()) {
        flow.sourceOf.assign(persons, -1);
        flow.bornAt.assign(persons, 0);
    }
    if (NeedsStops(layout)) {
        flow.nextStop.assign(persons, -1);
        for (const auto& [person, stops] : layout.waypoints) {
            // Skipped persons keep -1, which TurnAtWaypoints passes over, and so keep the
            // destination they have.
            if (!IsPersonIndex(table, person) || stops.empty()) continue;
            if (table[person].Activity != Activity::Active) continue;
            flow.nextStop[static_cast<std::size_t>(person)] = 0;
            HeadFor(table[person], layout, stops.front());
        }
    }
    // Comes last because Bear writes into the lists sized above, and because a newborn must
    // replace the stop entry of its record.
    MakeBirths(table, layout, options.units.secondsPerFrame, random, flow, nullptr, false);
}

// Does the work for the frame in flow.frame, which is not advanced here: the caller has to count
// it.
bool AdvanceFlow(PersonTable& table, const SceneLayout& layout, const SceneOptions& options,
                 RandomGenerator& random, SceneFlow& flow, StepObserver* observer) {
    // A flow started for another layout or table (an edit while running) starts afresh rather
    // than read past its lists.
    if (flow.sources.size() != layout.sources.size() ||
        (!flow.nextStop.empty() &&
         flow.nextStop.size() != static_cast<std::size_t>(table.Count())) ||
        (!flow.sourceOf.empty() &&
         flow.sourceOf.size() != static_cast<std::size_t>(table.Count())) ||
        (flow.sourceOf.empty() && !layout.sources.empty()) ||
        (flow.nextStop.empty() && NeedsStops(layout))) {
        const std::int64_t frame = flow.frame;
        SceneFlow fresh;
        // The exits, the replaced records and the frame number are carried over, so that CountFlow
        // keeps its total and UndoFlow can still put back what changed before the restart.
        fresh.exited = std::move(flow.exited);
        fresh.replaced = std::move(flow.replaced);
        fresh.sources.assign(layout.sources.size(), SourceProgress{});
        if (!layout.sources.empty()) {
            fresh.sourceOf.assign(static_cast<std::size_t>(table.Count()), -1);
            fresh.bornAt.assign(static_cast<std::size_t>(table.Count()), 0);
        }
        if (NeedsStops(layout)) fresh.nextStop.assign(static_cast<std::size_t>(table.Count()), -1);
        fresh.frame = frame;
        flow = std::move(fresh);
    }
    // Wrapping goes first, so that exits and waypoints are tested with places inside the span.
    // Births go last: they can use the records just freed, and a newborn is first tested against
    // the exits in the next call.
    if (options.wrapX || options.wrapY) WrapPositions(table, options);
    const bool left = LeaveThroughExits(table, layout, flow, observer);
    TurnAtWaypoints(table, layout, flow);
    const bool born =
        MakeBirths(table, layout, options.units.secondsPerFrame, random, flow, observer, true);
    // Reports a change in who is in the scene; wrapping a position or turning to another stop does
    // not count.
    return left || born;
}

// `inScene` is counted from the table as it stands, while `out` is the number of exits recorded,
// including those of persons a source made.
FlowCounts CountFlow(const PersonTable& table, const SceneFlow& flow) {
    FlowCounts counts;
    for (const PersonRecord& p : table) counts.inScene += p.Activity == Activity::Active ? 1 : 0;
    counts.out = static_cast<std::int64_t>(flow.exited.size());
    return counts;
}

}  // namespace vandro
