#pragma once
// The signals a person's circle can be filled by: what each one is, in which unit it is shown,
// the range the map spans unless the run's own range is asked for, and its value for a person.
// Plain C++.

#include <array>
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

/// The value of `signal` for `person` in the signal's unit: angles in degrees, the heading
/// brought into -180 to 180. The speed is the last step's, from `last`; none for a person that
/// has not been stepped, and for None.
std::optional<double> SignalValue(ColourSignal signal, const PersonRecord& person,
                                  const std::optional<StepSignals>& last);

}  // namespace vandro
