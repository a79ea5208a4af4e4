#pragma once
// The parts of the arena's image changed since the window last took them, kept as a grid of
// square tiles: marking costs the same however much is marked already, and the changed part
// goes to the window as a region of a few rectangles, so that a frame repaints the small
// places its figures changed instead of the box around all of them. Each tile keeps the box
// around what was marked in it, so that the rectangles hold little beside the changed pixels,
// and when it was last marked, so that a figure can tell whether anything was drawn over it
// since.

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

    /// Forgets every mark and takes the image's new size; every tile counts as marked at the
    /// newest mark so far.
    void Resize(QSize imageSize);
    /// Marks the tiles `rect` touches; the part outside the image is ignored. Each call is a
    /// new mark, later than every one before it.
    void Mark(const QRect& rect);
    void MarkAll() { Mark(QRect(QPoint(0, 0), size_)); }
    bool Empty() const { return markedCount_ == 0; }
    /// What was marked as a region within the image, then no tile is marked. Each row of
    /// tiles gives a rectangle for each run of marked tiles beside each other: from the first
    /// marked column of its first tile to the last of its last, and over the rows of the row of
    /// tiles that any of its marks reached.
    QRegion Take();

    /// The last mark so far, 0 before the first.
    std::uint64_t LastMark() const { return marks_; }
    /// True when a tile of the image that `rect` touches was marked after `mark`.
    bool MarkedSince(const QRect& rect, std::uint64_t mark) const;

  private:
    QSize size_;
    int columns_ = 0;
    int rows_ = 0;
    /// The box around the marks in a tile, in pixels from its top left corner.
    struct Marked {
        std::uint8_t left, top, right, bottom;
    };
    std::vector<std::uint8_t> marked_;  ///< row by row
    std::vector<Marked> box_;           ///< of each marked tile, row by row
    int markedCount_ = 0;
    std::uint64_t marks_ = 0;              ///< the marks made so far
    std::vector<std::uint64_t> lastMark_;  ///< of each tile, row by row: when it was last marked
};

}  // namespace vandro
