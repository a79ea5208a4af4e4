// The summary's text, the merge of shards and the plot.

#include "cli/sweep/sweep_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cli/sweep/sweep_plot.h"

namespace vandro {
namespace {

// The columns of the generated shards: one varied field, the seed and two measures.
constexpr const char* kHeader = "run,persons[0].DestX,seed,seekers,mean_speed";

// The text of shard `index` of `count` of a sweep of `runs` runs; run r has the row
// "r,r % 2,1,1,r.5".
std::string ShardText(std::uint64_t index, std::uint64_t count, std::uint64_t runs,
                      std::uint64_t fingerprint = 0xabc, const std::string& header = kHeader) {
    std::string text = FormatShardLine({{index, count}, runs, fingerprint}) + "\n" + header + "\n";
    // Shards deal out the runs in turn: shard 1 of 3 of 7 runs gets 1 and 4. With an index at or
    // above the number of runs the loop adds nothing, and the text is just the shard line and the
    // header.
    for (std::uint64_t run = index; run < runs; run += count) {
        text += std::to_string(run) + "," + std::to_string(run % 2) + ",1,1," +
                std::to_string(run) + ".5\n";
    }
    return text;
}

// Parses each text and names it by its position, s0.csv, s1.csv and so on; the expected messages
// of the merge refer to these names. A text that cannot be parsed throws from here, before any
// merge.
std::vector<NamedSummary> Named(const std::vector<std::string>& texts) {
    std::vector<NamedSummary> shards;
    for (const std::string& text : texts) {
        shards.push_back({"s" + std::to_string(shards.size()) + ".csv", ParseSummary(text)});
    }
    return shards;
}

TEST(SweepSummary, TheShardLineAndTheTextReadBackAsWritten) {
    const std::string text = ShardText(1, 3, 7);
    // The fingerprint 0xabc is written as 16 hex digits, padded with zeros.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "# vandro-sim sweep shard 1/3 of 7 runs, sweep 0000000000000abc");
    const SummaryFile file = ParseSummary(text);
    ASSERT_TRUE(file.shard.has_value());
    EXPECT_EQ(file.shard->shard.index, 1u);
    EXPECT_EQ(file.shard->runs, 7u);
    EXPECT_EQ(file.rows.size(), 2u);  // runs 1 and 4
    // Parsing and writing must give back the text byte for byte, shard line included.
    EXPECT_EQ(SummaryText(file), text);
}

TEST(SweepSummary, ShardsMergeIntoTheRowsOfTheWholeSweepInRunOrder) {
    // The shards are given as 2, 0, 1, so rows that were simply appended would come out in the
    // wrong order.
    const SummaryFile merged =
        MergeShards(Named({ShardText(2, 3, 8), ShardText(0, 3, 8), ShardText(1, 3, 8)}));
    // The merged result is a whole sweep, so it carries no shard line, and its text starts with
    // the header.
    EXPECT_FALSE(merged.shard.has_value());
    std::string expected = std::string(kHeader) + "\n";
    for (int run = 0; run < 8; ++run) {
        expected += std::to_string(run) + "," + std::to_string(run % 2) + ",1,1," +
                    std::to_string(run) + ".5\n";
    }
    EXPECT_EQ(SummaryText(merged), expected);
    // More shards than runs: the empty shards still count.
    EXPECT_EQ(MergeShards(Named({ShardText(0, 3, 1), ShardText(1, 3, 1), ShardText(2, 3, 1)}))
                  .rows.size(),
              1u);
}

TEST(SweepSummary, MergeRefusesShardsThatDoNotMakeOneWholeSweep) {
    std::string cut = ShardText(1, 2, 6);
    // Shard 1/2 of 6 runs holds runs 1, 3 and 5. The last "5," in the text is the start of the row
    // of run 5, since that row ends in 5.5 and a line end; erasing from there leaves two complete
    // rows.
    cut.erase(cut.rfind("5,"));  // the last row lost
    std::string swapped = ShardText(1, 2, 6);
    // Renumbers the first row from 1 to 0. The row count stays right, so only a check of each run
    // number can notice that run 0 belongs to shard 0/2.
    swapped.replace(swapped.find("\n1,"), 3, "\n0,");
    struct Case {
        std::vector<std::string> shards;
        const char* message;
    };
    // Two shards belong to one sweep only if fingerprint, number of runs and header all agree, and
    // three of the rows change one of these at a time. The last row cuts off the shard line, which
    // leaves a readable summary that still is no shard.
    const Case cases[] = {
        {{ShardText(0, 3, 6), ShardText(2, 3, 6)}, "shard 1/3 is missing (given: 2 of 3)"},
        {{ShardText(0, 2, 6), ShardText(0, 2, 6)},
         "s1.csv: shard 0 is given twice, also as s0.csv"},
        {{ShardText(0, 2, 6), ShardText(1, 2, 6, 0xdef)},
         "s1.csv: a shard of another sweep than s0.csv"},
        {{ShardText(0, 2, 6), ShardText(1, 2, 8)}, "s1.csv: a shard of another sweep than s0.csv"},
        {{ShardText(0, 2, 6),
          ShardText(1, 2, 6, 0xabc, "run,persons[0].DestX,seed,seekers,follow_gap")},
         "s1.csv: a shard of another sweep than s0.csv"},
        {{ShardText(0, 2, 6), cut}, "s1.csv: holds 2 runs, shard 1/2 of 6 runs has 3"},
        {{ShardText(0, 2, 6), swapped}, "s1.csv: run 0 is not one of shard 1/2"},
        {{ShardText(0, 1, 2).substr(ShardText(0, 1, 2).find('\n') + 1)},
         "s0.csv: not a shard: its first line is not \"# vandro-sim sweep shard K/N ...\", as "
         "vandro-sim sweep --shard writes it"},
    };
    for (const Case& c : cases) {
        try {
            MergeShards(Named(c.shards));
            ADD_FAILURE() << c.message << ": merged";
        } catch (const SummaryError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(SweepSummary, FilesThatAreNotSummariesAreRefused) {
    // A missing line end is refused because a file cut off in its last row could otherwise pass as
    // complete. Shard 1/1 is refused because the index must lie below the count, and a first line
    // starting with # has to be a shard line.
    const char* const bad[] = {
        "run,seed\n0,1",                                                 // cut off: no line end
        "x,y\n",                                                         // no header
        "# vandro-sim sweep shard 1/1 of 2 runs, sweep 00\nrun,seed\n",  // no such shard
        "# a comment\nrun,seed\n",
    };
    for (const char* text : bad) EXPECT_THROW(ParseSummary(text), SummaryError) << text;
}

TEST(SweepSummary, EveryRowMustFitTheHeaderFieldByField) {
    // Mixes the kinds of column that are checked differently: a real field, a whole-number field,
    // the seed, a count and a real measure.
    const std::string header =
        "run,persons[0].DestX,persons[1..3].SeekMode,seed,seekers,follow_gap\n";
    struct Case {
        std::string text;
        const char* message;  ///< none: the text is read
    };
    const Case cases[] = {
        {header + "0,1.5,2,7,1,3.25\n1,-2,0,8,,\n2,1e+20,-32768,9,0,nan\n", nullptr},
        {header + "0,1.5,2,7,1,3.25\n1,garbage\n", "line 3: 2 fields where the header has 6"},
        {header + "0,1.5,2,7,1,3.25,9\n", "line 2: 7 fields where the header has 6"},
        {header + "first,1.5,2,7,1,3.25\n", "line 2: run \"first\" is not a whole number from 0"},
        {header + "0,1.5,2,-7,1,3.25\n", "line 2: seed \"-7\" is not a whole number from 0"},
        {header + "0,x,2,7,1,3.25\n", "line 2: persons[0].DestX \"x\" is not a number"},
        {header + "0,nan,2,7,1,3.25\n", "line 2: persons[0].DestX \"nan\" is not a number"},
        {header + "0,1.5,2.5,7,1,3.25\n",
         "line 2: persons[1..3].SeekMode \"2.5\" is not a whole number from -32768 to 32767"},
        {header + "0,1.5,40000,7,1,3.25\n",
         "line 2: persons[1..3].SeekMode \"40000\" is not a whole number from -32768 to 32767"},
        {header + "0,1.5,2,7,-1,3.25\n", "line 2: seekers \"-1\" is not a count"},
        {header + "0,1.5,2,7,1,fast\n", "line 2: follow_gap \"fast\" is not a number"},
        {"run,persons[0].Speed,seed\n",
         "not a sweep summary: the header's column \"persons[0].Speed\" is not a varied field"},
        {"run,seed,speed\n", "not a sweep summary: the header's column \"speed\" is not a measure"},
        {"run,persons[0].DestX\n", "not a sweep summary: the header has no column \"seed\""},
    };
    for (const Case& c : cases) {
        try {
            const SummaryFile file = ParseSummary(c.text);
            // A text that should have been refused but was read fails here, since its message is
            // not null.
            EXPECT_EQ(c.message, nullptr) << c.text;
            // Accepted rows come back exactly as given, with forms such as 1e+20 and empty fields
            // kept.
            EXPECT_EQ(SummaryText(file), c.text);
        } catch (const SummaryError& e) {
            // The opposite case: a text that should have been read was refused. Being fatal, this
            // shows the text and the error instead of comparing with a null message.
            ASSERT_NE(c.message, nullptr) << c.text << ": " << e.what();
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A raw escape byte copied into the message could make a terminal act on it, so the byte has to
// appear as the visible text \x1B.
TEST(SweepSummary, TextOfTheFileInAMessageIsEscaped) {
    try {
        ParseSummary("# \x1b[2J\nrun,seed\n");
        ADD_FAILURE() << "taken";
    } catch (const SummaryError& e) {
        EXPECT_STREQ(e.what(), "line 1 is not the line of a shard: \"# \\x1B[2J\"");
    }
}

TEST(SweepSummary, ANaNMeasureIsWrittenNanWhateverItsSign) {
    // Nothing is varied, so the row starts with run 0 and seed 7, followed directly by the
    // measures.
    const SweepPlan plan({}, {7});
    RunMetrics m;
    m[Metric::Seekers] = 1;
    m[Metric::Arrived] = 0;
    // A NaN with its sign bit set, which some C libraries print as "-nan". The row must hold the
    // same text for it as for the plain NaN below. The measures not set here come out as empty
    // fields.
    m[Metric::ClosestApproach] = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
    m[Metric::OverlapFrames] = 0;
    m[Metric::MeanSpeed] = std::numeric_limits<double>::quiet_NaN();
    m[Metric::MeanFinalDistance] = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(SummaryRow(plan, 0, m), "0,7,1,0,,nan,0,nan,,-inf");
}

// Two values of DestX with three seeds each, small enough to work out every mean by hand.
SummaryFile PlotSummary() {
    // DestX 20 listed before 10; run 1 has no mean_speed.
    return ParseSummary(
        "run,persons[0].DestX,seed,seekers,mean_speed\n"
        "0,20,1,1,4\n1,20,2,1,\n2,20,3,1,2\n3,10,1,1,1.5\n4,10,2,1,0.5\n5,10,3,1,1\n");
}

TEST(SweepPlot, TheMeanAndSpreadOverTheSeedsOfEachValue) {
    const MetricPlot plot = PlotOfSummary(PlotSummary(), "mean_speed");
    EXPECT_EQ(plot.field, "persons[0].DestX");
    EXPECT_EQ(plot.metric, "mean_speed");
    EXPECT_EQ(plot.seeds, 3u);
    ASSERT_EQ(plot.points.size(), 2u);
    EXPECT_EQ(plot.points[0].x, 10.0);
    // (1.5 + 0.5 + 1) / 3 = 1, and low and high are the smallest and largest of the three. The
    // points are sorted by value, so 10 comes first although the file lists 20 first.
    EXPECT_EQ(plot.points[0].mean, 1.0);
    EXPECT_EQ(plot.points[0].low, 0.5);
    EXPECT_EQ(plot.points[0].high, 1.5);
    EXPECT_EQ(plot.points[1].x, 20.0);
    EXPECT_EQ(plot.points[1].mean, 3.0);  // over the two runs that have a value
    EXPECT_EQ(plot.points[1].low, 2.0);
    EXPECT_EQ(plot.points[1].high, 4.0);

    // The empty measure of run 1 is simply absent and does not count as left out; only nan and
    // infinite values do, as the next block shows.
    EXPECT_EQ(plot.leftOut, 0u);

    // Runs whose measure has no place on the axis are left out, and counted for the note.
    SummaryFile odd = PlotSummary();
    // Added behind the parser as a run number with its row text; the text has to follow the column
    // order of the header above.
    odd.rows.push_back({6, "6,10,4,1,nan"});
    odd.rows.push_back({7, "7,20,4,1,-inf"});
    const MetricPlot oddPlot = PlotOfSummary(odd, "mean_speed");
    EXPECT_EQ(oddPlot.leftOut, 2u);
    ASSERT_EQ(oddPlot.points.size(), 2u);
    EXPECT_EQ(oddPlot.points[0].mean, 1.0);
    EXPECT_EQ(oddPlot.points[1].low, 2.0);
    // Seed 4 counts although both of its runs were left out.
    EXPECT_EQ(oddPlot.seeds, 4u);

    // A wrong measure name is an error of the argument, while a summary that varies two fields is
    // an error of the file: one horizontal axis cannot show both.
    EXPECT_THROW(PlotOfSummary(PlotSummary(), "speed"), SweepArgumentError);
    const SummaryFile twoFields =
        ParseSummary("run,persons[0].DestX,persons[0].DestY,seed,mean_speed\n0,1,2,1,3\n");
    EXPECT_THROW(PlotOfSummary(twoFields, "mean_speed"), SummaryError);
}

TEST(SweepPlot, ThePictureShowsTheMeanLineOnWhite) {
    const QImage image = DrawMetricPlot(PlotOfSummary(PlotSummary(), "mean_speed"), {640, 400});
    ASSERT_EQ(image.size(), QSize(640, 400));
    // A pixel near the lower left corner, in the margin outside the plot, shows the background.
    EXPECT_EQ(image.pixelColor(2, 397), QColor(Qt::white));
    // Counts exact matches with the colour of the mean line; pixels blended with the background
    // are not counted, so the threshold stays well below the width of 640.
    int meanPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            meanPixels += image.pixelColor(x, y) == QColor(0, 90, 170) ? 1 : 0;
        }
    }
    EXPECT_GT(meanPixels, 200);  // the line across the plot and its two points
    const std::string png = PngBytes(image);
    // A PNG file starts with one non-text byte followed by these three letters, hence the offset
    // of 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace vandro
