/*
 * Checks CopyRange, which copies the checked editor rows of one source person onto a range of
 * persons in the same table. The fixture holds the scene, the source, the range and the options; a
 * test adjusts these, calls Range and Copy, and compares records with a copy of the table taken
 * beforehand. Copies run upwards through the table, so a range that includes the source changes
 * what later persons receive, and several tests pin that down for Random Position and Sequence
 * Pers. The large-table test at the end calls CopyRange directly.
 */
#include "editing/copy_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/scene.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::Bits;

// A table of Unused persons with a distinctive source at `kSource`; every row box checked
// unless a test says otherwise.
class CopyRangeTest : public ::testing::Test {
  protected:
    static constexpr int kSource = 40;

    // The seed matters: the test that replays the random draws builds a second generator from the
    // same 11.
    CopyRangeTest() : scene(RandomGenerator(11)) {
        scene.table = testing::UnusedTable();
        PersonRecord& src =
            testing::PlaceWalker(scene.table, kSource, 12.5f, -7.25f, 0.3f, 210.0f, -130.0f);
        src.SeekProx.R = 33.0f;
        src.SeekProx.G = 44.0f;
        src.SeekDir.R = -0.25f;
        src.SeekDir.G = 55.0f;
        src.DestDir.R = 0.125f;
        src.SeekMode = SeekMode::SeekPerson;
        src.SeekPerNum = 77;
        // working values, which a copy never takes
        src.AvoidProx.In = 1.0f;
        src.AvoidProx.Err = 2.0f;
        src.AvoidProx.Out = 3.0f;
        src.PosX = 99.0f;
        src.Heading = 1.5f;
        // With each row on, a test only has to switch off what it wants left out.
        options.rows.fill(true);
    }

    PersonTable TableBefore() const { return scene.table; }
    // Comparing bytes and not values tells -0 from 0 and lets a NaN equal itself.
    static bool SameBytes(const PersonRecord& a, const PersonRecord& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    bool Unchanged(const PersonTable& before) const {
        return testing::SameBytes(before, scene.table);
    }
    void Range(int first, int last) {
        first_ = first;
        last_ = last;
    }
    // Sequence Pers is set anew by each call, so setting it in options beforehand has no effect;
    // the other options stay as the test left them.
    void Copy(bool sequencePers) {
        options.sequencePers = sequencePers;
        CopyRange(scene.table, source, first_, last_, options, scene.random);
    }

    Scene scene;
    // A variable and not the constant, so that a test can point it outside the table.
    int source = kSource;
    CopyOptions options;
    int first_ = 0;
    int last_ = 0;
};

// The parameters a copy carries: all but the working values, position and heading.
void ExpectParametersEqual(const PersonRecord& dst, const PersonRecord& src) {
    // Reals are compared by their bits, because a NaN copied correctly would still fail an
    // ordinary comparison.
    for (const EditorRow& row : kEditorRows) {
        if (row.IsRealField())
            EXPECT_EQ(GetRealBits(dst, row.field), GetRealBits(src, row.field)) << row.label;
        else
            EXPECT_EQ(GetInt16(dst, row.field), GetInt16(src, row.field)) << row.label;
    }
}

TEST_F(CopyRangeTest, ReversedRangeOrLastBeyondTheTableCopiesNothing) {
    const PersonTable before = TableBefore();
    // The last index of this table is 255, so 250 to 256 runs over by one. The whole copy is
    // refused, not shortened to 250 to 255.
    for (auto [first, last] : {std::pair{9, 5}, std::pair{250, 256}, std::pair{0, 300}}) {
        Range(first, last);
        Copy(true);
        EXPECT_TRUE(Unchanged(before)) << first << " to " << last;
    }
}

TEST_F(CopyRangeTest, RangeOfOneCopiesOntoThatPersonAlone) {
    const PersonTable before = TableBefore();
    // Both ends belong to the range, so equal ends mean one person.
    Range(5, 5);
    Copy(false);
    ExpectParametersEqual(scene.table[5], scene.table[kSource]);
    for (int k = 0; k < kFilePersonCount; ++k) {
        if (k == 5) continue;
        EXPECT_TRUE(SameBytes(scene.table[k], before[k])) << k;
    }
}

TEST_F(CopyRangeTest, WorkingValuesPositionAndHeadingAreNeverCopied) {
    Range(5, 6);
    Copy(false);
    const PersonRecord& dst = scene.table[6];
    // The source has 1, 2 and 3 in these fields, so zeros show that they stayed behind although R
    // beside them is a copied row.
    EXPECT_EQ(dst.AvoidProx.In, 0.0f);
    EXPECT_EQ(dst.AvoidProx.Err, 0.0f);
    EXPECT_EQ(dst.AvoidProx.Out, 0.0f);
    EXPECT_EQ(dst.PosX, 0.0f);
    EXPECT_EQ(dst.Heading, 0.0f);
    EXPECT_EQ(dst.AvoidProx.R, 100.0f);
}

TEST_F(CopyRangeTest, NoBoxCheckedAndNoOptionChangesNothing) {
    const PersonTable before = TableBefore();
    options.rows.fill(false);
    // The range covers the whole table, the source included.
    Range(0, 255);
    Copy(false);
    EXPECT_TRUE(Unchanged(before));
}

TEST_F(CopyRangeTest, EachBoxCopiesItsOwnRowOnly) {
    for (int r = 0; r < kEditorRowCount; ++r) {
        // The target starts blank in each round, so a row copied in an earlier round cannot hide a
        // box that copies too much.
        scene.table[7] = PersonRecord{};
        options.rows.fill(false);
        options.rows[static_cast<std::size_t>(r)] = true;
        Range(7, 7);
        Copy(false);
        PersonRecord expected{};
        // The expected record takes this one row through CopyField, so any further field written
        // by CopyRange shows up as a difference.
        CopyField(kEditorRows[static_cast<std::size_t>(r)], scene.table[kSource], expected);
        EXPECT_TRUE(SameBytes(scene.table[7], expected)) << kEditorRows[r].label;
    }
}

TEST_F(CopyRangeTest, RealsAreCopiedBitForBit) {
    // A NaN with a pattern of its own, set through memcpy so that no conversion can alter its
    // bits.
    const std::uint32_t nanBits = 0x7f812345u;
    std::memcpy(&scene.table[kSource].DestProx.G, &nanBits, sizeof nanBits);
    scene.table[kSource].InitY = -0.0f;
    Range(3, 4);
    Copy(false);
    EXPECT_EQ(Bits(scene.table[4].DestProx.G), nanBits);
    // -0 equals 0 as a value, so only the bits can show that the sign survived.
    EXPECT_EQ(Bits(scene.table[4].InitY), Bits(-0.0f));
}

TEST_F(CopyRangeTest, RandomPositionScattersAroundTheSourceWithinMinus100To99) {
    // With the source at 0 the copied places are the bare offsets: a draw of 0 to 199 less 100,
    // that is -100 to 99 in whole numbers.
    scene.table[kSource].InitX = 0.0f;
    scene.table[kSource].InitY = 0.0f;
    options.randomPosition = true;
    options.rows.fill(false);  // boxes 1 and 2 are not consulted under Random Position
    // The range stops just below the source at 40, so the centre of the scatter does not move
    // during the copy.
    Range(0, 39);
    Copy(false);
    float low = 1e9f;
    float high = -1e9f;
    for (int k = 0; k <= 39; ++k) {
        for (float v : {scene.table[k].InitX, scene.table[k].InitY}) {
            EXPECT_GE(v, -100.0f);
            EXPECT_LE(v, 99.0f);
            EXPECT_EQ(v, std::trunc(v));
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_EQ(scene.table[k].Activity, Activity::Unused);  // only the place was copied
    }
    EXPECT_LT(low, -50.0f);  // 80 draws spread over the square
    EXPECT_GT(high, 50.0f);
}

TEST_F(CopyRangeTest, RandomPositionOverTheSourceMovesItAndLaterCopiesFollowIt) {
    options.randomPosition = true;
    Range(kSource, kSource + 1);
    // A second generator with the fixture's seed foretells the draws, which are taken in the order
    // x, y for one person and then x for the next. Another order or an extra draw breaks this
    // test.
    RandomGenerator replay(11);
    // With a draw of 150, for instance, the source moves to 150 + 12.5 - 100 = 62.5.
    const float movedX = static_cast<float>(replay.Below(200) + 12.5 - 100.0);
    const float movedY = static_cast<float>(replay.Below(200) + -7.25 - 100.0);
    // The next person starts from the moved source: after 62.5, a draw of 20 gives 20 + 62.5 - 100
    // = -17.5.
    const float nextX = static_cast<float>(replay.Below(200) + double{movedX} - 100.0);
    Copy(false);
    EXPECT_EQ(scene.table[kSource].InitX, movedX);
    EXPECT_EQ(scene.table[kSource].InitY, movedY);
    EXPECT_EQ(scene.table[kSource + 1].InitX, nextX);
}

TEST_F(CopyRangeTest, SequencePersChainsEachFollowerToThePersonBelowIt) {
    Range(10, 19);
    Copy(true);
    for (int k = 10; k <= 19; ++k) {
        EXPECT_EQ(scene.table[k].SeekMode, SeekMode::SeekPerson);
        // Person 10 follows person 9, although 9 lies outside the range.
        EXPECT_EQ(scene.table[k].SeekPerNum, k - 1) << k;
    }
    EXPECT_EQ(scene.table[kSource].SeekPerNum, 77);  // outside the range: untouched
}

TEST_F(CopyRangeTest, SequencePersLeavesTargetsThatSeekNoPersonToBox17) {
    // The copied mode is no longer SeekPerson, so no chaining takes place and row 17 brings over
    // the source's 77 as it is.
    scene.table[kSource].SeekMode = SeekMode::SeekDestination;
    Range(10, 12);
    Copy(true);
    for (int k = 10; k <= 12; ++k) EXPECT_EQ(scene.table[k].SeekPerNum, 77);
    // a target already seeking a person, with its mode not copied, is chained all the same
    options.rows[15] = false;
    scene.table[20].SeekMode = SeekMode::SeekPerson;
    Range(20, 21);
    // Person 20 already seeks a person and is chained to 19. Person 21 does not, so it takes 77.
    // What counts is the target's mode after the copy, not the source's.
    Copy(true);
    EXPECT_EQ(scene.table[20].SeekPerNum, 19);
    EXPECT_EQ(scene.table[21].SeekPerNum, 77);
}

TEST_F(CopyRangeTest, SequencePersOverTheSourceGivesItsLaterCopiesTheSourcesNewIndex) {
    // The range is 39 to 41, with the source in its middle. They come to seek 38, 39 and 40: the
    // source's own 77 is overwritten, and person 41 follows the source's index, not the person the
    // source follows.
    Range(kSource - 1, kSource + 1);
    Copy(true);
    EXPECT_EQ(scene.table[kSource - 1].SeekPerNum, kSource - 2);
    EXPECT_EQ(scene.table[kSource].SeekPerNum, kSource - 1);
    EXPECT_EQ(scene.table[kSource + 1].SeekPerNum, kSource);
}

TEST_F(CopyRangeTest, NegativeFirstCopiesOnlyFromPersonZero) {
    const PersonTable before = scene.table;
    // A negative start is skipped up to person 0, unlike an end beyond the table, which refuses
    // the copy.
    Range(-5, 2);
    Copy(false);
    for (int k = 0; k <= 2; ++k) ExpectParametersEqual(scene.table[k], scene.table[kSource]);
    EXPECT_TRUE(SameBytes(scene.table[3], before[3]));
    Range(-300, -1);  // a range wholly below the table copies nothing
    const PersonTable now = TableBefore();
    Copy(true);
    EXPECT_TRUE(Unchanged(now));
}

TEST_F(CopyRangeTest, SourceOutsideTheTableCopiesNothing) {
    const PersonTable before = TableBefore();
    Range(0, 255);
    // One below the table, one just past its end and one well past it; the source index has to be
    // checked before its record is read.
    for (int outside : {-1, 256, 300}) {
        source = outside;
        Copy(true);
        EXPECT_TRUE(Unchanged(before)) << outside;
    }
}

// In a table past 16-bit indices the person sought lives in the wide column: a copy of row 17
// takes the source's entry, and Sequence Pers chains by whole indices.
TEST(CopyRangeOfALargeTable, TheSoughtPersonIsCopiedAndChainedThroughTheWideColumn) {
    PersonTable table(kRecordTargetPersons + 10);
    for (int i = 0; i < table.Count(); ++i) ClearRecord(table, i);
    const int source = table.Count() - 1;
    testing::PlaceWalker(table, source, 0.0f, 0.0f, 0.0f).SeekMode = SeekMode::SeekPerson;
    // 40000 is above 32767, the largest value a 16-bit field holds, so it survives only if the
    // copy goes through the wide column.
    SetSeekTarget(table, source, 40000);
    CopyOptions options;
    options.rows.fill(true);
    RandomGenerator random(3);
    CopyRange(table, source, 5, 6, options, random);
    // Persons 5 and 6 have small indices themselves, but the person they seek still needs the wide
    // column.
    EXPECT_EQ(SeekTarget(table, 5), 40000);
    EXPECT_EQ(SeekTarget(table, 6), 40000);
    options.sequencePers = true;
    // The range starts where indices outgrow the record's field and ends before the source, so the
    // chain is checked on both sides of that limit.
    CopyRange(table, source, kRecordTargetPersons, kRecordTargetPersons + 2, options, random);
    for (int k = kRecordTargetPersons; k <= kRecordTargetPersons + 2; ++k)
        EXPECT_EQ(SeekTarget(table, k), k - 1) << k;
}

}  // namespace
}  // namespace vandro
