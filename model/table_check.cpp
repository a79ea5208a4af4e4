/*
 * Walks the table once and turns field values the step would not take at face value into entries
 * with text for a user, leaving the table unchanged. A record can yield two entries: Activity 7
 * with SeekMode 5 gives the SeekMode one, then the Activity one. The counting function reduces
 * such a list to distinct persons.
 */
#include "model/table_check.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace vandro {
namespace {

// A range test is enough because the codes run from -1 to 1 without a gap.
bool IsActivityCode(std::int16_t activity) {
    return activity >= Activity::Unused && activity <= Activity::Active;
}

bool IsSeekModeCode(std::int16_t mode) {
    return mode >= SeekMode::SeekNone && mode <= SeekMode::SeekPerson;
}

}  // namespace

std::vector<RecordProblem> CheckTable(const PersonTable& table,
                                      std::span<const int> withoutActivity) {
    // As a set, the list may come in any order or hold duplicates; an index outside the table
    // matches no record.
    const std::set<int> notGiven(withoutActivity.begin(), withoutActivity.end());
    std::vector<RecordProblem> problems;
    for (int i = 0; i < table.Count(); ++i) {
        const PersonRecord& p = table[i];
        // Each field is read once, so that what is told is what was looked at.
        const std::int16_t activity = p.Activity;
        const std::int16_t mode = p.SeekMode;
        if (activity != Activity::Unused && !IsSeekModeCode(mode)) {
            problems.push_back({i, "SeekMode",
                                std::to_string(mode) +
                                    " is none of its codes (0 None, 1 Dest'n, 2 Person): the "
                                    "person seeks no one, as with 0"});
        }
        // Mode 2 passes the test above, so a record gets at most one of the two seek entries.
        if (activity != Activity::Unused && mode == SeekMode::SeekPerson) {
            const std::int32_t target = SeekTarget(table, i);
            if (!IsPersonIndex(table, target)) {
                problems.push_back(
                    {i, "SeekPerNum",
                     std::to_string(target) + " names no person of the table (0 to " +
                         std::to_string(table.Count() - 1) + "): the person follows no one"});
            }
        }
        // 0 is itself a valid code, so only the caller's list tells a missing Activity from a
        // given one.
        if (activity == Activity::Inactive && notGiven.contains(i)) {
            problems.push_back({i, "Activity",
                                "not given, so 0: an Inactive obstacle, scattered at every "
                                "set-up"});
        } else if (!IsActivityCode(activity)) {
            problems.push_back({i, "Activity",
                                std::to_string(activity) +
                                    " is none of its codes (-1 Unused, 0 Inactive, 1 Active): the "
                                    "record counts as used and is avoided where it stands, but "
                                    "is never scattered, stepped or drawn"});
        }
    }
    return problems;
}

std::size_t ProblemRecordCount(std::span<const RecordProblem> problems) {
    // Problems for persons 3, 3 and 8 count as 2.
    std::set<int> records;
    for (const RecordProblem& problem : problems) records.insert(problem.person);
    return records.size();
}

}  // namespace vandro
