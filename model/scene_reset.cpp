#include "model/scene_reset.h"

namespace vandro {

void ResetPersons(PersonTable& table, RandomGenerator& random, ObstaclePlacement placement) {
    for (PersonRecord& p : table) {
        if (p.Activity == Activity::Inactive && placement == ObstaclePlacement::Fixed) {
            p.PosX = p.InitX;
            p.PosY = p.InitY;
        } else if (p.Activity == Activity::Inactive) {
            // x is drawn before y, person by person: the order of the draws fixes the scene
            // that a given seed gives.
            p.InitX = static_cast<float>(random.Below(kObstacleSpanX) - kObstacleSpanX / 2);
            p.InitY = static_cast<float>(random.Below(kObstacleSpanY) - kObstacleSpanY / 2);
            p.PosX = p.InitX;
            p.PosY = p.InitY;
        } else if (p.Activity == Activity::Active) {
            p.PosX = p.InitX;
            p.PosY = p.InitY;
            p.Heading = p.InitDir;
        }
    }
}

}  // namespace vandro
