/*
 * Keeps one constant table of the signals that can colour a person's circle and answers lookups on
 * it. A row is found by its enum value or by a name given as text, and a further function steps
 * from one signal to the next, round and round. The enum value serves directly as the row's index,
 * so rows and enumerators have to stay in the same order.
 */
#include "view/colour_signals.h"

#include <algorithm>
#include <cctype>

namespace vandro {
namespace {

// The fixed ranges hold what the example scenes show, so that a colour means the same in every
// scene: walkers go at up to 4 units a frame; the crowding of a tight queue is some 700; an
// error is shown around 0, its sign in the map's two halves.
constexpr std::array<ColourSignalInfo, kColourSignalCount> kSignals{{
    {ColourSignal::None, "none", "none (outline colours only)", "", "", 0.0, 1.0,
     ColourMapKind::Sequential},
    {ColourSignal::Speed, "speed", "speed", "speed", "units/frame", 0.0, 5.0,
     ColourMapKind::Sequential},
    {ColourSignal::Crowding, "crowding", "crowding (AvoidProxIn)", "crowding", "signal units", 0.0,
     800.0, ColourMapKind::Sequential},
    {ColourSignal::AvoidProxErr, "AvoidProxErr", "AvoidProxErr", "AvoidProxErr", "signal units",
     -600.0, 600.0, ColourMapKind::Sequential},
    {ColourSignal::AvoidDirErr, "AvoidDirErr", "AvoidDirErr", "AvoidDirErr", "signal units", -600.0,
     600.0, ColourMapKind::Sequential},
    {ColourSignal::SeekProxErr, "SeekProxErr", "SeekProxErr", "SeekProxErr", "signal units", -300.0,
     300.0, ColourMapKind::Sequential},
    {ColourSignal::SeekDirErr, "SeekDirErr", "SeekDirErr", "SeekDirErr", "degrees", -180.0, 180.0,
     ColourMapKind::Sequential},
    {ColourSignal::DestProxErr, "DestProxErr", "DestProxErr", "DestProxErr", "signal units", -255.0,
     255.0, ColourMapKind::Sequential},
    {ColourSignal::DestDirErr, "DestDirErr", "DestDirErr", "DestDirErr", "degrees", -180.0, 180.0,
     ColourMapKind::Sequential},
    {ColourSignal::Heading, "heading", "heading", "heading", "degrees", -180.0, 180.0,
     ColourMapKind::Cyclic},
}};

// The four-iterator std::equal compares lengths too, so "speed" does not match "speeds".
bool SameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // std::tolower is defined only for unsigned char values and EOF, while a plain char may be
        // negative.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const std::array<ColourSignalInfo, kColourSignalCount>& ColourSignals() { return kSignals; }

const ColourSignalInfo& InfoOf(ColourSignal signal) {
    // The index is not checked, so a value outside the enumerators would read past the table.
    return kSignals[static_cast<std::size_t>(signal)];
}

std::optional<ColourSignal> ColourSignalNamed(std::string_view name) {
    // The table holds this signal only as "crowding", so its second name is tried apart.
    if (SameLetters(name, "AvoidProxIn")) return ColourSignal::Crowding;
    for (const ColourSignalInfo& info : kSignals) {
        if (SameLetters(name, info.name)) return info.signal;
    }
    return std::nullopt;
}

std::string ColourSignalNameList() {
    std::string names;
    for (const ColourSignalInfo& info : kSignals) {
        if (!names.empty()) names += ", ";
        names += info.name;
    }
    return names;
}

ColourSignal NextColourSignal(ColourSignal signal) {
    // From Heading, 9, the sum (9 + 1) % 10 is 0, which is None. An enumerator added without
    // raising kColourSignalCount would never be reached.
    return static_cast<ColourSignal>((static_cast<int>(signal) + 1) % kColourSignalCount);
}

}  // namespace vandro
