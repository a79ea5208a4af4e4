#pragma once
// Groups of persons made from one template record: standing on a grid, or at random in a
// rectangle or a circle drawn from a seed of the group's own, with headings and destinations as
// the template gives them or pointing at a point. Scene JSON describes a group in a few lines,
// so that a scene of 20,000 persons is a small file; every host places the persons alike.

#include <cstdint>
#include <variant>

#include "model/measurement_geometry.h"
#include "model/person_table.h"

namespace vandro {

/// Person k of the group (0 to count - 1) stands at column k % columns and row k / columns:
/// at (x0 + column * dx, y0 + row * dy).
struct GridPlace {
    double x0 = 0.0, y0 = 0.0;
    double dx = 0.0, dy = 0.0;
    int columns = 1;  ///< at least 1
};

/// Each person at a uniformly random point of the rectangle between (x0, y0) and (x1, y1).
struct RectanglePlace {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    std::uint64_t seed = 0;
};

/// Each person at a uniformly random point of the disc of radius r (at least 0) about (x, y).
struct CirclePlace {
    double x = 0.0, y = 0.0, r = 0.0;
    std::uint64_t seed = 0;
};

using GroupPlace = std::variant<GridPlace, RectanglePlace, CirclePlace>;

/// The heading a person of the group starts with.
struct GroupHeading {
    enum class Rule {
        Given,          ///< the template's InitDir
        ToPoint,        ///< from where it stands toward `point`
        ToDestination,  ///< from where it stands toward its own destination
    };
    Rule rule = Rule::Given;
    WorldPoint point{};
};

/// The destination of a person of the group.
struct GroupDestination {
    enum class Rule {
        Given,      ///< the template's DestX and DestY
        AtPoint,    ///< `point`, the same for all
        FromStart,  ///< its own start moved by `point` (dx, dy): lanes that keep their order
    };
    Rule rule = Rule::Given;
    WorldPoint point{};
};

struct PersonGroup {
    PersonRecord person{};        ///< the template: every person of the group starts as a copy
    std::int32_t seekTarget = 0;  ///< whom the template seeks (SeekPerNum, 32-bit)
    int first = 0;                ///< the group's first index
    int count = 1;                ///< its persons: first to first + count - 1
    GroupPlace place = GridPlace{};
    GroupHeading heading{};
    GroupDestination destination{};
};

/// Makes persons first to first + count - 1 of the table, which must hold them, from the
/// group: each a copy of the template standing at its place (InitX, InitY and PosX, PosY),
/// heading as the group says (InitDir, and Heading alike), with its destination. Places are
/// worked out in double and stored in single precision; the random ones draw from a
/// RandomGenerator seeded with the group's seed, x before y, person by person in index order
/// (a circle draws a pair again until it lies in the disc), so a seed gives the same persons on
/// every host.
void PlaceGroup(PersonTable& table, const PersonGroup& group);

}  // namespace vandro
