/*
 * Checks that scene text and scene tables turn into each other without loss, and that text which
 * cannot be a scene is refused with an exact message. The tests that accept input build a
 * SceneContent from text, or a table in code, then compare records, options and layout with values
 * written out by hand or with the result of dumping and building again. Records are compared as
 * bytes or bits where NaN, signed zero or rounding matters, since comparing floats by value would
 * hide those differences. The refusing tests expect a SceneJsonError and check its text, so the
 * wording and the path to the bad value are part of what is held fixed. The tests share helpers
 * but no state, so they can run in any order.
 */
#include "json/scene_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "model/parameter_file.h"
#include "model/person_groups.h"
#include "model/record_fields.h"
#include "tests/support/step_comparison.h"
#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::Bits;

// The single-precision NaN with a clear sign, all eight exponent bits set and only the top
// mantissa bit set. Both the random tables and the reading of "NaN" are held to these exact bits.
constexpr std::uint32_t kQuietNaN = 0x7FC00000u;

// Gives the table's file bytes, so that two tables can be compared bit for bit: a NaN then equals
// itself, and -0 differs from 0. It is used only on tables of 256 persons, which is what the fixed
// size of kTableBytes holds.
std::vector<unsigned char> Encoded(const PersonTable& table) {
    std::vector<unsigned char> bytes(kTableBytes);
    // A span of fixed extent must be given exactly that many elements, so the vector is sized to
    // kTableBytes before the span is made over it.
    EncodeTable(table, std::span<unsigned char, kTableBytes>(bytes.data(), kTableBytes));
    return bytes;
}

// A table of random bytes whose NaNs are all the canonical quiet NaN, the one NaN that JSON's
// "NaN" stands for.
PersonTable RandomTableWithCanonicalNaNs(unsigned seed) {
    // The standard fixes the output sequence of mt19937, so a seed that fails on one platform
    // gives the same table on another.
    std::mt19937 engine(seed);
    std::vector<unsigned char> bytes(kTableBytes);
    // Each draw has 32 bits and the cast keeps the low eight. Random bytes reach values that
    // hand-written records seldom hold: subnormal floats, infinities, and integers outside the
    // named values of the enum fields.
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(engine());
    PersonTable table{};
    DecodeTable(std::span<const unsigned char, kTableBytes>(bytes.data(), kTableBytes), table);
    for (int i = 0; i < kFilePersonCount; ++i) {
        for (const RecordField& f : RecordFields()) {
            // About one random float in 256 is a NaN, because its eight exponent bits must all be
            // ones. Such a NaN may carry any payload: 0x7F800001 would be written as "NaN" and
            // read back as 0x7FC00000, and the byte comparison would fail though the conversion
            // did its work. Infinities are left as they are, since each sign has a string of its
            // own.
            if (f.kind == FieldKind::Real && std::isnan(GetReal(table[i], f))) {
                // The pattern is set as bits and not as a float value, so that the record holds
                // exactly this NaN.
                SetRealBits(table[i], f, kQuietNaN);
            }
        }
    }
    return table;
}

// The central promise of the format: a record survives the trip whatever its bytes, apart from the
// payload of a NaN. Options and layout are left at their defaults here, and later tests cover
// them.
TEST(SceneJson, DumpThenBuildGivesBackTheSameBytes) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const PersonTable table = RandomTableWithCanonicalNaNs(seed);
        const PersonTable back = SceneFromJsonText(SceneToJsonText(table, {}, {})).table;
        // Comparing the encoded bytes covers the integer and reserved fields along with the reals,
        // and the seed in the message is enough to build the failing table again.
        EXPECT_EQ(Encoded(back), Encoded(table)) << "seed " << seed;
    }
}

TEST(SceneJson, WritesRealsAsShortSingleFloatsAndNonFiniteAsStrings) {
    PersonRecord p{};
    p.InitX = 0.1f;  // as a double 0.10000000149011612
    // Equal to 0 by value, so only the written sign shows whether it was kept.
    p.InitY = -0.0f;
    // The smallest positive float, about 1.4e-45. One digit is enough to name it, since its
    // neighbours are 0 and about 2.8e-45, so the text expected is 1e-45.
    p.InitDir = std::numeric_limits<float>::denorm_min();
    p.DestX = std::numeric_limits<float>::quiet_NaN();
    p.DestY = std::numeric_limits<float>::infinity();
    p.PosX = -std::numeric_limits<float>::infinity();
    p.PosY = 16777216.0f;
    p.Heading = std::numeric_limits<float>::max();
    p.Activity = Activity::Unused;
    // The two reserved bytes are written as one integer, low byte first: 0x34 and 0x12 make
    // 0x1234, which is 4660.
    p.Reserved[0] = 0x34;
    p.Reserved[1] = 0x12;
    PersonTable table(8);
    table[7] = p;
    const std::string text = PersonToJson(table, 7).dump();
    // The comma or brace after each value is part of the match. Without it "InitX":0.1 would also
    // be found in "InitX":0.10000000149011612, the text of the same float widened to a double. The
    // first entry also pins index and InitX as the first two keys, and the brace after Heading
    // pins it as the last. The strings have no blanks because dump() without an argument writes
    // compact text.
    for (const char* expected :
         {"{\"index\":7,\"InitX\":0.1,", "\"InitY\":-0.0,", "\"InitDir\":1e-45,",
          "\"DestX\":\"NaN\",", "\"DestY\":\"Infinity\",", "\"PosX\":\"-Infinity\",",
          "\"PosY\":1.6777216e+07,", "\"Heading\":3.4028235e+38}", "\"Activity\":-1,",
          "\"Reserved\":4660,"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
}

TEST(SceneJson, ListsEveryRecordOnALineOfItsOwn) {
    const std::string text = SceneToJsonText(testing::UnusedTable(), {}, {});
    // For 256 records this is 259 line ends: one for each record and three for the lines around
    // the list. A record broken over two lines, or two records on one line, changes the sum.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kFilePersonCount + 3);
    // rfind with a start position of 0 can match only at the beginning, so this asks whether the
    // text starts with the count.
    EXPECT_EQ(text.rfind("{\"count\": 256,\n", 0), 0u);
    EXPECT_NE(text.find("{\"index\":255,"), std::string::npos);
}

TEST(SceneJson, ClearsUnlistedRecordsAndZeroesMissingFields) {
    // Person 3 is listed before person 0, so the table must be filled by index and not by the
    // order of the list. Records 1, 2 and 4 to 255 are not mentioned at all.
    const PersonTable built = SceneFromJsonText(R"({"persons": [
        {"index": 3, "InitX": 12.5, "SeekMode": 2, "SeekPerNum": -1, "Activity": 1,
         "Reserved": 513, "Heading": "-Infinity"},
        {"index": 0}]})")
                                  .table;
    PersonTable expected = testing::UnusedTable();
    expected[0] = PersonRecord{};  // listed without fields: all zero, so Inactive
    PersonRecord& p = expected[3];
    // A listed person starts from a record of zeros, not from the cleared record an unlisted one
    // gets. The reset comes first, so that nothing of the unused record remains in the fields the
    // text leaves out.
    p = PersonRecord{};
    p.InitX = 12.5f;
    p.SeekMode = SeekMode::SeekPerson;
    p.SeekPerNum = -1;
    p.Activity = Activity::Active;
    // 513 is 0x0201, so the low byte 1 goes into the first reserved byte and the high byte 2 into
    // the second.
    p.Reserved[0] = 1;
    p.Reserved[1] = 2;
    p.Heading = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(Encoded(built), Encoded(expected));
}

// The values are picked so that a wrong conversion shows in the bits. 16777217 is 2^24 + 1,
// halfway between the floats 16777216 and 16777218, and the tie goes to the even one, 16777216.
// 1e-45 is nearer to the smallest subnormal, about 1.4e-45, than to 0, so its bits are 1.
TEST(SceneJson, ReadsNumbersStraightIntoSingleFloats) {
    // 0.1 and 16777217 are not floats; both must round once, to the nearest float.
    const PersonTable table =
        SceneFromJsonText(
            R"({"persons": [{"index": 0, "InitX": 0.1, "InitY": 16777217, "InitDir": -0.0,
            "DestX": 1e-45, "DestY": "NaN"}]})")
            .table;
    EXPECT_EQ(Bits(table[0].InitX), Bits(0.1f));
    EXPECT_EQ(table[0].InitY, 16777216.0f);
    // Only the sign bit is set in -0. A comparison by value would accept +0 here.
    EXPECT_EQ(Bits(table[0].InitDir), 0x80000000u);
    EXPECT_EQ(Bits(table[0].DestX), 1u);
    EXPECT_EQ(Bits(table[0].DestY), kQuietNaN);
}

// One refused text and the whole message it must give. Both tables of refusals use it, and the
// message is compared in full, so a change of wording in the reader has to be made here as well.
struct BadScene {
    const char* json;
    const char* message;
};

// Several rows hold more than one flaw, so they also fix which check speaks first. The group with
// "first": 0 and "count": 0 has neither template nor place, yet the message names the count. The
// template with an index has no place beside it, yet the index is named. Moving a check in the
// reader can therefore change these messages although each text is still refused.
TEST(SceneJson, RefusesBadScenesNamingThePlaceAndTheReason) {
    // Limits are tried just past their ends: 16777215 is 2^24 - 1, the last index, and 16777216
    // the largest count. A group's last person is first + count - 1, so 1900 and 200 end at 2099.
    // The SeekMode of 18446744073709551615 is 2^64 - 1, which would become -1 and pass the range
    // test if it were first turned into a signed 64-bit integer. Where two entries make one
    // person, the later start is blamed: person 7 lies in a group from 5 on, so the listing is
    // named, but at the equal start 5 the group is.
    const BadScene cases[] = {
        {R"([])", "expected an object with a \"persons\" array"},
        {R"({"persons": {}})", "persons: expected an array"},
        {R"({"people": []})", "people: unknown key"},
        {R"({"persons": [1]})", "persons[0]: expected an object"},
        {R"({"persons": [{"InitX": 1}]})", "persons[0].index: missing"},
        {R"({"count": 256, "persons": [{"index": 256}]})",
         "persons[0].index: 256 is not below the count 256"},
        {R"({"persons": [{"index": -1}]})",
         "persons[0].index: expected an integer from 0 to 16777215"},
        {R"({"persons": [{"index": 1.5}]})",
         "persons[0].index: expected an integer from 0 to 16777215"},
        {R"({"persons": [{"index": 16777216}]})",
         "persons[0].index: expected an integer from 0 to 16777215"},
        {R"({"count": 0, "persons": []})", "count: expected an integer from 1 to 16777216"},
        {R"({"count": 16777217, "persons": []})", "count: expected an integer from 1 to 16777216"},
        {R"({"count": 300, "persons": [{"index": 0, "SeekPerNum": 40000}]})",
         "persons[0].SeekPerNum: expected an integer from -32768 to 32767"},
        {R"({"options": [], "persons": []})", "options: expected an object"},
        {R"({"options": {"avoid_ranges": 5}, "persons": []})", "options.avoid_ranges: unknown key"},
        {R"({"options": {"avoid_range": -1}, "persons": []})",
         "options.avoid_range: expected a finite number of at least 0"},
        {R"({"options": {"avoid_range": "NaN"}, "persons": []})",
         "options.avoid_range: expected a finite number of at least 0"},
        {R"({"options": {"avoid_norm": 0}, "persons": []})",
         "options.avoid_norm: expected a finite number above 0"},
        {R"({"options": {"avoid_norm": "Infinity"}, "persons": []})",
         "options.avoid_norm: expected a finite number above 0"},
        {R"({"options": {"update": "parallel"}, "persons": []})",
         "options.update: \"parallel\" is not \"sequential\" or \"simultaneous\""},
        {R"({"options": {"update": 1}, "persons": []})",
         "options.update: expected \"sequential\" or \"simultaneous\""},
        {R"({"options": {"metres_per_unit": 0}, "persons": []})",
         "options.metres_per_unit: expected a finite number above 0"},
        {R"({"options": {"seconds_per_frame": "NaN"}, "persons": []})",
         "options.seconds_per_frame: expected a finite number above 0"},
        {R"({"measurement_areas": [[[0, 0], [1, 1]]], "persons": []})",
         "measurement_areas[0]: fewer than three corners (2)"},
        {R"({"measurement_areas": [[[0, 0], [1, 0], [2, 0]]], "persons": []})",
         "measurement_areas[0]: encloses no area"},
        {R"({"measurement_areas": [[[0, 0], [1], [2, 0]]], "persons": []})",
         "measurement_areas[0][1]: expected [x, y]"},
        {R"({"measurement_areas": {}, "persons": []})", "measurement_areas: expected an array"},
        {R"({"measurement_lines": [{"from": [0, 0]}], "persons": []})",
         "measurement_lines[0]: expected {\"from\": [x, y], \"to\": [x, y]}"},
        {R"({"measurement_lines": [{"from": [0, 0], "to": [0, 0]}], "persons": []})",
         "measurement_lines[0]: has zero length"},
        {R"({"measurement_lines": [{"from": [0, 0], "to": [1, 0], "via": 2}], "persons": []})",
         "measurement_lines[0].via: unknown key"},
        {R"({"persons": [{"index": 2}, {"index": 2}]})",
         "persons[1].index: person 2 is listed twice (first at persons[0])"},
        {R"({"persons": [{"index": 0}, {"index": 1}, {"index": 2}, {"index": 3, "InitX": "x"}]})",
         "persons[3].InitX: expected a number"},
        {R"({"persons": [{"index": 0, "InitX": null}]})", "persons[0].InitX: expected a number"},
        {R"({"persons": [{"index": 0, "SeekMode": 32768}]})",
         "persons[0].SeekMode: expected an integer from -32768 to 32767"},
        {R"({"persons": [{"index": 0, "Activity": 1.0}]})",
         "persons[0].Activity: expected an integer from -32768 to 32767"},
        {R"({"persons": [{"index": 0, "Reserved": 65536}]})",
         "persons[0].Reserved: expected an integer from 0 to 65535"},
        {R"({"persons": [{"index": 0, "SeekMode": 18446744073709551615}]})",
         "persons[0].SeekMode: expected an integer from -32768 to 32767"},
        {R"({"persons": [{"index": 0, "InitZ": 1}]})", "persons[0].InitZ: unknown field"},
        {R"({"persons": [{"index": 0, "Init X": 1}]})", "persons[0][\"Init X\"]: unknown field"},
        // A key from the file reaches the message with its control characters escaped.
        {R"({"pe\u001b[2Jople": []})", "[\"pe\\x1B[2Jople\"]: unknown key"},
        {R"({"persons": [], "persons": []})", "duplicate key \"persons\" at the top level"},
        {R"({"persons": [{"index": 0}, {"index": 1, "InitX": 1, "InitX": 2}]})",
         "duplicate key \"InitX\" at persons[1]"},
        {R"({"description": {"a": [0, [], {"b": 1, "b": 2}]}, "persons": []})",
         "duplicate key \"b\" at description.a[2]"},
        // Groups.
        {R"({"groups": {}})", "groups: expected an array"},
        {R"({"groups": [1]})", "groups[0]: expected an object"},
        {R"({"groups": [{"count": 5, "template": {}, "place": {}}]})", "groups[0].first: missing"},
        {R"({"groups": [{"first": 0, "count": 0}]})",
         "groups[0].count: expected an integer from 1 to 16777216"},
        {R"({"groups": [{"first": -1, "count": 5}]})",
         "groups[0].first: expected an integer from 0 to 16777215"},
        {R"({"groups": [{"first": 16777000, "count": 1000}]})",
         "groups[0]: persons 16777000 to 16777999 are more than the 16777216 a scene may hold"},
        {R"({"count": 2000, "groups": [{"first": 1900, "count": 200}]})",
         "groups[0]: persons 1900 to 2099 run past the count 2000"},
        {R"({"groups": [{"first": 0, "count": 5, "place": {"grid": {}}}]})",
         "groups[0].template: missing"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {"index": 3}}]})",
         "groups[0].template.index: a group's persons are counted from first"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {"InitX": 3}}]})",
         "groups[0].template.InitX: set by the group's place"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {"DestY": 3},
             "destination_offset": [800, 0]}]})",
         "groups[0].template.DestY: set by the group's destination_offset"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {"InitDir": 3},
             "heading_to": "destination"}]})",
         "groups[0].template.InitDir: set by the group's heading_to"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {"Walk": 1}}]})",
         "groups[0].template.Walk: unknown field"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {}}]})", "groups[0].place: missing"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {}, "place": {}}]})",
         "groups[0].place: expected one of \"grid\", \"rectangle\" and \"circle\""},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"rectangle": [0, 0, 1, 1], "circle": [0, 0, 1], "seed": 1}}]})",
         "groups[0].place: expected one of \"grid\", \"rectangle\" and \"circle\""},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"grid": {"x0": 0, "y0": 0, "dx": 1, "dy": 1}}}]})",
         "groups[0].place.grid.columns: missing"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"grid": {"x0": 0, "y0": 0, "dx": "Infinity", "dy": 1, "columns": 2}}}]})",
         "groups[0].place.grid.dx: expected a finite number"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"grid": {"x0": 0, "y0": 0, "dx": 1, "dy": 1, "columns": 2}, "seed": 1}}]})",
         "groups[0].place.seed: a grid draws nothing"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"rectangle": [0, 0, 1]}}]})",
         "groups[0].place.rectangle: expected [x0, y0, x1, y1]"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"rectangle": [0, 0, 1, 1]}}]})",
         "groups[0].place.seed: missing"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"circle": [0, 0, 10], "seed": -1}}]})",
         "groups[0].place.seed: expected an integer from 0 to 18446744073709551615"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"circle": [0, 0, -10], "seed": 1}}]})",
         "groups[0].place.circle[2]: the radius is below 0"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"circle": [0, 0, 10], "seed": 1}, "heading_to": "north"}]})",
         "groups[0].heading_to: expected [x, y] or \"destination\""},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"circle": [0, 0, 10], "seed": 1}, "destination": [0, "NaN"]}]})",
         "groups[0].destination[1]: expected a finite number"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"circle": [0, 0, 10], "seed": 1}, "destination": [0, 0],
             "destination_offset": [1, 1]}]})",
         "groups[0].destination_offset: the group gives a destination already"},
        {R"({"groups": [{"first": 0, "count": 5, "template": {},
             "place": {"circle": [0, 0, 10], "seed": 1}, "speed": 2}]})",
         "groups[0].speed: unknown key"},
        // A person is made once: by one listing or by one group.
        {R"({"persons": [{"index": 7}], "groups": [{"first": 5, "count": 5, "template": {},
             "place": {"circle": [0, 0, 10], "seed": 1}}]})",
         "persons[0].index: person 7 is made by groups[0] too"},
        {R"({"persons": [{"index": 5}], "groups": [{"first": 5, "count": 5, "template": {},
             "place": {"circle": [0, 0, 10], "seed": 1}}]})",
         "groups[0]: person 5 is made by persons[0] too"},
        {R"({"groups": [{"first": 0, "count": 10, "template": {},
             "place": {"circle": [0, 0, 10], "seed": 1}},
            {"first": 9, "count": 10, "template": {}, "place": {"circle": [0, 0, 10], "seed": 2}}]})",
         "groups[1]: person 9 is made by groups[0] too"},
    };
    for (const BadScene& c : cases) {
        try {
            SceneFromJsonText(c.json);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on, so one run shows each row that is wrongly accepted. An exception of
            // another type is not caught here and ends the test as failed.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const SceneJsonError& e) {
            // EXPECT_STREQ compares the characters. EXPECT_EQ on two C strings would compare their
            // addresses.
            EXPECT_STREQ(e.what(), c.message) << c.json;
        }
    }
}

// Each group's persons as the model's PlaceGroup makes them, the listed persons as before, and
// the count one more than the last person made.
TEST(SceneJson, GroupsMakeTheirPersonsFromATemplate) {
    // The keys of a group come in an unusual order, template before first and count, because the
    // reader may not depend on it. The text gives no count: the second group ends at 300 + 40 - 1
    // = 339, which makes 340 persons. The second group may set InitDir in its template only
    // because it has no heading_to.
    const SceneContent scene = SceneFromJsonText(R"({"persons": [{"index": 0, "Activity": 0}],
        "groups": [
         {"template": {"AvoidProxR": 100, "AvoidProxG": 60, "DestProxR": 250, "DestProxG": 15,
                       "DestDirG": 100, "SeekMode": 1, "Activity": 1},
          "first": 1, "count": 30,
          "place": {"grid": {"x0": -450, "y0": -200, "dx": 12, "dy": 15, "columns": 4}},
          "destination_offset": [900, 0], "heading_to": "destination"},
         {"template": {"InitDir": 1.5, "SeekMode": 2, "SeekPerNum": 1, "Activity": 1},
          "first": 300, "count": 40,
          "place": {"circle": [100, 50, 60], "seed": 12}, "destination": [0, 0]}]})");
    PersonTable expected(340);
    // Persons 31 to 299 lie between the two groups and are made by neither, so they are expected
    // as cleared records. Everyone is cleared first, and the persons that are made are written
    // over that.
    for (int i = 0; i < expected.Count(); ++i) ClearRecord(expected, i);
    expected[0] = PersonRecord{};
    PersonGroup grid;
    grid.person.AvoidProx.R = 100, grid.person.AvoidProx.G = 60;
    grid.person.DestProx.R = 250, grid.person.DestProx.G = 15, grid.person.DestDir.G = 100;
    grid.person.SeekMode = SeekMode::SeekDestination, grid.person.Activity = Activity::Active;
    grid.first = 1, grid.count = 30;
    grid.place = GridPlace{-450, -200, 12, 15, 4};
    grid.destination = {GroupDestination::Rule::FromStart, {900, 0}};
    grid.heading.rule = GroupHeading::Rule::ToDestination;
    PlaceGroup(expected, grid);
    PersonGroup circle;
    circle.person.InitDir = 1.5f;
    circle.person.SeekMode = SeekMode::SeekPerson, circle.person.Activity = Activity::Active;
    // PlaceGroup takes the person to seek from the group and not from the template record, so the
    // template's SeekPerNum of 1 becomes seekTarget here.
    circle.seekTarget = 1;
    circle.first = 300, circle.count = 40;
    // The last value is the seed. The places in the circle are drawn, so both sides agree only if
    // the reader hands on the same seed along with the same centre and radius.
    circle.place = CirclePlace{100, 50, 60, 12};
    circle.destination = {GroupDestination::Rule::AtPoint, {0, 0}};
    PlaceGroup(expected, circle);
    EXPECT_EQ(testing::FirstDifference(scene.table, expected), "");

    // The walkers of the grid go straight across, each in its own lane.
    EXPECT_EQ(scene.table[6].InitX, -438.0f);
    // Person 6 is number 5 of a group that starts at person 1, counted from 0. With 4 columns that
    // is column 1 of row 1: x is -450 + 12 = -438 and y is -200 + 15 = -185. The offset of 900
    // then puts the destination at x = 462 on the same y, so the heading towards it is 0.
    EXPECT_EQ(scene.table[6].InitY, -185.0f);
    EXPECT_EQ(scene.table[6].DestX, 462.0f);
    EXPECT_EQ(scene.table[6].InitDir, 0.0f);
    // A dump lists every person: it builds into the same table.
    const SceneContent back = SceneFromJsonText(SceneToJsonText(scene.table, scene.options, {}));
    // The dump holds no groups any more, only the persons they made, so building it again needs no
    // drawing of places and no seed.
    EXPECT_EQ(testing::FirstDifference(back.table, scene.table), "");
}

TEST(SceneJson, TwentyThousandPersonsAreAFewLines) {
    const std::string text = R"({"count": 20000, "options": {"avoid_range": 50, "avoid_norm": 100},
        "groups": [{"template": {"AvoidProxR": 100, "AvoidProxG": 60, "DestProxR": 250,
                                 "DestProxG": 15, "DestDirG": 100, "SeekMode": 1, "Activity": 1},
                    "first": 0, "count": 20000,
                    "place": {"rectangle": [-2000, -2000, 2000, 2000], "seed": 3},
                    "destination": [0, 0], "heading_to": [0, 0]}]})";
    // The bound is on the text as written above: its length does not grow with the number of
    // persons, as a listing would.
    EXPECT_LT(text.size(), 500u);
    const SceneContent scene = SceneFromJsonText(text);
    // ASSERT and not EXPECT, since the checks after it mean little for a table of the wrong size.
    // In the loop below it also stops at the first person outside, instead of reporting up to
    // 20000 of them.
    ASSERT_EQ(scene.table.Count(), 20000);
    EXPECT_EQ(CountUsed(scene.table), 20000);
    for (const PersonRecord& p : scene.table) {
        // The corners themselves are allowed, since a drawn place may be rounded to the float at
        // the edge.
        ASSERT_TRUE(std::abs(p.InitX) <= 2000.0f && std::abs(p.InitY) <= 2000.0f);
    }
    // Without a count the scene ends with the last person a group makes.
    EXPECT_EQ(SceneFromJsonText(R"({"groups": [{"template": {}, "first": 300, "count": 5,
        "place": {"grid": {"x0": 0, "y0": 0, "dx": 1, "dy": 1, "columns": 5}}}]})")
                  .table.Count(),
              305);
}

TEST(SceneJson, ReportsTextThatIsNotJson) {
    using namespace std::string_literals;
    // Besides empty and broken text, this covers a complete scene with something after it, which a
    // parser that stops at the end of the first value would accept. The number 1e39 is well-formed
    // JSON, but the largest float is about 3.4e38, and it is refused with the same prefix.
    const std::string texts[] = {
        "",
        "{\"persons\": [",
        "{\"persons\": [{\"index\": 0, \"InitX\": 1e39}]}",  // beyond single precision
        "{\"persons\": []} trailing",
        "{\"persons\": []}{}",
        "{\"persons\": [\x1b[2J\xff",  // text from the file in nlohmann's message
    };
    for (const std::string& text : texts) {
        try {
            SceneFromJsonText(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const SceneJsonError& e) {
            const std::string message = e.what();
            // Only the prefix is compared, because what follows comes from the JSON library. The
            // two checks after it set the limits for that part: the library's own exception tag is
            // gone, and no raw escape character or 0xFF byte from the input is passed on, since a
            // terminal could act on the first and the second is never valid UTF-8.
            EXPECT_EQ(message.rfind("not valid JSON: ", 0), 0u) << message;
            EXPECT_EQ(message.find("[json.exception"), std::string::npos);
            EXPECT_EQ(message.find_first_of("\x1b\xff"), std::string::npos) << message;
        }
    }
}

TEST(SceneJson, RefusesANulByteInsteadOfEndingTheTextThere) {
    using namespace std::string_literals;
    const std::pair<std::string, const char*> cases[] = {
        {"{\"persons\": []}\0{\"persons\": [1]}"s,
         "not valid JSON: a NUL byte at line 1, column 16"},
        {"{\"persons\":\n  [\0]}"s, "not valid JSON: a NUL byte at line 2, column 4"},
    };
    for (const auto& [text, message] : cases) {
        try {
            SceneFromJsonText(text);
            ADD_FAILURE() << "accepted " << message;
        } catch (const SceneJsonError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(SceneJson, RefusesDeepNestingWhileParsing) {
    // Builds empty arrays one inside the other: two levels give [[]].
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    // The bound itself is still accepted, so the first level refused is number 65.
    EXPECT_NO_THROW(ParseSceneJson(nested(kMaxSceneJsonDepth)));
    try {
        // Deep enough to overflow the stack of a parser that recursed or destroyed recursively.
        ParseSceneJson(nested(300000));
        ADD_FAILURE() << "accepted deep nesting";
    } catch (const SceneJsonError& e) {
        std::string place;
        // The outermost array has an empty path and each level further in adds one [0]. The array
        // refused is the 65th, so its path holds 64 of them.
        for (int k = 0; k < kMaxSceneJsonDepth; ++k) place += "[0]";
        EXPECT_EQ(e.what(), "nested deeper than 64 levels at " + place);
    }
    // The depth counts objects as well as arrays, from the top of the text. The scene, the
    // persons' array and the person take three levels, so the 100 arrays under InitX pass the
    // bound partway in. Only the start of the path is compared, which shows that keys and indexes
    // are both named in it.
    try {
        ParseSceneJson(R"({"persons": [{"index": 0, "InitX": )" + nested(100) + "}]}");
        ADD_FAILURE() << "accepted deep nesting";
    } catch (const SceneJsonError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("nested deeper than 64 levels at persons[0].InitX[0]"), 0u)
            << e.what();
    }
}

// The floor of 256 holds only where the text gives no count: index 15 still makes 256 persons and
// index 299 makes 300, while a given count of 10 or 1 is taken as it is.
TEST(SceneJson, CountsPersonsFromCountOrFromTheLargestIndexAndAtLeast256) {
    const struct {
        const char* json;
        int count;
    } cases[] = {
        {R"({"persons": []})", 256},
        {R"({"persons": [{"index": 15}]})", 256},
        {R"({"persons": [{"index": 299}, {"index": 3}]})", 300},
        {R"({"count": 10, "persons": [{"index": 9}]})", 10},
        {R"({"count": 1, "persons": []})", 1},
    };
    for (const auto& c : cases) {
        const SceneContent scene = SceneFromJsonText(c.json);
        EXPECT_EQ(scene.table.Count(), c.count) << c.json;
        for (int i = 0; i < scene.table.Count(); ++i) {
            // These are the indexes listed in some row above. A listed person without fields is
            // all zero and so not Unused. The one condition serves all the rows, so a new row that
            // lists another index has to be added here too.
            if (i != 9 && i != 3 && i != 15 && i != 299) {
                EXPECT_EQ(scene.table[i].Activity, Activity::Unused) << c.json << " person " << i;
            }
        }
    }
}

// A record's SeekPerNum has 16 bits and ends at 32767, so the target 39999 cannot be stored in it.
// The table then keeps targets beside the records, and SeekTarget is the way to read them. Person
// 1 shows that in such a table a small target is still in the record as well.
TEST(SceneJson, CarriesOptionsAndTheWideSeekTargetsOfALargeScene) {
    const SceneContent scene = SceneFromJsonText(R"({"count": 40001,
        "options": {"avoid_range": 50, "avoid_norm": 100, "update": "simultaneous"},
        "persons": [{"index": 40000, "SeekMode": 2, "SeekPerNum": 39999, "Activity": 1},
                    {"index": 1, "SeekMode": 2, "SeekPerNum": 7, "Activity": 1}]})");
    EXPECT_EQ(scene.options.avoidRange, 50.0);
    EXPECT_EQ(scene.options.avoidNorm, 100.0);
    EXPECT_EQ(scene.options.update, UpdateOrder::Simultaneous);
    ASSERT_TRUE(scene.table.HasWideTargets());
    EXPECT_EQ(SeekTarget(scene.table, 40000), 39999);
    EXPECT_EQ(scene.table[40000].SeekPerNum, -1);  // the record cannot name person 39999
    EXPECT_EQ(SeekTarget(scene.table, 1), 7);
    EXPECT_EQ(scene.table[1].SeekPerNum, 7);

    // The record of person 40000 says -1, so a dump made from the records alone would lose its
    // target. The writer has to take it from the table.
    const SceneContent back =
        SceneFromJsonText(SceneToJsonText(scene.table, scene.options, scene.layout));
    EXPECT_EQ(back.options, scene.options);
    EXPECT_EQ(testing::FirstDifference(back.table, scene.table), "");
}

// The scale and the measurement geometry: read, kept as written (0.04 is the double 0.04, not
// the float nearest it) and written back as they were read.
TEST(SceneJson, CarriesTheScaleAndTheMeasurementGeometry) {
    const std::string text = R"({"options": {"metres_per_unit": 0.04, "seconds_per_frame": 0.1},
        "measurement_areas": [[[-150, -150], [150, -150], [150, 150.5], [-150, 150]]],
        "measurement_lines": [{"from": [0, -300], "to": [0, 300]}], "persons": []})";
    const SceneContent scene = SceneFromJsonText(text);
    EXPECT_EQ(scene.options.units, (SceneUnits{0.04, 0.1}));
    // Stops the test if the area is missing, since the next line indexes the vector without a
    // check. The line after that uses at(), which throws instead.
    ASSERT_EQ(scene.options.measurement.areas.size(), 1u);
    EXPECT_EQ(scene.options.measurement.areas[0].corners[2], (WorldPoint{150, 150.5}));
    EXPECT_EQ(scene.options.measurement.lines.at(0).to, (WorldPoint{0, 300}));
    // The layout passed is empty, yet the areas and lines must be in the text: they belong to the
    // options and not to the layout.
    const std::string written = SceneToJsonText(scene.table, scene.options, {});
    EXPECT_EQ(SceneFromJsonText(written).options, scene.options);
    // Without them the text has neither; the default scale is not written.
    EXPECT_EQ(SceneToJsonText(scene.table, {}, {}).find("measurement"), std::string::npos);
    // Measurement geometry has keys of its own at the top level of the text. Options that differ
    // from the defaults only in it must therefore not bring an "options" object with them.
    SceneOptions defaults;
    defaults.measurement = scene.options.measurement;
    EXPECT_EQ(SceneToJsonText(scene.table, defaults, {}).find("options"), std::string::npos);
}

TEST(SceneJson, CarriesTheLayoutAndItsOptionsBothWays) {
    // Each part of the layout appears with its optional keys both given and left out, such as a
    // wall with and without "closed", and a source with a rate beside one with frames. Waypoints
    // are given in the three places that take them: a source's template, a listed person and a
    // group's template.
    const SceneContent scene = SceneFromJsonText(R"({"count": 20,
        "options": {"obstacles": "fixed", "wrap": {"x": [-500, 500], "y": [-40, 40.5]}},
        "walls": [{"points": [[-500, 50], [500, 50]]},
                  {"points": [[0, 0], [10, 0], [10, 10]], "closed": true}],
        "exits": [{"points": [[400, -40], [450, -40], [450, 40]]}],
        "sources": [{"points": [[-450, -30], [-450, 30]], "rate": 1.5, "total": 9,
                     "end_frame": 600,
                     "template": {"DestX": 450, "SeekMode": 2, "SeekPerNum": 3,
                                  "waypoints": [[0, 0.1], {"exit": 0}]}},
                    {"points": [[-300, -30], [-250, -30], [-250, 30]], "frames": [9, 3, 3],
                     "template": {}}],
        "persons": [{"index": 7, "Activity": 1, "waypoints": [{"exit": 0}]}],
        "groups": [{"template": {"Activity": 1, "waypoints": [[5, 5]]}, "first": 10, "count": 3,
                    "place": {"grid": {"x0": 0, "y0": 0, "dx": 20, "dy": 20, "columns": 3}}}]})");
    const SceneLayout& layout = scene.layout;
    EXPECT_EQ(scene.options.obstacles, ObstaclePlacement::Fixed);
    EXPECT_EQ(scene.options.wrapX, (WrapSpan{-500.0f, 500.0f}));
    EXPECT_EQ(scene.options.wrapY, (WrapSpan{-40.0f, 40.5f}));
    // The sizes are asserted before the elements are read, because operator[] on a vector has no
    // bounds check.
    ASSERT_EQ(layout.walls.size(), 2u);
    EXPECT_FALSE(layout.walls[0].closed);
    EXPECT_TRUE(layout.walls[1].closed);
    EXPECT_EQ(layout.walls[1].points[2], (LayoutPoint{10.0f, 10.0f}));
    ASSERT_EQ(layout.exits.size(), 1u);
    ASSERT_EQ(layout.sources.size(), 2u);
    const Source& first = layout.sources[0];
    EXPECT_EQ(first.rate, 1.5);
    EXPECT_EQ(first.total, 9);
    EXPECT_EQ(first.endFrame, 600);
    EXPECT_EQ(first.person.DestX, 450.0f);
    EXPECT_EQ(first.person.SeekPerNum, 3);
    // A waypoint holds a point and the number of an exit. An exit of -1 marks a plain point, and a
    // waypoint at an exit leaves its point at zero.
    EXPECT_EQ(first.waypoints, (std::vector<Waypoint>{{{0.0f, 0.1f}, -1}, {{}, 0}}));
    // The text gives 9, 3, 3. The frames are sorted when read, and the repeated 3 is kept.
    EXPECT_EQ(layout.sources[1].frames, (std::vector<std::int64_t>{3, 3, 9}));  // in order
    EXPECT_EQ(WaypointsOf(layout, 7), (std::vector<Waypoint>{{{}, 0}}));
    EXPECT_EQ(WaypointsOf(layout, 12), (std::vector<Waypoint>{{{5, 5}, -1}}));  // a group's
    // The group makes persons 10, 11 and 12, so 13 is the first one past it and must have no
    // waypoints.
    EXPECT_TRUE(WaypointsOf(layout, 13).empty());

    const std::string text = SceneToJsonText(scene.table, scene.options, scene.layout);
    const SceneContent back = SceneFromJsonText(text);
    EXPECT_EQ(back.options, scene.options);
    EXPECT_EQ(back.layout, scene.layout);
    EXPECT_EQ(testing::FirstDifference(back.table, scene.table), "");
    // Dumping what was read back must give the same text again. This also compares the order and
    // form of what is written, which the three comparisons above do not see. The first dump is the
    // measure and not the text at the top, because groups are written as persons and the frames in
    // sorted order.
    EXPECT_EQ(SceneToJsonText(back.table, back.options, back.layout), text);
}

TEST(SceneJson, RefusesABadLayoutNamingThePlaceAndTheReason) {
    // Some refusals depend on geometry. The exit's edges (0, 0) to (9, 9) and (9, 0) to (0, 9)
    // meet at (4.5, 4.5), so the polygon crosses itself, and the wall along y = 0 cuts the
    // source's line at the origin. The number in persons[1] is the place in the list and not the
    // person's index, which is 5 there. With one exit the only valid number is 0, hence "from 0 to
    // 0", while a scene without exits gets a message of its own.
    const BadScene cases[] = {
        {R"({"walls": {}, "persons": []})", "walls: expected an array"},
        {R"({"walls": [{"points": [[0, 0]]}], "persons": []})",
         "walls[0].points: a wall needs at least 2 points"},
        {R"({"walls": [{"points": [[0, 0], [0, 0]]}], "persons": []})",
         "walls[0].points[1]: the segment from point 0 has no length"},
        {R"({"walls": [{"points": [[0, 0], [1, "NaN"]]}], "persons": []})",
         "walls[0].points[1][1]: expected a finite number"},
        {R"({"walls": [{"points": [[0, 0], [1, 2, 3]]}], "persons": []})",
         "walls[0].points[1]: expected [x, y]"},
        {R"({"walls": [{"points": [[0, 0], [1, 2]], "closed": 1}], "persons": []})",
         "walls[0].closed: expected true or false"},
        {R"({"walls": [{"line": []}], "persons": []})", "walls[0].line: unknown key"},
        {R"({"exits": [{"points": [[0, 0], [1, 0]]}], "persons": []})",
         "exits[0].points: a polygon needs at least 3 points"},
        {R"({"exits": [{"points": [[0, 0], [9, 9], [9, 0], [0, 9]]}], "persons": []})",
         "exits[0]: the polygon crosses itself"},
        {R"({"sources": [{"points": [[0, -9], [0, 9]], "rate": 0, "template": {}}],
             "persons": []})",
         "sources[0].rate: expected a finite number above 0 (persons a second)"},
        {R"({"sources": [{"points": [[0, -9], [0, 9]], "template": {}}], "persons": []})",
         "sources[0]: needs a rate or a list of frames"},
        {R"({"sources": [{"points": [[0, -9], [0, 9]], "rate": 1}], "persons": []})",
         "sources[0].template: missing"},
        {R"({"sources": [{"points": [[0, -9], [0, 9]], "rate": 1, "template": {"index": 3}}],
             "persons": []})",
         "sources[0].template.index: a source's persons take free records"},
        {R"({"walls": [{"points": [[-5, 0], [5, 0]]}],
             "sources": [{"points": [[0, -9], [0, 9]], "rate": 1, "template": {}}],
             "persons": []})",
         "sources[0]: walls[0] passes through the source"},
        {R"({"persons": [{"index": 0, "waypoints": []}]})",
         "persons[0].waypoints: a list of waypoints needs at least one"},
        {R"({"persons": [{"index": 0}, {"index": 5, "waypoints": [{"exit": 0}]}]})",
         "persons[1].waypoints[0].exit: the scene has no exits"},
        {R"({"exits": [{"points": [[0, 0], [1, 0], [1, 1]]}],
             "persons": [{"index": 0, "waypoints": [[1, 1], {"exit": 1}]}]})",
         "persons[0].waypoints[1].exit: expected an integer from 0 to 0"},
        {R"({"options": {"wrap": {"x": [5, 5]}}, "persons": []})",
         "options.wrap.x: the span must run from a number to a greater one"},
        {R"({"options": {"wrap": {"z": [0, 5]}}, "persons": []})", "options.wrap.z: unknown key"},
        {R"({"options": {"wrap": {}}, "persons": []})",
         "options.wrap: expected an object with \"x\" and/or \"y\""},
        {R"({"options": {"obstacles": "pinned"}, "persons": []})",
         "options.obstacles: \"pinned\" is not \"scattered\" or \"fixed\""},
    };
    for (const BadScene& c : cases) {
        try {
            SceneFromJsonText(c.json);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const SceneJsonError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.json;
        }
    }
}

}  // namespace
}  // namespace vandro
