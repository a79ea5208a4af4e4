/*
 * Builds a 256-entry colour table and turns pixels into indices of it. The constructor puts the
 * exact colours first and the cube after them; IndexOf searches in the same order, and MapFrame
 * calls it where the colour changes along a frame. Constructor and IndexOf must number the cube
 * alike, red slowest and blue fastest.
 */
#include "video/gif_palette.h"

#include <algorithm>

namespace vandro {
namespace {

constexpr int kCubeStep = 255 / (kGifCubeLevels - 1);  // 51: the levels 0, 51, ..., 255

constexpr QRgb kOpaque = 0xff000000u;

// Adding half a step makes the division round to the nearest level: 25 gives 50 / 51 = 0, 26 gives
// 51 / 51 = 1, and 255 gives 280 / 51 = 5.
int CubeLevel(int channel) { return (channel + kCubeStep / 2) / kCubeStep; }

}  // namespace

GifPalette::GifPalette(std::span<const QRgb> exactColours) {
    exactCount_ = static_cast<int>(std::min<std::size_t>(exactColours.size(), kMaxExactGifColours));
    for (int i = 0; i < exactCount_; ++i) {
        exact_[static_cast<std::size_t>(i)] = exactColours[static_cast<std::size_t>(i)] | kOpaque;
    }
    for (int i = 0; i < kMaxExactGifColours; ++i) {
        entries_[static_cast<std::size_t>(i)] =
            i < exactCount_ ? exact_[static_cast<std::size_t>(i)] : kOpaque;
    }
    for (int r = 0; r < kGifCubeLevels; ++r) {
        for (int g = 0; g < kGifCubeLevels; ++g) {
            for (int b = 0; b < kGifCubeLevels; ++b) {
                const int index =
                    kMaxExactGifColours + (r * kGifCubeLevels + g) * kGifCubeLevels + b;
                entries_[static_cast<std::size_t>(index)] =
                    qRgb(r * kCubeStep, g * kCubeStep, b * kCubeStep);
            }
        }
    }
}

std::uint8_t GifPalette::IndexOf(QRgb colour) const {
    const QRgb opaque = colour | kOpaque;
    // Only the filled places are searched, so black that was not given maps to the cube's entry
    // 40, not to a padding entry. Of duplicates, the first place wins.
    for (int i = 0; i < exactCount_; ++i) {
        if (exact_[static_cast<std::size_t>(i)] == opaque) return static_cast<std::uint8_t>(i);
    }
    const int index =
        kMaxExactGifColours +
        (CubeLevel(qRed(colour)) * kGifCubeLevels + CubeLevel(qGreen(colour))) * kGifCubeLevels +
        CubeLevel(qBlue(colour));
    return static_cast<std::uint8_t>(index);
}

void GifPalette::MapFrame(const QImage& frame, std::uint8_t* indices, std::ptrdiff_t stride) const {
    // The arena is mostly long runs of one colour: the previous pixel's answer is reused.
    QRgb last = frame.isNull() ? 0 : ~reinterpret_cast<const QRgb*>(frame.constScanLine(0))[0];
    // This 0 is never written: `last` starts as the complement of the first pixel, so that pixel
    // always goes through IndexOf.
    std::uint8_t lastIndex = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        std::uint8_t* out = indices + y * stride;
        for (int x = 0; x < frame.width(); ++x) {
            if (row[x] != last) {
                last = row[x];
                lastIndex = IndexOf(last);
            }
            out[x] = lastIndex;
        }
    }
}

}  // namespace vandro
