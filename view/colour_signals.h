#pragma once
// The signals a person's circle can be filled by: what each one is, in which unit it is shown,
// the range the map spans unless the run's own range is asked for, and its value for a person.
// Plain C++.

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "model/person_table.h"
#include "model/steer_step.h"
#include "view/colour_map.h"

namespace vandro {

/// In the order the C key steps through them.
enum class ColourSignal {
    None,  ///< the circles white inside, as without colouring
    Speed,
    Crowding,  ///< AvoidProxIn: the crowding both avoidance loops sense
    AvoidProxErr,
    AvoidDirErr,
    SeekProxErr,
    SeekDirErr,
    DestProxErr,
    DestDirErr,
    Heading,
};

inline constexpr int kColourSignalCount = 10;

struct ColourSignalInfo {
    ColourSignal signal;
    const char* name;   ///< the name of --colour-by
    const char* label;  ///< the name in the window's lists and menu
    const char* title;  ///< the legend's first line
    const char* unit;   ///< the legend's second line
    double low;         ///< the fixed range, in the unit shown
    double high;
    ColourMapKind map;
};

/// Every signal, None first, in the order of ColourSignal.
const std::array<ColourSignalInfo, kColourSignalCount>& ColourSignals();
const ColourSignalInfo& InfoOf(ColourSignal signal);

/// The signal named `name` (as ColourSignalInfo::name, in any letter case, "AvoidProxIn" for
/// crowding too); none for any other text.
std::optional<ColourSignal> ColourSignalNamed(std::string_view name);

/// Every signal's name, as "none, speed, crowding, ...", for messages and help.
std::string ColourSignalNameList();

/// The next signal of the C key, None after the last.
ColourSignal NextColourSignal(ColourSignal signal);

namespace colour_signals_detail {
inline double DegreesOf(float radians) { return radians * (180.0 / std::numbers::pi); }
}  // namespace colour_signals_detail

/// The value of `signal` for `person` in the signal's unit: angles in degrees, the heading
/// brought into -180 to 180. The speed is the last step's, from `last`; none for a person that
/// has not been stepped, and for None. Inline, as the colouring asks for every signal of every
/// person at each step.
inline std::optional<double> SignalValue(ColourSignal signal, const PersonRecord& person,
                                         const std::optional<StepSignals>& last) {
    switch (signal) {
        case ColourSignal::None:
            return std::nullopt;
        case ColourSignal::Speed:
            if (!last) return std::nullopt;
            return last->speed;
        case ColourSignal::Crowding:
            return person.AvoidProx.In;
        case ColourSignal::AvoidProxErr:
            return person.AvoidProx.Err;
        case ColourSignal::AvoidDirErr:
            return person.AvoidDir.Err;
        case ColourSignal::SeekProxErr:
            return person.SeekProx.Err;
        case ColourSignal::SeekDirErr:
            return colour_signals_detail::DegreesOf(person.SeekDir.Err);
        case ColourSignal::DestProxErr:
            return person.DestProx.Err;
        case ColourSignal::DestDirErr:
            return colour_signals_detail::DegreesOf(person.DestDir.Err);
        case ColourSignal::Heading:
            // The step keeps headings within two turns either way; one turn shows the direction.
            return std::remainder(colour_signals_detail::DegreesOf(person.Heading), 360.0);
    }
    return std::nullopt;
}

}  // namespace vandro
