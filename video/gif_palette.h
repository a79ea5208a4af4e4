#pragma once
// The palette of a GIF and the mapping of a frame's pixels onto it. A GIF holds at most 256
// colours a frame; the program draws with a handful, so these go into the palette exactly and
// every frame keeps them pixel for pixel. Any other colour lands on the nearest entry of a
// 6 x 6 x 6 colour cube that fills the rest.

#include <QImage>
#include <QRgb>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vandro {

/// Entries of a GIF palette, and how many of them may be exact colours: the rest is the cube.
inline constexpr int kGifPaletteSize = 256;
inline constexpr int kGifCubeLevels = 6;
inline constexpr int kMaxExactGifColours =
    kGifPaletteSize - kGifCubeLevels * kGifCubeLevels * kGifCubeLevels;  // 40

class GifPalette {
  public:
    /// The palette with `exactColours` (alpha ignored) first; at most 40 of them are used,
    /// the rest take the cube's nearest colour.
    explicit GifPalette(std::span<const QRgb> exactColours);

    /// The 256 entries as 0xAARRGGBB, every one opaque; unused exact places are black.
    const std::array<std::uint32_t, kGifPaletteSize>& Entries() const { return entries_; }

    /// The entry that shows `colour`: its exact place when it has one, else the nearest cube
    /// colour (each channel rounded to the nearest of 0, 51, 102, 153, 204, 255).
    std::uint8_t IndexOf(QRgb colour) const;

    /// Writes the entry index of every pixel of `frame` (Format_RGB32 or ARGB32, alpha
    /// ignored) into `indices`, one byte a pixel, rows `stride` bytes apart.
    void MapFrame(const QImage& frame, std::uint8_t* indices, std::ptrdiff_t stride) const;

  private:
    std::array<std::uint32_t, kGifPaletteSize> entries_{};
    std::array<QRgb, kMaxExactGifColours> exact_{};
    int exactCount_ = 0;
};

}  // namespace vandro
