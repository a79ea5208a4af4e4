/*
 * Checks the person table's own rules: which persons count as used, what DefaultScene and
 * ClearRecord write or leave alone, which sizes are accepted, and where seek targets are kept. The
 * tests first fill records with recognisable values, so that a byte wrongly kept or wrongly
 * overwritten shows. A target lives in the record's SeekPerNum, or in a separate wide column once
 * the table has more than kRecordTargetPersons persons, and SeekTarget reads from whichever
 * applies.
 */
#include "model/person_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/support/table_builders.h"

namespace vandro {
namespace {

TEST(PersonTable, CountUsedCountsInactiveAndActive) {
    PersonTable table = testing::UnusedTable();
    EXPECT_EQ(CountUsed(table), 0);
    testing::PlaceWalker(table, 3, 0, 0, 0);
    testing::PlaceObstacle(table, 255, 10, 10);
    EXPECT_EQ(CountUsed(table), 2);
    EXPECT_EQ(CountUsed(PersonTable{}), 256);  // an all-zero table is all Inactive
}

TEST(PersonTable, DefaultSceneSetsPersonZeroAndKeepsOldValuesOfTheOthers) {
    PersonTable table{};
    for (int i = 0; i < kFilePersonCount; ++i) {
        // Values that differ from the default scene's, so the checks below can tell a field that
        // was set from one that was kept.
        testing::PlaceWalker(table, i, 7.0f, 8.0f, 0.25f);
        table[i].AvoidProx.Out = 3.0f;
        table[i].Reserved[0] = 9;
    }
    DefaultScene(table);

    const PersonRecord& p = table[0];
    EXPECT_EQ(p.InitX, -450.0f);
    EXPECT_EQ(p.InitY, 100.0f);
    EXPECT_EQ(p.InitDir, 0.0f);
    EXPECT_EQ(p.AvoidProx.R, 100.0f);
    EXPECT_EQ(p.AvoidProx.G, 60.0f);
    EXPECT_EQ(p.AvoidDir.R, 100.0f);
    EXPECT_EQ(p.AvoidDir.G, 25.0f);
    EXPECT_EQ(p.DestProx.R, 250.0f);
    EXPECT_EQ(p.DestProx.G, 15.0f);
    EXPECT_EQ(p.DestDir.R, 0.0f);
    EXPECT_EQ(p.DestDir.G, 100.0f);
    EXPECT_EQ(p.SeekProx.R, 0.0f);
    EXPECT_EQ(p.SeekDir.G, 0.0f);
    EXPECT_EQ(p.SeekMode, SeekMode::SeekDestination);
    EXPECT_EQ(p.SeekPerNum, 0);
    EXPECT_EQ(p.Activity, Activity::Active);
    EXPECT_EQ(p.DestX, 450.0f);
    EXPECT_EQ(p.DestY, -350.0f);
    // Working values, position and reserved bytes of person 0 are not part of the default.
    EXPECT_EQ(p.AvoidProx.Out, 3.0f);
    EXPECT_EQ(p.PosX, 7.0f);
    EXPECT_EQ(p.Reserved[0], 9);

    // The others lose only their Activity here; their places and headings stay in the table
    // although they no longer count as used.
    for (int i = 1; i < kFilePersonCount; ++i) {
        EXPECT_EQ(table[i].Activity, Activity::Unused);
        EXPECT_EQ(table[i].InitX, 7.0f);
        EXPECT_EQ(table[i].Heading, 0.25f);
    }
    EXPECT_EQ(CountUsed(table), 1);
}

TEST(PersonTable, ClearRecordZeroesEveryByteButActivity) {
    PersonTable table{};
    std::memset(table.Records().data(), 0xAB, table.Records().size_bytes());
    ClearRecord(table, 7);

    unsigned char bytes[sizeof(PersonRecord)];
    testing::RecordBytes(table[7], bytes);
    for (std::size_t b = 0; b < sizeof bytes; ++b) {
        // Activity takes up bytes 136 and 137, and Unused is stored with all bits set. A change of
        // the record's layout would have to move these offsets.
        const bool activityByte = b == 136 || b == 137;
        EXPECT_EQ(bytes[b], activityByte ? 0xFF : 0x00) << "byte " << b;
    }
    EXPECT_EQ(table[7].Activity, Activity::Unused);
    EXPECT_EQ(table[6].Reserved[0], 0xAB);  // neighbours untouched
    // The pattern 0xABABABAB is an ordinary finite float, not a NaN, so comparing with == works.
    EXPECT_EQ(table[8].InitX, std::bit_cast<float>(0xABABABABu));
}

TEST(PersonTable, HoldsAnyCountAndAWideTargetColumnOnlyWhereRecordsCannotNameEveryone) {
    EXPECT_EQ(PersonTable().Count(), 256);
    // The last two counts straddle the limit: a table of exactly kRecordTargetPersons still
    // manages without the wide column.
    for (const int count : {0, 1, 300, kRecordTargetPersons, kRecordTargetPersons + 1}) {
        const PersonTable table(count);
        EXPECT_EQ(table.Count(), count);
        EXPECT_EQ(table.HasWideTargets(), count > kRecordTargetPersons) << count;
        for (int i = 0; i < count; ++i) ASSERT_EQ(table[i].Activity, Activity::Inactive);
    }
    EXPECT_THROW(PersonTable(-1), std::length_error);
    EXPECT_THROW(PersonTable(kMaxPersonCount + 1), std::length_error);
}

TEST(PersonTable, SeekTargetsBeyondTheRecordsReachGoIntoTheWideColumn) {
    PersonTable narrow(300);
    SetSeekTarget(narrow, 3, 299);
    EXPECT_EQ(narrow[3].SeekPerNum, 299);
    EXPECT_EQ(SeekTarget(narrow, 3), 299);
    // Without a wide column there is nowhere to keep 40000, which a 16-bit SeekPerNum cannot hold,
    // so the call throws instead of storing a truncated number.
    EXPECT_THROW(SetSeekTarget(narrow, 3, 40000), std::out_of_range);

    PersonTable wide(kRecordTargetPersons + 10);
    SetSeekTarget(wide, 3, kRecordTargetPersons + 5);
    EXPECT_EQ(SeekTarget(wide, 3), kRecordTargetPersons + 5);
    // The record holds -1 as a marker when the real target is only in the column; a target that
    // fits, such as 17 below, is written to both.
    EXPECT_EQ(wide[3].SeekPerNum, -1);
    SetSeekTarget(wide, 4, 17);
    EXPECT_EQ(wide[4].SeekPerNum, 17);
    wide[4].SeekPerNum = 99;  // not read where the column is
    EXPECT_EQ(SeekTarget(wide, 4), 17);
    // Clearing must reset the column entry too, or person 3 would still report its old target.
    ClearRecord(wide, 3);
    EXPECT_EQ(SeekTarget(wide, 3), 0);

    wide[5].SeekMode = SeekMode::SeekPerson;
    SetSeekTarget(wide, 5, kRecordTargetPersons + 9);
    EXPECT_EQ(SoughtPersonOf(wide, 5), kRecordTargetPersons + 9);
    // Setting this target does not throw, even in a wide table; the range is checked on reading,
    // where SoughtPersonOf yields no person. Valid indices end at kRecordTargetPersons + 9.
    SetSeekTarget(wide, 5, kRecordTargetPersons + 10);  // one past the last person
    EXPECT_EQ(SoughtPersonOf(wide, 5), std::nullopt);
}

}  // namespace
}  // namespace vandro
