#pragma once
// What a sweep runs: the varied fields (the --vary variations), the seeds, the shard, and the
// numbering of the runs.
//
// A variation is persons[FIRST..LAST].FIELD=VALUES or persons[N].FIELD=VALUES:
//   FIELD   a record field as vandro-sim dump names it (SeekProxG, DestX, SeekMode, ...);
//   VALUES  START:STOP:STEP, the values START + k * STEP up to STOP (STOP included when a step
//           lands on it; STEP may be negative), or a list V1,V2,... of one value or more.
// Every value is rounded to the field's kind as it would be stored: single precision for a
// real, and a whole number from -32768 to 32767 for an integer field.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/person_table.h"
#include "model/record_fields.h"

namespace vandro {

/// A bad sweep argument; the text says what is wrong with it.
class SweepArgumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The most runs a sweep may hold, and so the most values a variation may give.
inline constexpr std::size_t kMaxSweepRuns = 10'000'000;

struct Variation {
    std::string label;                   ///< "persons[1..20].SeekProxG": the summary's column
    int firstPerson = 0;                 ///< 0 to 255
    int lastPerson = 0;                  ///< firstPerson to 255
    const RecordField* field = nullptr;  ///< a Real or an Int16 field
    std::vector<double> values;          ///< each exactly representable in the field's kind
};

/// Parses one variation. Throws SweepArgumentError with the reason ("the step is 0").
Variation ParseVariation(std::string_view text);

/// The value as the summary shows it: the shortest text that reads back as the stored value.
std::string FormatVariedValue(const Variation& variation, double value);

/// Parses a --seed-list: whole numbers from 0 to 2^64 - 1, separated by commas.
std::vector<std::uint64_t> ParseSeedList(std::string_view text);

/// The part of a sweep that one process runs: the runs whose index is `index` modulo `count`.
struct Shard {
    std::uint64_t index = 0;  ///< 0 to count - 1
    std::uint64_t count = 1;  ///< at least 1; 1 is the whole sweep

    /// Whether run `run` of the sweep is one of the shard's.
    bool Holds(std::uint64_t run) const { return run % count == index; }
    /// The number of the shard's runs in a sweep of `runs` runs.
    std::size_t RunCount(std::size_t runs) const {
        return index >= runs ? 0 : static_cast<std::size_t>((runs - 1 - index) / count + 1);
    }
    /// The sweep's index of the shard's k-th run, k from 0.
    std::size_t Run(std::size_t k) const { return static_cast<std::size_t>(index + k * count); }
};

/// Parses "K/N" with 0 <= K < N.
Shard ParseShard(std::string_view text);

/// Every combination of the variations' values, each run with every seed. Runs are numbered
/// combination by combination, then seed by seed: run r is combination r / seeds, seed
/// r % seeds. Combinations go in the order the variations were given, the first variation's values
/// changing slowest, as nested loops with the first variation outermost.
class SweepPlan {
  public:
    /// Throws SweepArgumentError when a variation and another set the same field of one person,
    /// when the sweep would hold more than kMaxSweepRuns runs, or when `seeds` is empty.
    SweepPlan(std::vector<Variation> variations, std::vector<std::uint64_t> seeds);

    const std::vector<Variation>& Variations() const { return variations_; }
    const std::vector<std::uint64_t>& Seeds() const { return seeds_; }
    std::size_t RunCount() const { return runCount_; }

    /// The position in variation k's values that run r uses.
    std::size_t ValueIndex(std::size_t run, std::size_t k) const;
    double Value(std::size_t run, std::size_t k) const;
    std::uint64_t Seed(std::size_t run) const { return seeds_[run % seeds_.size()]; }

    /// Sets every varied field of run r in `table`.
    void Apply(std::size_t run, PersonTable& table) const;

    /// Throws SweepArgumentError when a variation names a person at or beyond `count`, the
    /// number of persons of the scene swept.
    void CheckPersons(int count) const;

  private:
    std::vector<Variation> variations_;
    std::vector<std::uint64_t> seeds_;
    std::size_t runCount_ = 0;
};

/// Parses the variations and makes the plan; the message of a bad variation starts with
/// "--vary VARIATION: ". Throws SweepArgumentError.
SweepPlan MakeSweepPlan(const std::vector<std::string>& variationTexts,
                        std::vector<std::uint64_t> seeds);

}  // namespace vandro
