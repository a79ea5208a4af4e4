#pragma once
// The parts of the arena's image changed since the window last took them, kept as a grid of
// square tiles: marking costs the same however much is marked already, and the changed part
// goes to the window as a region of a few rectangles, so that a frame repaints the small
// places its figures changed instead of the box around all of them.

#include <QRect>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <vector>

namespace vandro {

class DirtyTiles {
  public:
    /// Pixels on a side of a tile: a person's figure (15 pixels across) touches one to four.
    static constexpr int kTileSize = 16;

    /// Forgets every mark and takes the image's new size.
    void Resize(QSize imageSize);
    /// Marks the tiles `rect` touches; the part outside the image is ignored.
    void Mark(const QRect& rect);
    void MarkAll() { Mark(QRect(QPoint(0, 0), size_)); }
    bool Empty() const { return markedCount_ == 0; }
    /// The marked tiles as a region within the image, then no tile is marked.
    QRegion Take();

  private:
    QSize size_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::uint8_t> marked_;  ///< row by row
    int markedCount_ = 0;
};

}  // namespace vandro
