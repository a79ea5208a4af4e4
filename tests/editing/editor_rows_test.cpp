/*
 * Checks the table that ties the editor's rows to fields of a person record, together with the
 * functions that read, limit, store and copy values through it. Stored floats go through rounding
 * and limiting to the whole number a box shows, and typed numbers go back the other way, with
 * degrees turned into radians. The remaining tests cover the lookups by spin edit number, by row
 * and by mode number. Every test that needs a record builds its own, zeroed, so the tests can run
 * in any order.
 */
#include "editing/editor_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <ostream>

#include "tests/support/table_builders.h"

namespace vandro {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(EditorRows, EachRowReachesTheFieldAtItsRecordOffset) {
    // offsets of InitX .. DestY in the record, row by row
    const std::size_t expected[kEditorRowCount] = {0,   4,  8,  16, 24, 36,  44,  96,  104, 116,
                                                   124, 56, 64, 76, 84, 132, 134, 136, 140, 144};
    // The rows do not follow the order of the record: row 10 lies at offset 124 and row 11 goes
    // back to 56. An offset therefore cannot be worked out from the row number.
    for (int r = 0; r < kEditorRowCount; ++r) {
        const EditorRow& row = kEditorRows[static_cast<std::size_t>(r)];
        EXPECT_EQ(row.field.offset, expected[r]) << row.label;
    }
}

TEST(EditorRows, SpinEditNumbersSkipTheTwoModeRows) {
    // Boxes 1 to 15 belong to rows 0 to 14. The mode rows 15 and 17 have no box, so box 16 is row
    // 16 and box 17 is row 18.
    EXPECT_EQ(RowOfSpinEdit(1).label, "InitX..........");
    EXPECT_EQ(RowOfSpinEdit(15).label, "DestDir.g....");
    EXPECT_EQ(RowOfSpinEdit(16).label, "SeekPerNum.....");
    EXPECT_EQ(RowOfSpinEdit(17).label, "Destination X..");
    EXPECT_EQ(RowOfSpinEdit(18).label, "Destination Y..");
    EXPECT_THROW(RowOfSpinEdit(19), std::out_of_range);
}

struct ShownCase {
    int row;
    float stored;
    int shown;
};

// GoogleTest prints a parameter through this operator, so a failing case names its row and the
// stored value.
std::ostream& operator<<(std::ostream& out, const ShownCase& c) {
    return out << kEditorRows[static_cast<std::size_t>(c.row)].label << " holding " << c.stored;
}

class ShownValueCases : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownValueCases, RoundsHalvesToEvenAndLimitsWithoutUndefinedConversions) {
    const ShownCase& c = GetParam();
    const EditorRow& row = kEditorRows[static_cast<std::size_t>(c.row)];
    PersonRecord p{};
    SetReal(p, row.field, c.stored);
    EXPECT_EQ(ShownValue(row, p), c.shown);
}

// Halves go to the even neighbour, so 2.5 shows 2 but 3.5 shows 4. Row 2 holds radians: 0.5 is
// 28.65 degrees and shows 29. The last case, 2147483648, is one more than the largest int, so it
// has to be cut to the row's 300 while it is still a floating-point number.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShownValueCases,
    ::testing::Values(ShownCase{0, 2.5f, 2}, ShownCase{0, 3.5f, 4}, ShownCase{0, -2.5f, -2},
                      ShownCase{0, 10.49f, 10}, ShownCase{2, 0.5f, 29},  // 28.65 degrees
                      ShownCase{9, -3.14159265f, -180}, ShownCase{3, 300.0f, 255},
                      ShownCase{3, -1.0f, 0}, ShownCase{19, -401.0f, -400},
                      // values a file can hold that no int can: limited before converting
                      ShownCase{0, kNaN, 0}, ShownCase{2, kNaN, 0}, ShownCase{4, -kNaN, 0},
                      ShownCase{1, kInf, 500}, ShownCase{1, -kInf, -500}, ShownCase{13, kInf, 180},
                      ShownCase{18, 3e9f, 500}, ShownCase{18, -1e38f, -500},
                      ShownCase{12, 2147483648.0f, 300}));

TEST(EditorRows, NaNOutsideTheRangeShowsTheNearestEnd) {
    // A range that excludes 0 is not in the table, but the rule is "0, then limited".
    EXPECT_EQ(RoundLimited(std::numeric_limits<double>::quiet_NaN(), 5, 10), 5);
    // The 0 that stands in for NaN lies above this range, so the upper end, -5, is the nearest.
    EXPECT_EQ(RoundLimited(std::numeric_limits<double>::quiet_NaN(), -10, -5), -5);
}

TEST(EditorRows, DegreeRowsStoreRadiansRoundedToSinglePrecision) {
    PersonRecord p{};
    StoreValue(kEditorRows[2], p, 29);
    // The comparison is exact: the product has to be formed in double and rounded to float once,
    // as rounding the factor first could change the last bit.
    EXPECT_EQ(p.InitDir, static_cast<float>(29 * 0.017453292519943295));
    EXPECT_FLOAT_EQ(p.InitDir, 0.50614548f);
    StoreValue(kEditorRows[13], p, -180);
    EXPECT_EQ(p.DestDir.R, static_cast<float>(-3.141592653589793));
}

TEST(EditorRows, SeekPerNumTakesTheLowSixteenBitsAsSigned) {
    const EditorRow& row = RowOfSpinEdit(16);
    PersonRecord p{};
    // 65539 is 65536 + 3, so the low sixteen bits leave 3. In the same way 40000 has its top bit
    // set and reads as -25536.
    StoreValue(row, p, 65539);
    EXPECT_EQ(p.SeekPerNum, 3);
    StoreValue(row, p, 40000);
    EXPECT_EQ(p.SeekPerNum, 40000 - 65536);
    StoreValue(row, p, -4);
    EXPECT_EQ(p.SeekPerNum, -4);
    p.SeekPerNum = 300;
    // The field can hold 300, but the row shows at most 255, so storing and showing have different
    // limits.
    EXPECT_EQ(ShownValue(row, p), 255);
}

TEST(EditorRows, CopyFieldKeepsTheBitsOfANaN) {
    PersonRecord src{};
    PersonRecord dst{};
    const std::uint32_t payload = 0x7fa01234u;  // a signalling NaN with a payload
    // The bits go in through memcpy because passing a signalling NaN around as a float may turn it
    // into a quiet one on some processors.
    std::memcpy(&src.AvoidDir.G, &payload, sizeof payload);
    CopyField(kEditorRows[6], src, dst);
    EXPECT_EQ(testing::Bits(dst.AvoidDir.G), payload);
    CopyField(kEditorRows[6], dst, dst);  // onto itself: unchanged
    EXPECT_EQ(testing::Bits(dst.AvoidDir.G), payload);
}

TEST(EditorRows, TheReferenceAndGainRowsOfEachLoopTellTheLoop) {
    // Rows 3 to 14 are the six loops' references and gains, in the order of the loops.
    for (int r = 0; r < kEditorRowCount; ++r) {
        const RowHelp help = HelpOfRow(r);
        EXPECT_FALSE(help.value.empty()) << r;
        if (r >= 3 && r <= 14) {
            // Integer division pairs the rows: 3 and 4 give loop 0, 13 and 14 give loop 5.
            // Addresses are compared, so the help has to point into kLoopTexts and not at a copy.
            EXPECT_EQ(help.loop, &kLoopTexts[static_cast<std::size_t>((r - 3) / 2)]) << r;
        } else {
            EXPECT_EQ(help.loop, nullptr) << r;
        }
    }
}

TEST(EditorRows, ModeTextsFollowTheUpDownPositions) {
    EXPECT_EQ(SeekModeText(0), "None");
    EXPECT_EQ(SeekModeText(1), "Dest'n");
    EXPECT_EQ(SeekModeText(2), "Person");
    EXPECT_EQ(SeekModeText(3), std::nullopt);
    EXPECT_EQ(SeekModeText(-1), std::nullopt);
    // Activity numbers start at -1, one lower than the seek modes, so -1 has a text here and none
    // above.
    EXPECT_EQ(ActivityText(-1), "Unused");
    EXPECT_EQ(ActivityText(0), "Inactive");
    EXPECT_EQ(ActivityText(1), "Active");
    EXPECT_EQ(ActivityText(2), std::nullopt);
    EXPECT_EQ(ActivityText(-2), std::nullopt);
}

}  // namespace
}  // namespace vandro
