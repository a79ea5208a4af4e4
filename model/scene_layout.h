#pragma once
// What a scene holds besides its persons and options: walls that persons sense and cannot pass,
// exits through which they leave, sources that bring new persons in, and the waypoints that
// lead a person from point to point. A plain struct of lists, with functions to add, move and
// remove each thing, so that an editor can drive them and an undo history can record them as
// values. A parameter file's scene has none of them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/person_table.h"

namespace vandro {

/// A point of the scene's geometry, world units, single precision as the records' places.
struct LayoutPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const LayoutPoint&) const = default;
};

/// A wall: a polyline of two points or more, each segment of it a wall persons sense and cannot
/// pass. Closed, the last point joins the first as well.
struct Wall {
    std::vector<LayoutPoint> points;
    bool closed = false;
    bool operator==(const Wall&) const = default;
};

/// An exit: a polygon of three points or more that does not cross itself. An Active person
/// whose centre enters it leaves the scene.
struct Exit {
    std::vector<LayoutPoint> points;
    bool operator==(const Exit&) const = default;
};

/// One stop of a person's way: a point, or an exit (its centre, see ExitCentre).
struct Waypoint {
    LayoutPoint point;
    std::int32_t exit = -1;  ///< the exit's number in the scene's list; -1 for the point
    bool operator==(const Waypoint&) const = default;
};

/// A source: persons made from a template person, born at random places in a polygon (three
/// points or more) or along a line (two points), at a rate or at given frames, until a total
/// or an end frame.
struct Source {
    std::vector<LayoutPoint> points;
    /// Persons a second at the scene's frame rate (its seconds_per_frame, 1/30 s by default):
    /// births come due at rate x seconds_per_frame a frame. None: the births are the frames
    /// listed in `frames`.
    std::optional<float> rate;
    std::vector<std::int64_t> frames;   ///< one birth at each, in rising order (a frame twice: two)
    PersonRecord person{};              ///< the template: its loops, destination, seek and heading
    std::vector<Waypoint> waypoints;    ///< the template's way; empty for none
    std::optional<std::int64_t> total;  ///< at most this many births
    std::optional<std::int64_t> endFrame;  ///< no births after this frame
    /// Alike in every member, the template's bytes included.
    bool operator==(const Source& other) const;
};

struct SceneLayout {
    std::vector<Wall> walls;
    std::vector<Exit> exits;
    std::vector<Source> sources;
    /// The way of each person that has one, by index: its destination becomes each stop in
    /// turn.
    std::map<std::int32_t, std::vector<Waypoint>> waypoints;
    bool operator==(const SceneLayout&) const = default;
};

/// True for a layout with nothing in it: a parameter file's scene.
inline bool IsEmpty(const SceneLayout& layout) { return layout == SceneLayout{}; }

/// One straight piece of a wall, world units, from (ax, ay) to (bx, by).
struct WallSegment {
    float ax;
    float ay;
    float bx;
    float by;
    bool operator==(const WallSegment&) const = default;
};

/// Every wall's segments, wall by wall and each wall's from its first point on (a closed wall's
/// closing segment last): the order in which the step takes them. Reuses `segments`' memory.
void CollectWallSegments(const SceneLayout& layout, std::vector<WallSegment>& segments);
std::vector<WallSegment> WallSegmentsOf(const SceneLayout& layout);

/// The centre of an exit's polygon (the centre of its area), where a waypoint that names it
/// leads; for a polygon of no area, the mean of its points.
LayoutPoint ExitCentre(const Exit& exit);

/// Where a waypoint leads in `layout`: its point, or its exit's centre.
LayoutPoint WaypointPlace(const SceneLayout& layout, const Waypoint& stop);

/// The most points an exit or a source may have: enough for any outline drawn by hand, and few
/// enough that checking it for crossings stays instant.
inline constexpr std::size_t kMaxOutlinePoints = 1024;

/// The most waypoints one way may hold.
inline constexpr std::size_t kMaxWaypoints = 4096;

/// The first fault of a layout for a scene of `persons` persons, with its place and reason
/// ("walls[2].points[3]: the segment from point 2 has no length"); none for a good one. A good
/// layout has: finite coordinates everywhere; walls of two points or more whose segments all
/// have a length; exits, and sources of three points or more, that do not cross themselves
/// and have at most kMaxOutlinePoints; sources of two points that are a line of some length;
/// sources that no wall passes through, with a rate above 0 or a list of frames (0 to
/// kMaxRunFrames), a total of at least 1 and an end frame of at least 0 where given; waypoint
/// lists of 1 to kMaxWaypoints stops, each exit among the scene's, for persons below `persons`.
std::optional<std::string> LayoutProblem(const SceneLayout& layout, int persons);

// Editing. Each takes the layout and the thing's number in its list; a number outside the list
// changes nothing and returns false. None checks the result: LayoutProblem tells.

/// Appends a wall; returns its number.
std::size_t AddWall(SceneLayout& layout, Wall wall);
/// Appends a point to the wall's polyline (extending it click by click).
bool ExtendWall(SceneLayout& layout, std::size_t wall, LayoutPoint point);
/// Moves point `point` of the wall to `to`.
bool MoveWallPoint(SceneLayout& layout, std::size_t wall, std::size_t point, LayoutPoint to);
/// Moves the whole wall by (dx, dy) world units.
bool MoveWall(SceneLayout& layout, std::size_t wall, float dx, float dy);
bool RemoveWall(SceneLayout& layout, std::size_t wall);

std::size_t AddExit(SceneLayout& layout, Exit exit);
bool MoveExit(SceneLayout& layout, std::size_t exit, float dx, float dy);
/// Removes the exit; waypoints that named it lead to the point where its centre was, and those
/// naming a later exit are renumbered, so that every way still leads where it led.
bool RemoveExit(SceneLayout& layout, std::size_t exit);

std::size_t AddSource(SceneLayout& layout, Source source);
bool MoveSource(SceneLayout& layout, std::size_t source, float dx, float dy);
bool RemoveSource(SceneLayout& layout, std::size_t source);

/// Gives person `person` the way `stops`; an empty list takes its way away.
void SetWaypoints(SceneLayout& layout, std::int32_t person, std::vector<Waypoint> stops);

/// The way of person `person`; empty when it has none.
const std::vector<Waypoint>& WaypointsOf(const SceneLayout& layout, std::int32_t person);

/// The largest person index with a way, -1 when none: a scene file's count must exceed it.
std::int32_t LastPersonWithWaypoints(const SceneLayout& layout);

}  // namespace vandro
