/*
 * Checks how the text arguments of a sweep become variations, a plan of numbered runs, seed lists
 * and shards. ParseVariation turns one argument into a label, a range of persons and a list of
 * values. MakeSweepPlan combines several of them with the seeds, and the plan then decodes a run
 * number back into its values and its seed and writes the values into a table. A shard picks its
 * share of those run numbers. Refused input is expected to throw SweepArgumentError, and for
 * variations and plans the whole message is compared.
 */
#include "cli/sweep/sweep_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/table_builders.h"

namespace vandro {
namespace {

// One accepted argument and what it must parse to.
struct GoodVariation {
    const char* text;
    // The text before the equals sign, except that a range of one person is shortened:
    // persons[3..3] becomes persons[3].
    const char* label;
    int first;
    // Inclusive, so one person has first equal to last.
    int last;
    // Doubles that hold single-precision values where the field is real: 0.1 is expected as 0.1f
    // widened, which is not the double 0.1.
    std::vector<double> values;
};

TEST(Variation, GoodVariationsGiveTheirPersonsAndValues) {
    const GoodVariation cases[] = {
        {"persons[1..20].SeekProxG=10:50:10",
         "persons[1..20].SeekProxG",
         1,
         20,
         {10, 20, 30, 40, 50}},
        {"persons[0].DestX=100,200,400", "persons[0].DestX", 0, 0, {100, 200, 400}},
        {"persons[255].DestY=-7", "persons[255].DestY", 255, 255, {-7}},
        {"persons[3..3].InitX=1", "persons[3].InitX", 3, 3, {1}},  // one person, one name
        {"persons[0..255].AvoidProxR=10:35:10",
         "persons[0..255].AvoidProxR",
         0,
         255,
         {10, 20, 30}},  // the stop is not landed on: left out
        {"persons[0].DestX=5:1:-2", "persons[0].DestX", 0, 0, {5, 3, 1}},
        {"persons[0].DestX=2:2:1", "persons[0].DestX", 0, 0, {2}},
        // Steps that land on the stop only up to rounding still include it, and every value
        // is the single-precision value the record stores.
        {"persons[0].DestDirR=0.1:0.3:0.1", "persons[0].DestDirR", 0, 0, {0.1f, 0.2f, 0.3f}},
        {"persons[0].InitDir=0.7,1e-3", "persons[0].InitDir", 0, 0, {0.7f, 0.001f}},
        {"persons[0].SeekMode=0:2:1", "persons[0].SeekMode", 0, 0, {0, 1, 2}},
        {"persons[1].SeekPerNum=-32768,32767", "persons[1].SeekPerNum", 1, 1, {-32768, 32767}},
    };
    for (const GoodVariation& c : cases) {
        const Variation variation = ParseVariation(c.text);
        EXPECT_EQ(variation.label, c.label) << c.text;
        EXPECT_EQ(variation.firstPerson, c.first) << c.text;
        EXPECT_EQ(variation.lastPerson, c.last) << c.text;
        // Compared exactly, without a tolerance, so a range that adds up its steps in a way that
        // leaves rounding errors in the stored values would fail here.
        EXPECT_EQ(variation.values, c.values) << c.text;
    }
}

// One refused argument with its complete message; the plan test below puts two arguments into
// text, divided by a bar.
struct BadVariation {
    const char* text;
    const char* message;
};

TEST(Variation, BadVariationsSayWhatIsWrong) {
    // The rows cover each part of the argument: field name, person numbers, range and values. Some
    // sit right at a limit: 16777216 is one past the last person number, 1e39 is above the largest
    // float of about 3.4e38, and 0:1e9:1e-3 would give about 10^12 values. A control character
    // from the argument must appear escaped in the message.
    const BadVariation cases[] = {
        {"persons[0].Foo=1",
         "no field \"Foo\"; the fields are named as vandro-sim dump names them (SeekProxG, "
         "DestX, ...)"},
        {"persons[0].seekproxg=1", "no field \"seekproxg\"; did you mean SeekProxG?"},
        {"persons[0].Dest\x1b[2JX=1",
         "no field \"Dest\\x1B[2JX\"; the fields are named as vandro-sim dump names them "
         "(SeekProxG, DestX, ...)"},
        {"persons[0].=1", "names no field: expected persons[FIRST..LAST].FIELD=VALUES"},
        {"persons[0].Reserved=1", "the reserved bytes are not a field to vary"},
        {"persons[16777216].DestX=1", "person 16777216 is outside 0 to 16777215"},
        {"persons[-1..3].DestX=1", "person -1 is outside 0 to 16777215"},
        {"persons[x].DestX=1", "\"x\" is not a person number"},
        {"persons[5..2].DestX=1", "persons[5..2] is an empty range"},
        {"persons[0].DestX=10:50:0", "the step is 0"},
        {"persons[0].DestX=50:10:10",
         "50:10:10 is an empty range: STOP lies behind START for "
         "that STEP"},
        {"persons[0].DestX=10:50:-10",
         "10:50:-10 is an empty range: STOP lies behind START "
         "for that STEP"},
        {"persons[0].DestX=0:1e9:1e-3", "0:1e9:1e-3 gives more than 10000000 values"},
        {"persons[0].DestX=1:2", "\"1:2\" is not START:STOP:STEP"},
        {"persons[0].DestX=1:2:3:4", "\"1:2:3:4\" is not START:STOP:STEP"},
        {"persons[0].DestX=1,,2", "\"\" is not a number"},
        {"persons[0].DestX=ten", "\"ten\" is not a number"},
        {"persons[0].DestX=inf", "\"inf\" is not a number"},
        {"persons[0].DestX=1e39", "1e+39 is beyond single precision"},
        {"persons[0].SeekMode=1.5", "SeekMode takes whole numbers from -32768 to 32767, not 1.5"},
        {"persons[0].Activity=0:40000:20000",
         "Activity takes whole numbers from -32768 to 32767, not 40000"},
        {"persons[0].DestX=", "no values after ="},
        {"persons[0].DestX", "expected persons[FIRST..LAST].FIELD=VALUES"},
        {"person[0].DestX=1", "expected persons[FIRST..LAST].FIELD=VALUES"},
        {"persons[0]DestX=1", "expected persons[FIRST..LAST].FIELD=VALUES"},
        {"", "expected persons[FIRST..LAST].FIELD=VALUES"},
    };
    for (const BadVariation& c : cases) {
        try {
            ParseVariation(c.text);
            // Reached only if nothing was thrown. An exception of another type is not caught below
            // and fails the test as well.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const SweepArgumentError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

TEST(Variation, ValuesAreShownInTheShortestFormThatReadsBack) {
    const Variation real = ParseVariation("persons[0].DestDirR=0.1,-450,1e20");
    // The stored value is 0.1f, which as a double reads 0.10000000149. The shortest text that
    // gives back the same float is wanted, not the digits of the double.
    EXPECT_EQ(FormatVariedValue(real, real.values[0]), "0.1");
    EXPECT_EQ(FormatVariedValue(real, real.values[1]), "-450");
    EXPECT_EQ(FormatVariedValue(real, real.values[2]), "1e+20");
    const Variation whole = ParseVariation("persons[0].SeekMode=-2");
    // SeekMode is a whole-number field, so its values are shown as integers.
    EXPECT_EQ(FormatVariedValue(whole, whole.values[0]), "-2");
}

TEST(SweepPlan, RunsGoCombinationByCombinationThenSeedBySeed) {
    const SweepPlan plan =
        MakeSweepPlan({"persons[0].DestX=1,2", "persons[1..2].SeekMode=0:2:1"}, {7, 9});
    // Fatal on a mismatch, because the loop below indexes the 12 expected rows by run number.
    ASSERT_EQ(plan.RunCount(), 2u * 3u * 2u);
    // run: DestX, SeekMode, seed; the first variation changes slowest, the seed fastest.
    const double expected[][3] = {{1, 0, 7}, {1, 0, 9}, {1, 1, 7}, {1, 1, 9}, {1, 2, 7}, {1, 2, 9},
                                  {2, 0, 7}, {2, 0, 9}, {2, 1, 7}, {2, 1, 9}, {2, 2, 7}, {2, 2, 9}};
    // A run number decodes like mixed digits. Run 7 is (1 * 3 + 0) * 2 + 1: the second DestX, the
    // first SeekMode and the second seed, hence 2, 0 and 9.
    for (std::size_t run = 0; run < plan.RunCount(); ++run) {
        EXPECT_EQ(plan.Value(run, 0), expected[run][0]) << run;
        EXPECT_EQ(plan.Value(run, 1), expected[run][1]) << run;
        EXPECT_EQ(static_cast<double>(plan.Seed(run)), expected[run][2]) << run;
    }

    PersonTable table = testing::UnusedTable();
    plan.Apply(11, table);  // DestX 2, SeekMode 2
    EXPECT_EQ(table[0].DestX, 2.0f);
    // Persons 0 and 3 lie just outside the range 1..2 and must keep their 0, while both ends of
    // the range are set.
    EXPECT_EQ(table[0].SeekMode, 0);
    EXPECT_EQ(table[1].SeekMode, 2);
    EXPECT_EQ(table[2].SeekMode, 2);
    EXPECT_EQ(table[3].SeekMode, 0);
}

TEST(SweepPlan, RefusesAFieldOfOnePersonVariedTwiceAndTooManyRuns) {
    // In the first row the ranges 0..5 and 3..9 share persons 3 to 5, and the message names the
    // lowest. In the second, 4000 * 4000 gives 16 million runs, although each list alone is within
    // the limit. In the third, the error of a single variation gains the argument it came from as
    // a prefix.
    const BadVariation cases[] = {
        {"persons[0..5].DestX=1|persons[3..9].DestX=2",
         "--vary persons[0..5].DestX and --vary persons[3..9].DestX both set DestX of person 3"},
        {"persons[0].DestX=1:4000:1|persons[1].DestX=1:4000:1",
         "the sweep would hold more than 10000000 runs"},
        {"persons[0].DestX=1|persons[0].Bar=2",
         "--vary persons[0].Bar=2: no field \"Bar\"; the "
         "fields are named as vandro-sim dump names them "
         "(SeekProxG, DestX, ...)"},
    };
    for (const BadVariation& c : cases) {
        // Every row holds exactly one bar, which splits it into the two arguments.
        const std::string text = c.text;
        const std::vector<std::string> variations = {text.substr(0, text.find('|')),
                                                     text.substr(text.find('|') + 1)};
        try {
            MakeSweepPlan(variations, {1});
            ADD_FAILURE() << c.text << " was taken";
        } catch (const SweepArgumentError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
    // Different fields of one person, or one field of different persons, are fine.
    EXPECT_EQ(MakeSweepPlan({"persons[0].DestX=1,2", "persons[0].DestY=1,2", "persons[1].DestX=3"},
                            {1, 2, 3})
                  .RunCount(),
              12u);
}

TEST(SweepArguments, SeedListsAndShards) {
    EXPECT_EQ(ParseSeedList("1,5,9"), (std::vector<std::uint64_t>{1, 5, 9}));
    // The largest 64-bit seed must survive unchanged.
    EXPECT_EQ(ParseSeedList("18446744073709551615"),
              (std::vector<std::uint64_t>{18446744073709551615ull}));
    // 18446744073709551616 is one past the largest seed and must be refused, not wrapped to 0.
    // strtoull alone would take "-1" and " 1", so the parser has to be stricter than that.
    for (const char* bad : {"", "1,", "-1", "1,x", "18446744073709551616", " 1"}) {
        EXPECT_THROW(ParseSeedList(bad), SweepArgumentError) << bad;
    }
    const Shard shard = ParseShard("2/3");
    EXPECT_EQ(shard.index, 2u);
    EXPECT_EQ(shard.count, 3u);
    // Shards count from 0, so the index must lie below the count: 2/3 is the last of three, and
    // 3/3 does not exist.
    for (const char* bad : {"3/3", "0/0", "1", "1/", "/3", "-1/3", "a/b", "1/3/5"}) {
        EXPECT_THROW(ParseShard(bad), SweepArgumentError) << bad;
    }
}

// Holds tests a single run, while RunCount and Run list a shard's runs directly; the two ways have
// to agree. Of 7 runs, shard 2/3 has runs 2 and 5.
TEST(Shard, ItsRunsInOrderAreExactlyTheRunsItHolds) {
    for (const std::size_t runs : {0u, 1u, 2u, 7u, 9u}) {
        // Shard 4/5 with 0, 1 or 2 runs holds nothing, so RunCount must come out as 0 there and
        // not wrap below zero.
        for (const Shard shard : {Shard{0, 1}, Shard{0, 3}, Shard{2, 3}, Shard{4, 5}}) {
            std::vector<std::size_t> held;
            for (std::size_t run = 0; run < runs; ++run) {
                if (shard.Holds(run)) held.push_back(run);
            }
            std::vector<std::size_t> listed;
            for (std::size_t k = 0; k < shard.RunCount(runs); ++k) listed.push_back(shard.Run(k));
            EXPECT_EQ(listed, held) << shard.index << "/" << shard.count << " of " << runs;
        }
    }
}

}  // namespace
}  // namespace vandro
