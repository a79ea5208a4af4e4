#include "view/colour_map.h"

#include <cmath>

namespace vandro {
namespace {

// Level k is the source map's colour at (k + 0.5) / 32 of its length, entry floor((k + 0.5) / 32
// * n) of its n entries, each channel rounded to 8 bits.
//
// viridis, by Stefan van der Walt, Nathaniel Smith and Eric Firing (2015), released into the
// public domain under CC0; its 256 entries as matplotlib ships them (_cm_listed.py,
// _viridis_data): entries 4, 12, ..., 252.
constexpr std::array<MapColour, kColourLevels> kViridis{{
    {70, 7, 90},    {71, 19, 101},  {72, 29, 111},  {72, 40, 120},  {70, 50, 126},  {68, 59, 132},
    {64, 69, 136},  {61, 78, 138},  {57, 86, 140},  {53, 95, 141},  {49, 103, 142}, {46, 111, 142},
    {42, 118, 142}, {39, 126, 142}, {37, 133, 142}, {34, 141, 141}, {31, 148, 140}, {30, 156, 137},
    {32, 163, 134}, {37, 171, 130}, {45, 178, 125}, {56, 185, 119}, {70, 192, 111}, {86, 198, 103},
    {103, 204, 92}, {122, 209, 81}, {142, 214, 69}, {162, 218, 55}, {184, 222, 41}, {205, 225, 29},
    {226, 228, 24}, {246, 230, 32},
}};

// twilight, by Bastian Bechtold, a cyclic map of even lightness steps, as matplotlib ships it
// (_cm_listed.py, _twilight_data, 510 entries): entries 7, 23, ..., 502.
// Its two ends are the same light colour, so a full turn comes back to where it began.
constexpr std::array<MapColour, kColourLevels> kTwilight{{
    {222, 217, 225}, {206, 211, 217}, {184, 201, 208}, {160, 188, 201}, {138, 174, 197},
    {121, 159, 194}, {108, 143, 191}, {100, 126, 188}, {96, 109, 184},  {95, 90, 177},
    {94, 71, 167},   {92, 52, 153},   {86, 34, 132},   {76, 22, 105},   {62, 17, 80},
    {51, 17, 61},    {52, 18, 56},    {65, 18, 61},    {84, 21, 70},    {105, 26, 77},
    {126, 34, 80},   {144, 46, 80},   {160, 61, 80},   {172, 77, 81},   {183, 95, 85},
    {191, 114, 93},  {197, 134, 106}, {202, 154, 125}, {207, 173, 150}, {213, 191, 177},
    {220, 206, 203}, {225, 216, 221},
}};

}  // namespace

const std::array<MapColour, kColourLevels>& ColourLevels(ColourMapKind kind) {
    return kind == ColourMapKind::Cyclic ? kTwilight : kViridis;
}

std::optional<int> ColourLevel(ColourMapKind kind, double value, double low, double high) {
    if (std::isnan(value) || !(high > low)) return std::nullopt;
    double part = (value - low) / (high - low);  // 0 to 1 inside the range
    if (kind == ColourMapKind::Cyclic) {
        if (!std::isfinite(part)) return std::nullopt;  // an infinite angle has no direction
        part -= std::floor(part);
    }
    const double level = std::floor(part * kColourLevels);
    if (!(level > 0.0)) return 0;  // below the range, and -infinity
    if (level >= kColourLevels - 1) return kColourLevels - 1;
    return static_cast<int>(level);
}

}  // namespace vandro
