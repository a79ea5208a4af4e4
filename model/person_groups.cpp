#include "model/person_groups.h"

#include <cmath>
#include <optional>

#include "model/random_generator.h"

namespace vandro {
namespace {

// Where person k of the group stands. The random places draw from `random`, which goes from
// person to person in index order.
WorldPoint PlaceOf(const GroupPlace& place, int k, std::optional<RandomGenerator>& random) {
    if (const auto* grid = std::get_if<GridPlace>(&place)) {
        const int column = k % grid->columns;
        const int row = k / grid->columns;
        return {grid->x0 + column * grid->dx, grid->y0 + row * grid->dy};
    }
    if (const auto* rectangle = std::get_if<RectanglePlace>(&place)) {
        const double u = random->UniformReal();
        const double v = random->UniformReal();
        return {rectangle->x0 + u * (rectangle->x1 - rectangle->x0),
                rectangle->y0 + v * (rectangle->y1 - rectangle->y0)};
    }
    // A point of the square [-1, 1) x [-1, 1), drawn again until it lies in the unit disc: plain
    // arithmetic, with no sine or cosine whose last bit could differ between hosts.
    const auto& circle = std::get<CirclePlace>(place);
    for (;;) {
        const double a = 2.0 * random->UniformReal() - 1.0;
        const double b = 2.0 * random->UniformReal() - 1.0;
        if (a * a + b * b <= 1.0) return {circle.x + circle.r * a, circle.y + circle.r * b};
    }
}

std::optional<std::uint64_t> SeedOf(const GroupPlace& place) {
    if (const auto* rectangle = std::get_if<RectanglePlace>(&place)) return rectangle->seed;
    if (const auto* circle = std::get_if<CirclePlace>(&place)) return circle->seed;
    return std::nullopt;
}

// The bearing from the person's stored start to a point, as the step takes bearings: atan2 of
// the differences, 0 for a point on the very spot.
float BearingTo(const PersonRecord& person, double x, double y) {
    return static_cast<float>(std::atan2(y - person.InitY, x - person.InitX));
}

}  // namespace

void PlaceGroup(PersonTable& table, const PersonGroup& group) {
    std::optional<RandomGenerator> random;
    if (const auto seed = SeedOf(group.place)) random.emplace(*seed);
    for (int k = 0; k < group.count; ++k) {
        const int index = group.first + k;
        PersonRecord& person = table[index];
        person = group.person;
        const WorldPoint at = PlaceOf(group.place, k, random);
        person.InitX = person.PosX = static_cast<float>(at.x);
        person.InitY = person.PosY = static_cast<float>(at.y);
        switch (group.destination.rule) {
            case GroupDestination::Rule::Given:
                break;
            case GroupDestination::Rule::AtPoint:
                person.DestX = static_cast<float>(group.destination.point.x);
                person.DestY = static_cast<float>(group.destination.point.y);
                break;
            case GroupDestination::Rule::FromStart:
                person.DestX = static_cast<float>(person.InitX + group.destination.point.x);
                person.DestY = static_cast<float>(person.InitY + group.destination.point.y);
                break;
        }
        switch (group.heading.rule) {
            case GroupHeading::Rule::Given:
                break;
            case GroupHeading::Rule::ToPoint:
                person.InitDir = BearingTo(person, group.heading.point.x, group.heading.point.y);
                break;
            case GroupHeading::Rule::ToDestination:
                person.InitDir = BearingTo(person, person.DestX, person.DestY);
                break;
        }
        person.Heading = person.InitDir;
        SetSeekTarget(table, index, group.seekTarget);
    }
}

}  // namespace vandro
