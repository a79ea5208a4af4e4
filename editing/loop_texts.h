#pragma once
// The six steering loops in words, in the order of kSteeringLoops: the editor's rows of their
// references and gains and the loop inspector's rows both tell them from here.

#include <array>
#include <optional>
#include <string_view>

#include "model/steering_loops.h"

namespace vandro {

struct LoopText {
    std::string_view title;        ///< the loop in words: "avoid proximity"
    std::string_view description;  ///< what it senses, what it changes, the sign of its effect
};

inline constexpr std::array<LoopText, kSteeringLoops.size()> kLoopTexts{{
    {"avoid proximity",
     "Senses the crowding around the person (LeftSum + RightSum); crowding above the reference "
     "gives a negative output that lowers the speed; open space never raises it."},
    {"avoid direction",
     "Senses the crowding by side; crowding above the reference turns the person away from the "
     "fuller side (clockwise when the left is fuller), plus a small random turn."},
    {"seek proximity",
     "Senses the closeness of the sought person; farther than the rest ring (input below the "
     "reference) the output is positive and drives the speed, nearer it is negative and brakes."},
    {"seek direction",
     "Senses the bearing of the sought person from the heading; turns the person to hold it at "
     "the reference (a positive output turns counter-clockwise)."},
    {"destination proximity",
     "Senses the closeness of the destination (0 beyond 255 units); below the reference the "
     "output is positive and drives the speed, which falls to 0 at the rest ring."},
    {"destination direction",
     "Senses the bearing of the destination from the heading; turns the person to hold it at "
     "the reference (a positive output turns counter-clockwise)."},
}};

/// The loop whose reference or gain the record field `field` is ("AvoidProxR" and
/// "AvoidProxG" are AvoidProx's), as its index in kSteeringLoops; nothing for other fields.
constexpr std::optional<std::size_t> LoopOfField(std::string_view field) {
    for (std::size_t k = 0; k < kSteeringLoops.size(); ++k) {
        const std::string_view loop = kSteeringLoops[k].name;
        if (field.size() == loop.size() + 1 && field.substr(0, loop.size()) == loop &&
            (field.back() == 'R' || field.back() == 'G')) {
            return k;
        }
    }
    return std::nullopt;
}

}  // namespace vandro
