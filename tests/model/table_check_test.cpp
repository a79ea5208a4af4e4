// The doubtful values of a table: what the check tells, of which record and field, and what it
// leaves alone because the step reads it as meant or not at all.

#include "model/table_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/table_builders.h"

namespace vandro {
namespace {

// One expected problem. The reason is matched by its beginning, so a case can leave out the rest
// of the wording.
struct Told {
    int person;
    std::string field;
    std::string reasonStart;
};

struct CheckCase {
    const char* what;
    // The highest valid index is one less, and the reasons quote it: 256 persons give "0 to 255".
    int count;                               ///< persons in the table
    std::function<void(PersonTable&)> edit;  ///< on a table of Unused records and walker 0
    std::vector<int> withoutActivity;        ///< as a scene JSON tells them
    std::vector<Told> told;                  ///< in the order told
};

// Each case starts from a table without problems and makes one edit, so whatever the check tells
// comes from that edit or from the list of records without an Activity.
TEST(TableCheck, TellsEachDoubtfulValueByPersonAndFieldAndNothingElse) {
    const CheckCase cases[] = {
        {"the default walker", 256, [](PersonTable&) {}, {}, {}},
        {"an Activity outside its codes",
         256,
         [](PersonTable& t) { t[7].Activity = 7; },
         {},
         {{7, "Activity", "7 is none of its codes (-1 Unused, 0 Inactive, 1 Active)"}}},
        {"one below them",
         256,
         [](PersonTable& t) { t[7].Activity = -2; },
         {},
         {{7, "Activity", "-2 is none of its codes"}}},
        {"a SeekMode outside its codes, before the Activity in the record",
         256,
         [](PersonTable& t) {
             // Set in the reverse of the order expected, which shows that problems follow the
             // record's fields and not the edits. With Activity 9 the record is not Unused, so its
             // SeekMode is still checked.
             t[3].Activity = 9;
             t[3].SeekMode = 3;
         },
         {},
         {{3, "SeekMode", "3 is none of its codes (0 None, 1 Dest'n, 2 Person)"},
          {3, "Activity", "9 is none of its codes"}}},
        {"an Unused record's SeekMode is not read",
         256,
         [](PersonTable& t) { t[3].SeekMode = 3; },
         {},
         {}},
        {"a follower of a person past the table",
         256,
         [](PersonTable& t) {
             // The mode has to change too: the placed walker seeks its destination, and in that
             // mode SeekPerNum is ignored. 256 is the first index past the table.
             t[0].SeekMode = SeekMode::SeekPerson;
             t[0].SeekPerNum = 256;
         },
         {},
         {{0, "SeekPerNum", "256 names no person of the table (0 to 255)"}}},
        {"a follower of -1, as the copy writes it",
         256,
         [](PersonTable& t) {
             t[0].SeekMode = SeekMode::SeekPerson;
             t[0].SeekPerNum = -1;
         },
         {},
         {{0, "SeekPerNum", "-1 names no person"}}},
        {"the last person is in the table",
         256,
         [](PersonTable& t) {
             t[0].SeekMode = SeekMode::SeekPerson;
             t[0].SeekPerNum = 255;
         },
         {},
         {}},
        {"a destination seeker's SeekPerNum is not read",
         256,
         [](PersonTable& t) { t[0].SeekPerNum = 999; },
         {},
         {}},
        {"a large table's targets are read, not SeekPerNum",
         40000,
         [](PersonTable& t) {
             t[0].SeekMode = SeekMode::SeekPerson;
             // 39999 is the last person of 40000 and passes. Record 1 gets 40000, one too many,
             // and is told although it is Inactive; the problem is still reported under the field
             // name SeekPerNum.
             SetSeekTarget(t, 0, 39999);
             t[1] = t[0];
             t[1].Activity = Activity::Inactive;
             SetSeekTarget(t, 1, 40000);
         },
         {},
         {{1, "SeekPerNum", "40000 names no person of the table (0 to 39999)"}}},
        {"a record given without an Activity, while it is still 0",
         256,
         [](PersonTable& t) {
             // Both records are listed as lacking an Activity, but record 5 holds 1 by the time of
             // the check, so only record 4, still 0, is told.
             t[4].Activity = Activity::Inactive;
             t[5].Activity = Activity::Active;
         },
         {4, 5},
         {{4, "Activity", "not given, so 0: an Inactive obstacle"}}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        PersonTable table(c.count);
        // Clearing comes first, then the walker, then the edit; in another order the clearing
        // would wipe out what the case sets up.
        for (int i = 0; i < table.Count(); ++i) ClearRecord(table, i);
        testing::PlaceWalker(table, 0, -450.0f, 100.0f, 0.0f);
        c.edit(table);
        const std::vector<RecordProblem> problems = CheckTable(table, c.withoutActivity);
        // Stops the case on a different count, which keeps the index k valid in both lists and
        // also catches any problem told beyond the expected ones.
        ASSERT_EQ(problems.size(), c.told.size());
        for (std::size_t k = 0; k < problems.size(); ++k) {
            EXPECT_EQ(problems[k].person, c.told[k].person);
            EXPECT_EQ(problems[k].field, c.told[k].field);
            // Searching backwards from position 0 can match only at the very start, so the result
            // is 0 exactly when the reason begins with the expected text.
            EXPECT_EQ(problems[k].reason.rfind(c.told[k].reasonStart, 0), 0u) << problems[k].reason;
        }
    }
}

}  // namespace
}  // namespace vandro
