#include "view/dirty_tiles.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

namespace vandro {
namespace {

// An image of 100 by 50 pixels: tiles of 16, the last column 4 pixels wide (96 to 99), the
// last row 2 high (48, 49). Each case marks its rectangles and takes the region: in each row of
// tiles, a rectangle for each run of marked tiles, from the first marked column of its first
// tile to the last of its last, over the rows any mark in that row of tiles reached.
struct TileCase {
    const char* name;
    std::vector<QRect> marked;
    QRegion taken;
};

TEST(DirtyTiles, TakesTheMarkedPartOfEachRunOfMarkedTiles) {
    const TileCase cases[] = {
        {"one pixel", {QRect(0, 0, 1, 1)}, QRegion(0, 0, 1, 1)},
        {"ending on a tile's last column",
         {QRect(QPoint(20, 5), QPoint(31, 5))},
         QRegion(20, 5, 12, 1)},
        {"ending on the next tile's first column",
         {QRect(QPoint(20, 5), QPoint(32, 5))},
         QRegion(20, 5, 13, 1)},
        {"ending on the next tile's first row",
         {QRect(QPoint(5, 10), QPoint(5, 16))},
         QRegion(5, 10, 1, 7)},
        {"in the narrow last column", {QRect(QPoint(97, 3), QPoint(99, 3))}, QRegion(97, 3, 3, 1)},
        {"over the image's edge",
         {QRect(QPoint(90, 45), QPoint(200, 200))},
         QRegion(90, 45, 10, 5)},
        {"beside the image", {QRect(-30, -30, 20, 20), QRect(100, 0, 5, 5)}, QRegion()},
        {"two apart",
         {QRect(1, 1, 2, 2), QRect(QPoint(64, 33), QPoint(64, 33))},
         QRegion(1, 1, 2, 2) + QRegion(64, 33, 1, 1)},
        {"two in one tile: the box around both",
         {QRect(1, 1, 2, 2), QRect(10, 12, 2, 2)},
         QRegion(QRect(QPoint(1, 1), QPoint(11, 13)))},
        {"two in tiles side by side: one rectangle over the rows of both",
         {QRect(1, 1, 2, 2), QRect(20, 10, 2, 2)},
         QRegion(QRect(QPoint(1, 1), QPoint(21, 11)))},
        {"two runs in one row of tiles: the rows of both",
         {QRect(1, 1, 2, 2), QRect(70, 10, 2, 2)},
         QRegion(QRect(QPoint(1, 1), QPoint(2, 11))) +
             QRegion(QRect(QPoint(70, 1), QPoint(71, 11)))},
        {"the whole image", {QRect(0, 0, 100, 50)}, QRegion(0, 0, 100, 50)},
    };
    DirtyTiles tiles;
    tiles.Resize(QSize(100, 50));
    for (const TileCase& c : cases) {
        for (const QRect& rect : c.marked) tiles.Mark(rect);
        EXPECT_EQ(tiles.Empty(), c.taken.isEmpty()) << c.name;
        // The same pixels, however they are cut into rectangles.
        EXPECT_TRUE(tiles.Take().xored(c.taken).isEmpty()) << c.name;
        EXPECT_TRUE(tiles.Empty()) << c.name;
    }
}

// A tile tells whether it was marked after a given mark, whether or not its marks were taken;
// a resize counts as a mark of every tile.
TEST(DirtyTiles, TellsWhetherATileWasMarkedSinceAGivenMark) {
    DirtyTiles tiles;
    tiles.Resize(QSize(100, 50));
    tiles.Mark(QRect(20, 20, 5, 5));  // the tile at (16, 16)
    const std::uint64_t drawn = tiles.LastMark();
    tiles.Take();
    tiles.Mark(QRect(70, 2, 3, 3));  // the tile at (64, 0)
    const QRect inTheFirst(17, 17, 14, 14);
    EXPECT_FALSE(tiles.MarkedSince(inTheFirst, drawn));
    EXPECT_TRUE(tiles.MarkedSince(QRect(60, 0, 10, 10), drawn));
    EXPECT_FALSE(tiles.MarkedSince(QRect(60, 0, 10, 10), tiles.LastMark()));
    EXPECT_FALSE(tiles.MarkedSince(QRect(-40, 100, 10, 10), drawn)) << "no pixel of the image";
    tiles.Mark(QRect(31, 31, 1, 1));  // the same tile, one pixel
    EXPECT_TRUE(tiles.MarkedSince(inTheFirst, drawn));
    const std::uint64_t before = tiles.LastMark();
    tiles.Resize(QSize(100, 50));
    EXPECT_TRUE(tiles.MarkedSince(QRect(90, 40, 1, 1), before));
}

}  // namespace
}  // namespace vandro
