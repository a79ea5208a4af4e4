/*
 * Records which 16-pixel tiles of an image were drawn on and hands the changes over as a region.
 * Mark cuts a rectangle into tiles, widens each tile's box and stamps the tile with a running
 * counter. Take turns the marked tiles into rectangles and clears only the marks, so the stamps
 * outlive it and MarkedSince can still compare against them. Resize has to come first, since
 * without a size every rectangle falls outside the image.
 */
#include "view/dirty_tiles.h"

#include <algorithm>

namespace vandro {

void DirtyTiles::Resize(QSize imageSize) {
    // An invalid QSize is -1 by -1; it becomes 0 by 0 here, which gives no tiles.
    size_ = imageSize.expandedTo(QSize(0, 0));
    // Rounds up, so a partial tile at the edge counts: 100 pixels give (100 + 15) / 16 = 7
    // columns, the last one 4 pixels wide.
    columns_ = (size_.width() + kTileSize - 1) / kTileSize;
    rows_ = (size_.height() + kTileSize - 1) / kTileSize;
    const std::size_t tiles = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    // Nothing is pending after a resize, so Empty() is true until the next mark.
    marked_.assign(tiles, 0);
    box_.assign(tiles, Marked{});
    markedCount_ = 0;
    // What was drawn before a resize may lie anywhere in the new tiles.
    lastMark_.assign(tiles, ++marks_);
}

void DirtyTiles::Mark(const QRect& rect) {
    // Within the image, in plain integers: a frame marks several figures a person.
    const int left = std::max(rect.left(), 0);
    const int top = std::max(rect.top(), 0);
    // QRect's right and bottom are the last pixels inside it, hence the - 1.
    const int right = std::min(rect.right(), size_.width() - 1);
    const int bottom = std::min(rect.bottom(), size_.height() - 1);
    // An empty rectangle or one wholly outside the image ends here, before the counter moves, so
    // LastMark() stays as it was.
    if (left > right || top > bottom) return;
    ++marks_;
    const int firstColumn = left / kTileSize;
    const int lastColumn = right / kTileSize;
    const int lastRow = bottom / kTileSize;
    for (int row = top / kTileSize; row <= lastRow; ++row) {
        const std::size_t rowStart = static_cast<std::size_t>(row) * columns_;
        std::uint8_t* tiles = marked_.data() + rowStart;
        Marked* boxes = box_.data() + rowStart;
        std::uint64_t* last = lastMark_.data() + rowStart;
        const int rowTop = row * kTileSize;
        // Offsets within a tile run from 0 to 15 and so fit in 8 bits. For x from 10 to 40, the
        // boxes of columns 0, 1 and 2 span 10 to 15, 0 to 15 and 0 to 8.
        const auto boxTop = static_cast<std::uint8_t>(std::max(top - rowTop, 0));
        const auto boxBottom = static_cast<std::uint8_t>(std::min(bottom - rowTop, kTileSize - 1));
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int columnLeft = column * kTileSize;
            const Marked box{static_cast<std::uint8_t>(std::max(left - columnLeft, 0)), boxTop,
                             static_cast<std::uint8_t>(std::min(right - columnLeft, kTileSize - 1)),
                             boxBottom};
            Marked& marked = boxes[column];
            // Take leaves old boxes behind, so the first mark replaces the box and only later ones
            // widen it.
            if (tiles[column] == 0) {
                ++markedCount_;
                tiles[column] = 1;
                marked = box;
            } else {
                marked =
                    Marked{std::min(marked.left, box.left), std::min(marked.top, box.top),
                           std::max(marked.right, box.right), std::max(marked.bottom, box.bottom)};
            }
            last[column] = marks_;
        }
    }
}

// The comparison is by whole tiles: a mark elsewhere in a shared tile counts as well. It is
// strict, so a caller that keeps LastMark() right after its own marking does not find that mark
// again.
bool DirtyTiles::MarkedSince(const QRect& asked, std::uint64_t mark) const {
    const QRect rect = asked & QRect(QPoint(0, 0), size_);
    if (rect.isEmpty()) return false;
    const int firstColumn = rect.left() / kTileSize;
    const int lastColumn = rect.right() / kTileSize;
    const int lastRow = rect.bottom() / kTileSize;
    for (int row = rect.top() / kTileSize; row <= lastRow; ++row) {
        const std::uint64_t* last = lastMark_.data() + static_cast<std::size_t>(row) * columns_;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (last[column] > mark) return true;
        }
    }
    return false;
}

QRegion DirtyTiles::Take() {
    const QRect image(QPoint(0, 0), size_);
    // The second test keeps an image without tiles out, where both counts are 0.
    if (markedCount_ == static_cast<int>(marked_.size()) && markedCount_ > 0) {
        std::fill(marked_.begin(), marked_.end(), 0);  // a fresh scene: the whole image
        markedCount_ = 0;
        return QRegion(image);
    }
    // Each row of tiles gives one rectangle per run of marked tiles: sorted by y and then x,
    // of one height per row, never touching sideways, as QRegion::setRects wants them.
    std::vector<QRect> runs;
    for (int row = 0; row < rows_ && markedCount_ > 0; ++row) {
        const std::size_t rowStart = static_cast<std::size_t>(row) * columns_;
        std::uint8_t* tiles = marked_.data() + rowStart;
        const Marked* boxes = box_.data() + rowStart;
        // Starts inside out, so that the first marked tile sets both ends. All runs of the row
        // then share them, which gives the one height setRects needs.
        int top = kTileSize, bottom = -1;
        for (int column = 0; column < columns_; ++column) {
            if (tiles[column] == 0) continue;
            top = std::min(top, int{boxes[column].top});
            bottom = std::max(bottom, int{boxes[column].bottom});
        }
        for (int column = 0; column < columns_;) {
            if (tiles[column] == 0) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns_ && tiles[column] != 0) tiles[column++] = 0;
            markedCount_ -= column - first;
            // With tiles 2 to 4 marked, a first box starting at 5 and a last one ending at 3, the
            // run spans x from 2 * 16 + 5 = 37 to 4 * 16 + 3 = 67.
            const QPoint topLeft(first * kTileSize + boxes[first].left, row * kTileSize + top);
            const QPoint bottomRight((column - 1) * kTileSize + boxes[column - 1].right,
                                     row * kTileSize + bottom);
            runs.push_back(QRect(topLeft, bottomRight) & image);
        }
    }
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

}  // namespace vandro
