#pragma once
// What a scene holds that the step does not take as the fields mean it. A parameter file's or
// a scene JSON's records load whatever they hold, as they always have: an Activity or a
// SeekMode outside its codes, a follower whose person sought is not in the table, a JSON record
// without an Activity. The check lists each, for `vandro-sim check` and the Python module's
// scene.check(), and the runner counts them in a warning.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/person_table.h"

namespace vandro {

/// One doubtful value: the person, the field and why it is doubtful, as a user reads it
/// ("7 is none of Activity's codes (...): ...").
struct RecordProblem {
    int person;
    std::string_view field;
    std::string reason;

    bool operator==(const RecordProblem&) const = default;
};

/// Every doubtful value of the table, in record order, a record's fields in record order:
/// - an Activity outside -1, 0, 1 (the record counts as used and is avoided where it stands,
///   but is never scattered, stepped or drawn);
/// - in a used record, a SeekMode outside 0, 1, 2 (taken as 0: the person seeks no one);
/// - in a used record seeking a person, a person sought outside the table (it follows no one).
/// `withoutActivity` lists the records a scene file gave without an Activity, which are read
/// as 0 (Inactive); each is told while its Activity is still 0.
std::vector<RecordProblem> CheckTable(const PersonTable& table,
                                      std::span<const int> withoutActivity = {});

/// The records the problems name, each once.
std::size_t ProblemRecordCount(std::span<const RecordProblem> problems);

}  // namespace vandro
