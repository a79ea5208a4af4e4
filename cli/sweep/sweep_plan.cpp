/*
 * Reads the texts of a sweep's variations, seeds and shard, and maps a run's number to the values
 * that run sets. MakeSweepPlan parses each variation and hands them to SweepPlan, which refuses
 * overlapping ones and limits the number of runs. Values are brought to the precision of their
 * field while parsing, so Value, FormatVariedValue and Apply all work with what the record will
 * hold. CheckPersons has to be called with the loaded scene's count before Apply, which indexes
 * the table unchecked. Errors leave as SweepArgumentError.
 */
#include "cli/sweep/sweep_plan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/message_text.h"
#include "base/number_text.h"

namespace vandro {
namespace {

constexpr std::string_view kShape = "expected persons[FIRST..LAST].FIELD=VALUES";

[[noreturn]] void Fail(const std::string& reason) { throw SweepArgumentError(reason); }

// Accepts the text only if the number fills it: "12x", " 12", "+12" and an empty text fail, as
// does a number that overflows the type.
template <class Number>
bool ParseWhole(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc{} && last == end;
}

int ParsePerson(std::string_view text) {
    // Wider than the int returned, so that a number too large for int still reaches the range
    // message below; the cast at the end is then within bounds.
    long long person = 0;
    if (!ParseWhole(text, person)) Fail(Quoted(text) + " is not a person number");
    // The scene's own count is checked once it is loaded (SweepPlan::CheckPersons).
    if (person < 0 || person >= kMaxPersonCount) {
        Fail("person " + std::string(text) + " is outside 0 to " +
             std::to_string(kMaxPersonCount - 1));
    }
    return static_cast<int>(person);
}

// The persons between the brackets: "N" or "FIRST..LAST".
std::pair<int, int> ParsePersons(std::string_view text) {
    // "3..7" gives 3 and 7, and "3..3" is a range of one. A missing end, as in "3..", fails in
    // ParsePerson as an empty text.
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        const int person = ParsePerson(text);
        return {person, person};
    }
    const int first = ParsePerson(text.substr(0, dots));
    const int last = ParsePerson(text.substr(dots + 2));
    if (first > last) Fail("persons[" + std::string(text) + "] is an empty range");
    return {first, last};
}

// Returns the entry FindRecordField points to, not a copy, because a Variation keeps its address.
const RecordField& ParseField(std::string_view name) {
    if (name.empty()) Fail("names no field: " + std::string(kShape));
    const RecordField* field = FindRecordField(name);
    if (field == nullptr) {
        std::string reason = "no field " + Quoted(name);
        // Case is ignored only to suggest a name: "seekproxg" is still refused, with SeekProxG
        // offered. The casts are needed because tolower is undefined for negative char values.
        const auto sameLetters = [&](const RecordField& f) {
            return std::ranges::equal(f.name, name, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            });
        };
        const auto near = std::ranges::find_if(kRecordFields, sameLetters);
        if (near != kRecordFields.end()) {
            reason += "; did you mean " + std::string(near->name) + "?";
        } else {
            reason +=
                "; the fields are named as vandro-sim dump names them (SeekProxG, DestX, ...)";
        }
        Fail(reason);
    }
    if (field->kind == FieldKind::Reserved) Fail("the reserved bytes are not a field to vary");
    return *field;
}

double ParseNumber(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan", hence the test for a finite value.
    if (text.empty() || error != std::errc{} || last != end || !std::isfinite(value)) {
        Fail(Quoted(text) + " is not a number");
    }
    return value;
}

// The value as the field stores it: rounded to single precision, or checked to be a whole
// 16-bit number.
double AsStored(const RecordField& field, double value) {
    // 2.5 and 40000 are both refused, so the later casts to int16_t lose nothing.
    if (field.kind == FieldKind::Int16) {
        if (value != std::floor(value) || value < std::numeric_limits<std::int16_t>::min() ||
            value > std::numeric_limits<std::int16_t>::max()) {
            Fail(std::string(field.name) + " takes whole numbers from -32768 to 32767, not " +
                 ShortestText(value));
        }
        return value;
    }
    const auto stored = static_cast<float>(value);
    if (!std::isfinite(stored)) Fail(ShortestText(value) + " is beyond single precision");
    return stored;
}

std::vector<double> RangeValues(std::string_view text, const RecordField& field) {
    const std::size_t first = text.find(':');
    // The find for a third colon runs only once the second is known to exist, so second + 1 cannot
    // wrap around.
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
        Fail(Quoted(text) + " is not START:STOP:STEP");
    }
    const double start = ParseNumber(text.substr(0, first));
    const double stop = ParseNumber(text.substr(first + 1, second - first - 1));
    const double step = ParseNumber(text.substr(second + 1));
    if (step == 0.0) Fail("the step is 0");
    // A step that lands on STOP but for the rounding of the division counts as landing.
    constexpr double kLanding = 1e-9;
    // The number of steps, positive when STEP points from START to STOP, so 5:1:-2 is 2 steps and
    // gives 5, 3, 1. START equal to STOP is 0 steps and gives one value.
    const double steps = (stop - start) / step;
    if (steps < -kLanding) {
        Fail(std::string(text) + " is an empty range: STOP lies behind START for that STEP");
    }
    // Has to precede the cast to size_t below: the quotient can be huge or infinite, and
    // converting that would be undefined.
    if (steps + kLanding >= static_cast<double>(kMaxSweepRuns)) {
        Fail(std::string(text) + " gives more than " + std::to_string(kMaxSweepRuns) + " values");
    }
    // For 0:0.3:0.1 the division gives 2.9999999999999996; the tolerance lifts it to 3 steps and
    // so 4 values. 0:1:0.3 gives 3.33 steps, hence 4 values ending at 0.9, short of STOP.
    const auto count = static_cast<std::size_t>(std::floor(steps + kLanding)) + 1;
    const bool landsOnStop = std::fabs(steps - static_cast<double>(count - 1)) <= kLanding;
    std::vector<double> values;
    values.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Each value from START, not by adding the step again and again, so that errors do not
        // pile up; the last one is STOP itself when the steps land on it.
        const double value =
            (k + 1 == count && landsOnStop) ? stop : start + static_cast<double>(k) * step;
        // Each value is checked, not just the ends, so 0:1:0.5 on a 16-bit field fails at 0.5.
        values.push_back(AsStored(field, value));
    }
    return values;
}

// Keeps the order given and any duplicates, each of which gets runs of its own. An empty item, as
// in "1,,2" or "1,", fails in ParseNumber.
std::vector<double> ListValues(std::string_view text, const RecordField& field) {
    std::vector<double> values;
    for (std::size_t begin = 0;;) {
        const std::size_t comma = text.find(',', begin);
        // After the last comma `comma` is npos and the length is larger than what remains; substr
        // cuts it to the end of the text.
        values.push_back(AsStored(field, ParseNumber(text.substr(begin, comma - begin))));
        if (comma == std::string_view::npos) break;
        // Tested only when another item follows, so a list of exactly kMaxSweepRuns values is
        // accepted.
        if (values.size() >= kMaxSweepRuns) {
            Fail("more than " + std::to_string(kMaxSweepRuns) + " values");
        }
        begin = comma + 1;
    }
    return values;
}

// Built from the parsed numbers rather than the text, so "persons[03..03]" and "persons[3]" get
// the same label.
std::string Label(int first, int last, const RecordField& field) {
    std::string persons = std::to_string(first);
    if (last != first) persons += ".." + std::to_string(last);
    return "persons[" + persons + "]." + std::string(field.name);
}

// Multiplies counts of runs, giving up beyond the limit before an overflow can happen.
std::size_t TimesWithinLimit(std::size_t runs, std::size_t factor) {
    // Dividing the limit avoids forming the product. With a limit of 100, 34 runs times 3 is
    // refused because 34 > 100 / 3 = 33.
    if (factor != 0 && runs > kMaxSweepRuns / factor) {
        Fail("the sweep would hold more than " + std::to_string(kMaxSweepRuns) + " runs");
    }
    return runs * factor;
}

// Apply writes the variations in order, so a second one for the same person and field would
// overwrite the first, and the run would not have the value reported for it.
void CheckNoPersonVariedTwice(const std::vector<Variation>& variations) {
    for (std::size_t a = 0; a < variations.size(); ++a) {
        for (std::size_t b = a + 1; b < variations.size(); ++b) {
            const Variation& x = variations[a];
            const Variation& y = variations[b];
            // The first person both ranges could share: for 2..5 and 4..9 it is 4, which is not
            // above 5, so they overlap at person 4. Fields are compared by address, which relies
            // on one shared entry per field.
            const int shared = std::max(x.firstPerson, y.firstPerson);
            if (x.field != y.field || shared > std::min(x.lastPerson, y.lastPerson)) continue;
            Fail("--vary " + x.label + " and --vary " + y.label + " both set " +
                 std::string(x.field->name) + " of person " + std::to_string(shared));
        }
    }
}

}  // namespace

Variation ParseVariation(std::string_view text) {
    constexpr std::string_view kPrefix = "persons[";
    const std::size_t close = text.find(']');
    if (!text.starts_with(kPrefix) || close == std::string_view::npos) Fail(std::string(kShape));
    // The prefix holds no ']', so `close` lies at or beyond its end and the length cannot go below
    // zero.
    const auto [first, last] = ParsePersons(text.substr(kPrefix.size(), close - kPrefix.size()));

    const std::string_view rest = text.substr(close + 1);
    const std::size_t equals = rest.find('=');
    // With '.' in front, '=' is at position 1 or later, so equals - 1 is at least 0; ".=5" leaves
    // an empty name for ParseField to refuse.
    if (!rest.starts_with('.') || equals == std::string_view::npos) Fail(std::string(kShape));
    const RecordField& field = ParseField(rest.substr(1, equals - 1));

    const std::string_view values = rest.substr(equals + 1);
    if (values.empty()) Fail("no values after =");
    Variation variation;
    variation.label = Label(first, last, field);
    variation.firstPerson = first;
    variation.lastPerson = last;
    variation.field = &field;
    // A single colon makes the whole text a range. The forms do not mix: in "1,2:3:1" the START
    // "1,2" is refused as a number.
    variation.values = values.find(':') != std::string_view::npos ? RangeValues(values, field)
                                                                  : ListValues(values, field);
    return variation;
}

std::string FormatVariedValue(const Variation& variation, double value) {
    if (variation.field->kind == FieldKind::Int16) {
        return std::to_string(static_cast<std::int16_t>(value));
    }
    // The cast back to float is exact, since AsStored already rounded the value. Formatting the
    // double instead would show the rounding of a value such as 0.1.
    return ShortestText(static_cast<float>(value));
}

// Seeds stay in the order given, duplicates included; an empty item or a sign is refused.
std::vector<std::uint64_t> ParseSeedList(std::string_view text) {
    std::vector<std::uint64_t> seeds;
    for (std::size_t begin = 0;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view item = text.substr(begin, comma - begin);
        std::uint64_t seed = 0;
        if (!ParseWhole(item, seed)) {
            Fail("expected whole numbers from 0 to " +
                 std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                 " separated by commas, not " + Quoted(item));
        }
        seeds.push_back(seed);
        if (comma == std::string_view::npos) break;
        if (seeds.size() >= kMaxSweepRuns) {
            Fail("more than " + std::to_string(kMaxSweepRuns) + " seeds");
        }
        begin = comma + 1;
    }
    return seeds;
}

// K counts from 0, so the shards of 4 are 0/4 to 3/4. N of 0 is refused too, as no K lies below
// it.
Shard ParseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    Shard shard;
    if (slash == std::string_view::npos || !ParseWhole(text.substr(0, slash), shard.index) ||
        !ParseWhole(text.substr(slash + 1), shard.count) || shard.index >= shard.count) {
        Fail("expected K/N, shard K from 0 to N - 1 of N, not " + Quoted(text));
    }
    return shard;
}

SweepPlan::SweepPlan(std::vector<Variation> variations, std::vector<std::uint64_t> seeds)
    : variations_(std::move(variations)), seeds_(std::move(seeds)) {
    if (seeds_.empty()) Fail("a sweep needs a seed at least");
    CheckNoPersonVariedTwice(variations_);
    // Without variations the runs are just the seeds; variations of 3 and 2 values with 5 seeds
    // make 30.
    std::size_t runs = seeds_.size();
    for (const Variation& variation : variations_)
        runs = TimesWithinLimit(runs, variation.values.size());
    runCount_ = runs;
}

// Dividing by the seed count puts the runs of one combination side by side. With variations of 3
// and 2 values and 5 seeds, run 17 is combination 3: position 1 in the last variation (3 % 2) and
// 1 in the first (3 / 2 = 1). Needs k below the number of variations. The parsers leave no value
// list empty, so no divisor is 0.
std::size_t SweepPlan::ValueIndex(std::size_t run, std::size_t k) const {
    // The combination's index read as a number whose digits are the variations' value positions,
    // the last variation's digit the lowest.
    std::size_t combination = run / seeds_.size();
    for (std::size_t later = variations_.size() - 1; later > k; --later) {
        combination /= variations_[later].values.size();
    }
    return combination % variations_[k].values.size();
}

double SweepPlan::Value(std::size_t run, std::size_t k) const {
    return variations_[k].values[ValueIndex(run, k)];
}

void SweepPlan::CheckPersons(int count) const {
    for (const Variation& variation : variations_) {
        // Testing the last person is enough, because ParsePersons refuses a range whose first
        // person lies above its last.
        if (variation.lastPerson < count) continue;
        throw SweepArgumentError(
            "--vary " + variation.label + ": person " + std::to_string(variation.lastPerson) +
            " is outside the scene's persons 0 to " + std::to_string(count - 1));
    }
}

// Every run writes the same fields of the same persons, only with other values; the rest of the
// table is left as it came.
void SweepPlan::Apply(std::size_t run, PersonTable& table) const {
    for (std::size_t k = 0; k < variations_.size(); ++k) {
        const Variation& variation = variations_[k];
        const double value = Value(run, k);
        for (int i = variation.firstPerson; i <= variation.lastPerson; ++i) {
            // The setter has to match the field's kind, the same kind by which AsStored checked
            // the value.
            if (variation.field->kind == FieldKind::Int16) {
                SetInt16(table[i], *variation.field, static_cast<std::int16_t>(value));
            } else {
                SetReal(table[i], *variation.field, static_cast<float>(value));
            }
        }
    }
}

SweepPlan MakeSweepPlan(const std::vector<std::string>& variationTexts,
                        std::vector<std::uint64_t> seeds) {
    std::vector<Variation> variations;
    for (const std::string& text : variationTexts) {
        try {
            variations.push_back(ParseVariation(text));
        } catch (const SweepArgumentError& e) {
            // Puts the variation's own text in front, so that a bad one among several can be
            // found. SweepPlan is built outside this try, as its errors concern the sweep as a
            // whole.
            throw SweepArgumentError("--vary " + EscapeControls(text) + ": " + e.what());
        }
    }
    return SweepPlan(std::move(variations), std::move(seeds));
}

}  // namespace vandro
