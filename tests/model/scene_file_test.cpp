/*
 * Tests the binary scene format from both ends: SceneFileBytes turns a table, options and layout
 * into bytes, and DecodeSceneFile or, from disk, ReadSceneFile turns them back. Round trips start
 * from random tables and compare the bytes of a second encoding with the first; other tests pin
 * single fields to fixed offsets. The tests of refusal take a good file, damage it and compare the
 * start of the error text. Put64At, WithSizeFixed and WithSection keep the stated size in step
 * with the bytes, so that a damaged file gets past the size check and reaches the check under
 * test.
 */
#include "model/scene_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model/parameter_file.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

using Bytes = std::vector<unsigned char>;
using testing::SameBytes;

// A table of random bytes: every field, NaN payloads and reserved bytes included, must come
// back as it went.
PersonTable RandomTable(int count, unsigned seed) {
    std::mt19937 engine(seed);
    PersonTable table(count);
    for (PersonRecord& person : table) {
        auto* bytes = reinterpret_cast<unsigned char*>(&person);
        for (std::size_t b = 0; b < sizeof person; ++b)
            bytes[b] = static_cast<unsigned char>(engine());
    }
    // The wide targets lie in a column apart from the records, so the loop above does not reach
    // them.
    for (std::int32_t& target : table.WideTargets()) target = static_cast<std::int32_t>(engine());
    return table;
}

// Overwrites eight bytes with the value, lowest byte first, whatever the byte order of the
// machine. The vector must already reach to at + 8, since nothing is inserted. 6560248, which is
// 0x6419F8, becomes 0xF8, 0x19, 0x64 and five zeros.
void Put64At(Bytes& bytes, std::size_t at, std::uint64_t value) {
    for (int b = 0; b < 8; ++b) bytes[at + b] = static_cast<unsigned char>(value >> (8 * b));
}

// The file with its stated size set to its real one again, after a change of its length.
Bytes WithSizeFixed(Bytes bytes) {
    // The size lies at byte 16, after 8 bytes of magic text, 4 of version and 4 of person count.
    Put64At(bytes, 16, bytes.size());
    return bytes;
}

// The file with a section appended: the tag, four zero bytes, the length, the payload and its
// padding, and the stated size set to the new one.
Bytes WithSection(Bytes bytes, const char (&tag)[5], const Bytes& payload) {
    // The parameter's type takes only arrays of five chars, a literal of four letters and its
    // terminating zero; tag + 4 leaves that zero out of the file.
    bytes.insert(bytes.end(), tag, tag + 4);
    bytes.insert(bytes.end(), 4, 0);
    const std::size_t lengthAt = bytes.size();
    bytes.insert(bytes.end(), 8, 0);
    // The length counts the payload without its padding, so a reader has to round it up to find
    // the next section.
    Put64At(bytes, lengthAt, payload.size());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // Fills up to a multiple of 8: a payload of 13 bytes gets (8 - 5) % 8 = 3 zeros. The outer % 8
    // turns the 8 that an already aligned payload would get into 0.
    bytes.insert(bytes.end(), (8 - payload.size() % 8) % 8, 0);
    return WithSizeFixed(std::move(bytes));
}

// Encodes, decodes and encodes again. The second encoding must equal the first, which also catches
// a difference that the comparisons of table and options pass over. The counts run from a single
// person to 40001, beyond the 32768 up to which no SEEK section is needed.
TEST(SceneFile, EveryByteAndOptionComesBack) {
    struct Case {
        int persons;
        SceneOptions options;
    };
    const Case cases[] = {
        {1, {}},
        {256, {}},
        {300, {50.0, 100.0, UpdateOrder::Simultaneous}},
        {4097, {0.0, std::nullopt, UpdateOrder::Sequential}},      // more than one chunk
        {40001, {std::nullopt, 0.25, UpdateOrder::Simultaneous}},  // a wide target column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.persons);
        const PersonTable table = RandomTable(c.persons, static_cast<unsigned>(c.persons));
        const Bytes bytes = SceneFileBytes(table, c.options, {});
        EXPECT_EQ(bytes.size(), SceneFileSize(c.persons));
        const SceneContent back = DecodeSceneFile(bytes);
        EXPECT_TRUE(SameBytes(back.table, table));
        EXPECT_EQ(back.options, c.options);
        EXPECT_EQ(SceneFileBytes(back.table, back.options, back.layout), bytes);
    }
}

// The layout docs/scene-files.md describes, byte for byte.
TEST(SceneFile, HeaderRecordsAndSeekTargetsLieWhereTheDocsSay) {
    // Two records of 160 bytes after a header of 64 make 64 + 2 * 160 = 384 bytes, or 0x180, which
    // the header states as 0x80, 1.
    PersonTable table(2);
    table[1].InitX = 1.0f;
    const Bytes bytes = SceneFileBytes(table, {12.5, 100.0, UpdateOrder::Simultaneous}, {});
    const Bytes header = {
        'V',  'S', 'C', 'N', '\r', '\n', 0x1A, '\n',  // magic
        1,    0,   0,   0,                            // version
        2,    0,   0,   0,                            // persons
        0x80, 1,   0,   0,   0,    0,    0,    0,     // file size, 384
        3,    0,   0,   0,                            // range and norm given
        1,    0,   0,   0,                            // simultaneous
        0,    0,   0,   0,   0,    0,    0x29, 0x40,  // 12.5
        0,    0,   0,   0,   0,    0,    0x59, 0x40,  // 100.0
    };
    ASSERT_EQ(bytes.size(), 384u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 48), header);
    EXPECT_EQ(Bytes(bytes.begin() + 48, bytes.begin() + 64), Bytes(16, 0));
    // Byte 224 is 64 + 160, the start of record 1, so InitX is the first field of a record. 1.0f
    // is 0x3F800000, stored lowest byte first.
    EXPECT_EQ(Bytes(bytes.begin() + 224, bytes.begin() + 228), (Bytes{0, 0, 0x80, 0x3F}));

    // 32769 is the smallest count with a SEEK section. Its length, 32769 * 4 = 131076 or 0x20004,
    // shows up below as 0x04, 0x00, 0x02.
    PersonTable wide(32769);
    SetSeekTarget(wide, 32768, 40000);
    const Bytes wideBytes = SceneFileBytes(wide, {}, {});
    const std::size_t section = 64 + 32769 * 160;
    ASSERT_EQ(wideBytes.size(), section + 16 + 32769 * 4 + 4);  // padded to a multiple of 8
    EXPECT_EQ(Bytes(wideBytes.begin() + section, wideBytes.begin() + section + 16),
              (Bytes{'S', 'E', 'E', 'K', 0, 0, 0, 0, 0x04, 0x00, 0x02, 0, 0, 0, 0, 0}));
    const std::size_t last = section + 16 + 32768 * 4;
    EXPECT_EQ(Bytes(wideBytes.begin() + last, wideBytes.begin() + last + 4),
              (Bytes{0x40, 0x9C, 0, 0}));
}

TEST(SceneFile, ReadsTheFileItWrote) {
    const testing::TemporaryFolder folder;
    const PersonTable table = RandomTable(5000, 3);
    const Bytes bytes = SceneFileBytes(table, {30.0, std::nullopt, UpdateOrder::Sequential}, {});
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ReadSceneFile opens the file. Binary mode keeps the line-end bytes among the data from being
    // translated.
    std::ofstream(folder.In("big.vsc"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const SceneContent read = ReadSceneFile(folder.In("big.vsc"));
    EXPECT_TRUE(SameBytes(read.table, table));
    EXPECT_EQ(read.options.avoidRange, 30.0);

    // Gives the kind of the failure. A read that succeeds gives Invalid, which neither check below
    // expects, so it fails the test as well.
    const auto kindOf = [](const std::string& path) {
        try {
            ReadSceneFile(path);
        } catch (const SceneFileError& e) {
            return e.What();
        }
        return SceneFileError::Kind::Invalid;
    };
    EXPECT_EQ(kindOf(folder.In("none.vsc")), SceneFileError::Kind::Missing);
    EXPECT_EQ(kindOf(folder.Path().string()), SceneFileError::Kind::Unreadable);
}

// One way to spoil a good file and the error text it must lead to. The function takes the bytes by
// value, so each case changes a copy and one good file serves them all.
struct BadFile {
    const char* what;
    std::function<Bytes(Bytes)> change;  ///< of a good file of 40001 persons with a range
    const char* message;                 ///< the start of the reason
};

TEST(SceneFile, RefusesBadFilesNamingThePlaceAndTheReason) {
    // With 40001 persons a SEEK section follows the records. It starts at 64 + 40001 * 160 =
    // 6400224 and takes 16 + 160004 + 4 bytes, so the file holds 6560248; the messages below quote
    // these numbers.
    const Bytes good = SceneFileBytes(RandomTable(40001, 9), {50.0, std::nullopt, {}}, {});
    const std::size_t sectionAt = 64 + 40001 * 160;
    const auto set = [](std::size_t at, unsigned char value) {
        return [at, value](Bytes b) {
            b[at] = value;
            return b;
        };
    };
    const auto cut = [](std::size_t size) {
        return [size](Bytes b) {
            b.resize(size);
            return b;
        };
    };
    // Several cases turn one byte of a larger number. Byte 15 is the top of the person count, so 1
    // there adds 16777216 to 40001 and gives 16817217. Byte 39 holds the sign of the range: 0xC0
    // for 0x40 makes 50 into -50. Flags 3 at byte 24 announce a norm whose bytes are still 0. At
    // sectionAt + 13 lies the byte of the section's length worth 2^40, hence 160004 +
    // 1099511627776 = 1099511787780. A small s turns SEEK into a tag that is skipped, so the
    // section counts as absent.
    const BadFile cases[] = {
        {"empty", cut(0), "not a binary scene file: it does not begin with the magic text"},
        {"a parameter file", [](Bytes) { return Bytes(kTableBytes, 0); },
         "not a binary scene file"},
        {"line ends changed", set(4, '\n'), "not a binary scene file"},
        {"a short header", cut(40), "header: the file ends at byte 40, inside the 64-byte header"},
        {"truncated",
         [](Bytes b) {
             b.pop_back();
             return b;
         },
         "header: it gives the file's size as 6560248 bytes, but the file holds 6560247 (cut "
         "short)"},
        {"padded",
         [](Bytes b) {
             b.push_back(0);
             return b;
         },
         "header: it gives the file's size as 6560248 bytes, but the file holds 6560249 (bytes "
         "added)"},
        {"a newer version", set(8, 2), "header: version 2; this program reads version 1 (a newer"},
        {"no persons",
         [](Bytes b) {
             std::fill(b.begin() + 12, b.begin() + 16, 0);
             return b;
         },
         "header: 0 persons; a scene holds 1 to 16777216"},
        {"over the limit", set(15, 0x01), "header: 16817217 persons; a scene holds 1 to 16777216"},
        // A header that asks for more persons than the file can hold is refused before the
        // table is made.
        {"more persons than bytes",
         [](Bytes b) {
             // Only the header is left, and its stated size is made to fit, so that the count is
             // what gets refused.
             b.resize(64);
             // The top byte alone gives 2^24 = 16777216, the highest count allowed. Header and
             // records would need 64 + 16777216 * 160 bytes and the seek targets 16 + 16777216 *
             // 4, together 2751463504.
             b[12] = 0, b[13] = 0, b[14] = 0, b[15] = 1;
             return WithSizeFixed(b);
         },
         "header: 16777216 persons need at least 2751463504 bytes, but the file holds 64"},
        {"an unknown option flag", set(24, 9), "header: option flags 9 hold bits"},
        {"an unknown update", set(28, 2), "header: update 2 is neither 0 (sequential) nor 1"},
        {"a negative range", set(39, 0xC0), "header: avoid_range is -50; it must be"},
        {"a NaN range",
         [](Bytes b) {
             // Makes the top of the range 0x7FF8, the pattern of a quiet NaN; its other bytes are
             // already 0.
             b[38] = 0xF8, b[39] = 0x7F;
             return b;
         },
         "header: avoid_range is nan;"},
        {"a norm of 0", set(24, 3), "header: avoid_norm is 0; it must be a finite number above 0"},
        {"a stray norm", set(47, 0x40), "header: avoid_norm is not given, but its bytes"},
        {"reserved bytes", set(60, 1), "header: bytes 48 to 63 are not zero"},
        {"no seek targets", set(sectionAt, 's'),
         "sections: there is no \"SEEK\" section, which a scene of more than 32768"},
        {"a bad tag", set(sectionAt, '1'),
         "section 1 at byte 6400224: its tag \"1EEK\" is not four ASCII letters"},
        {"a section too long", set(sectionAt + 13, 1),
         "section 1 at byte 6400224 (\"SEEK\"): its 1099511787780 bytes run past the end"},
        {"seek targets of another count",
         [&](Bytes b) {
             // Replaces the section by one of 8 bytes. The "fill" section, which may be skipped,
             // brings the file to 6560264 bytes, above the 6560248 of a good one; without it the
             // header's check of the count against the bytes would refuse the file first.
             b.resize(sectionAt);
             return WithSection(WithSection(b, "SEEK", Bytes(8, 0)), "fill", Bytes(160000, 0));
         },
         "section 1 at byte 6400224 (\"SEEK\"): 8 bytes, but 40001 seek targets take 160004"},
        {"seek targets twice", [](Bytes b) { return WithSection(b, "SEEK", Bytes(160004, 0)); },
         "section 2 at byte 6560248 (\"SEEK\"): the second section of seek targets"},
        {"a section that may not be skipped",
         [](Bytes b) { return WithSection(b, "ZONE", Bytes(3, 1)); },
         "section 2 at byte 6560248 (\"ZONE\"): a section this program does not know, which it "
         "may not skip"},
        {"a head cut short",
         [](Bytes b) {
             b.insert(b.end(), 8, 0);
             return WithSizeFixed(b);
         },
         "section 2 at byte 6560248: the file ends inside the section's 16-byte head"},
        {"padding not zero",
         [](Bytes b) {
             // A payload of 3 bytes is followed by 5 of padding, so the last byte of the file is
             // padding. A section with this tag is skipped, yet its padding is checked all the
             // same.
             b = WithSection(b, "note", Bytes(3, 1));
             b.back() = 1;
             return b;
         },
         "section 2 at byte 6560248 (\"note\"): the padding after it is not zero"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DecodeSceneFile(c.change(good));
            ADD_FAILURE() << "read";
        } catch (const SceneFileError& e) {
            EXPECT_EQ(e.What(), SceneFileError::Kind::Invalid);
            // A search with rfind from position 0 can match only at the start, so this asks
            // whether the text begins with the message and leaves the rest of the wording open.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// A section whose tag begins with a small letter is skipped by a program that does not know it,
// so that a later version may add one that older programs can do without.
TEST(SceneFile, SkipsAnUnknownSectionWithASmallFirstLetter) {
    const PersonTable table = RandomTable(300, 4);
    // Thirteen bytes need 3 of padding, so the reader has to step over both to arrive exactly at
    // the end of the file.
    const Bytes bytes = WithSection(SceneFileBytes(table, {}, {}), "note", Bytes(13, 'x'));
    EXPECT_TRUE(SameBytes(DecodeSceneFile(bytes).table, table));
}

TEST(SceneFile, RefusesToWriteOptionsItCouldNotReadBack) {
    // The writer holds to limits the reader sets: no negative range, a norm above 0, at least one
    // person. A range of 0 is allowed, as the case of 4097 persons in the first test shows, so
    // only the norm is tried with 0.
    const PersonTable table(3);
    EXPECT_THROW(SceneFileBytes(table, {-1.0, std::nullopt, {}}, {}), std::invalid_argument);
    EXPECT_THROW(SceneFileBytes(table, {std::nullopt, 0.0, {}}, {}), std::invalid_argument);
    EXPECT_THROW(SceneFileBytes(PersonTable(0), {}, {}), std::invalid_argument);
}

// A layout with one of everything, and the options a section holds.
SceneLayout FullLayout() {
    SceneLayout layout;
    layout.walls.push_back({{{-500, 50}, {500, 50}}, false});
    layout.walls.push_back({{{0, 0}, {10, 0}, {10, 10}}, true});
    layout.exits.push_back({{{400, -40}, {450, -40}, {450, 40}}});
    // The first source describes its births by rate, total and end frame, the second by listed
    // frames with one of them twice, so both ways have to be stored.
    Source source;
    source.points = {{-450, -30}, {-450, 30}};
    source.rate = 1.5;
    source.total = 9;
    source.endFrame = 600;
    source.person.DestX = 450.0f;
    source.person.Reserved[1] = 7;
    // A stop with -1 is a point; one with an index from 0 up leads to that exit and leaves its
    // point unset.
    source.waypoints = {{{0.0f, 0.1f}, -1}, {{}, 0}};
    layout.sources.push_back(source);
    Source listed;
    listed.points = {{-300, -30}, {-250, -30}, {-250, 30}};
    listed.frames = {3, 3, 9};
    layout.sources.push_back(listed);
    // The ways are set out of order, 7 before 2. Person 7 also makes this layout unfit for a table
    // of three, which the next test relies on.
    SetWaypoints(layout, 7, {{{}, 0}});
    SetWaypoints(layout, 2, {{{1, 2}, -1}});
    return layout;
}

TEST(SceneFile, TheLayoutAndItsOptionsComeBack) {
    const PersonTable table = RandomTable(40001, 5);
    SceneOptions options{50.0, std::nullopt, UpdateOrder::Simultaneous};
    options.obstacles = ObstaclePlacement::Fixed;
    // Only y wraps, so the file must also keep that x does not.
    options.wrapY = WrapSpan{-40.0f, 40.5f};
    const SceneLayout layout = FullLayout();
    const Bytes bytes = SceneFileBytes(table, options, layout);
    EXPECT_GT(bytes.size(), SceneFileSize(table.Count()));
    const SceneContent back = DecodeSceneFile(bytes);
    EXPECT_TRUE(SameBytes(back.table, table));
    EXPECT_EQ(back.options, options);
    EXPECT_EQ(back.layout, layout);
    EXPECT_EQ(SceneFileBytes(back.table, back.options, back.layout), bytes);
    EXPECT_THROW(SceneFileBytes(PersonTable(3), {}, layout), std::invalid_argument);  // person 7
}

TEST(SceneFile, AWallSectionLiesWhereTheDocsSay) {
    SceneLayout layout;
    // The payload is 4 bytes of wall count, 4 of point count, 4 of flags and two points of 8 each,
    // 28 in all. With the head of 16 and 4 of padding the section takes 48 bytes.
    layout.walls.push_back({{{1, 2}, {3, 4}}, false});
    const Bytes bytes = SceneFileBytes(PersonTable(1), {}, layout);
    const std::size_t at = 64 + 160;
    const Bytes expected = {
        'W', 'A', 'L',  'L',  0, 0, 0,    0,    28, 0, 0, 0, 0, 0, 0, 0,  // the head: 28 bytes
        1,   0,   0,    0,                                                // one wall
        2,   0,   0,    0,                                                // of two points
        0,   0,   0,    0,                                                // open
        0,   0,   0x80, 0x3F, 0, 0, 0,    0x40,                           // (1, 2)
        0,   0,   0x40, 0x40, 0, 0, 0x80, 0x40,                           // (3, 4)
        0,   0,   0,    0,                                                // padding to 8
    };
    ASSERT_EQ(bytes.size(), at + expected.size());
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.end()), expected);
}

TEST(SceneFile, RefusesABadLayoutSectionNamingThePlace) {
    // Eight persons and no section make 64 + 8 * 160 = 1344 bytes, the place where an appended
    // section begins.
    const Bytes good = SceneFileBytes(PersonTable(8), {}, {});
    const auto u32 = [](std::uint32_t v) {
        return Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                     static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const auto f32 = [&](float v) { return u32(std::bit_cast<std::uint32_t>(v)); };
    // One open wall from (0, 0) to (5, 0) in 28 bytes. As a section it takes 48 with head and
    // padding, so a second one begins at 1344 + 48 = 1392.
    const Bytes segment = join({u32(1), u32(2), u32(0), f32(0), f32(0), f32(5), f32(0)});
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // A count is measured against the bytes left, so 1000 walls with 4 bytes to come are refused
    // at the count. Faults in a section's form are reported with its number and byte, while a
    // segment without length and person 9 of 8 appear under "sections:" with the path of the
    // member. The 0xFFFFFFFF in the last case is -1 as a signed number, the mark of a point rather
    // than an exit.
    const Case cases[] = {
        {"a count beyond the payload", WithSection(good, "WALL", join({u32(1000), u32(2)})),
         "section 1 at byte 1344 (\"WALL\"): the wall count: 1000 would take more than the 4"},
        {"a payload cut short", WithSection(good, "WALL", join({u32(1), u32(2), u32(0), f32(1)})),
         "section 1 at byte 1344 (\"WALL\"): wall 0's point count: 2 would take more than"},
        {"bytes after the last wall", WithSection(good, "WALL", join({segment, u32(0)})),
         "section 1 at byte 1344 (\"WALL\"): the walls: 4 bytes after its last item"},
        {"a wall flag unknown",
         WithSection(good, "WALL", join({u32(1), u32(2), u32(6), f32(0), f32(0), f32(5), f32(0)})),
         "section 1 at byte 1344 (\"WALL\"): wall 0: flags 6"},
        {"walls twice", WithSection(WithSection(good, "WALL", segment), "WALL", segment),
         "section 2 at byte 1392 (\"WALL\"): the second section of its kind"},
        {"a segment of no length",
         WithSection(good, "WALL", join({u32(1), u32(2), u32(0), f32(1), f32(1), f32(1), f32(1)})),
         "sections: walls[0].points[1]: the segment from point 0 has no length"},
        {"a wrap of no span",
         WithSection(good, "WRAP", join({u32(1), u32(0), f32(3), f32(3), f32(0), f32(0)})),
         "section 1 at byte 1344 (\"WRAP\"): x: the span must run from a finite number"},
        {"a wrap flag without its axis",
         WithSection(good, "WRAP", join({u32(0), u32(0), f32(0), f32(0), f32(0), f32(0)})),
         "section 1 at byte 1344 (\"WRAP\"): neither x nor y wraps"},
        {"a way of a person beyond the count",
         WithSection(good, "WAYP", join({u32(1), u32(9), u32(1), u32(0xFFFFFFFF), f32(1), f32(1)})),
         "sections: persons[9].waypoints: person 9 is not below the count 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DecodeSceneFile(c.file);
            ADD_FAILURE() << "read";
        } catch (const SceneFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// The scale and the measurement geometry, which the step never reads, travel in sections of
// their own with small first letters, so a program that does not know them still reads the
// scene.
TEST(SceneFile, TheScaleAndTheMeasurementGeometryComeBackFromSectionsOfTheirOwn) {
    PersonTable table = RandomTable(40001, 3);
    SceneOptions options{12.0, std::nullopt, UpdateOrder::Sequential};
    // Neither number has an exact float, so a detour through one would change it and show in the
    // comparison.
    options.units = {0.05, 0.1};
    options.measurement.areas = {MeasurementArea{{{0, 0}, {10.5, 0}, {10.5, -3}}}};
    options.measurement.lines = {{{1, 2}, {3, 4}}, {{-7, 0}, {-7, 1e30}}};
    const Bytes bytes = SceneFileBytes(table, options, {});
    const SceneContent back = DecodeSceneFile(bytes);
    EXPECT_EQ(back.options, options);
    EXPECT_TRUE(SameBytes(back.table, table));
    EXPECT_EQ(SceneFileBytes(back.table, back.options, back.layout), bytes);
    // The default scale and no geometry add no section: the bytes of a scene without them.
    SceneOptions plain = options;
    // The range of 12 stays in, as it has its place in the header and adds nothing to the size.
    plain.units = {};
    plain.measurement = {};
    EXPECT_EQ(SceneFileBytes(table, plain, {}).size(), SceneFileSize(40001));
}

TEST(SceneFile, RefusesABadScaleOrGeometrySection) {
    const Bytes good = SceneFileBytes(RandomTable(2, 1), {}, {});
    const auto doubles = [](std::initializer_list<double> values) {
        Bytes bytes;
        for (const double v : values) {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            for (int b = 0; b < 8; ++b)
                bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
        }
        return bytes;
    };
    const auto counts = [](std::initializer_list<std::uint32_t> values) {
        Bytes bytes;
        for (const std::uint32_t v : values) {
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
        }
        return bytes;
    };
    const auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A corner count of 3, a zero word that keeps the doubles at a multiple of 8, and three pairs
    // of coordinates: 8 + 48 = 56 bytes.
    const Bytes triangle = join(counts({3, 0}), doubles({0, 0, 1, 0, 0, 1}));
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // The small first letters let a program that does not know these sections skip them; one that
    // does must still refuse bad contents. A good scale takes 16 + 16 bytes, so the second one
    // starts at 384 + 32 = 416. The 4000000000 corners at 16 bytes each come to 64000000000, more
    // than 32 bits hold, so a product kept in 32 bits would wrap round to a wrong size.
    const Case cases[] = {
        {"a scale of 8 bytes", WithSection(good, "unit", doubles({0.04})),
         "section 1 at byte 384 (\"unit\"): 8 bytes, but the scale takes 16"},
        {"a scale of 0", WithSection(good, "unit", doubles({0.0, 0.1})),
         "section 1 at byte 384 (\"unit\"): metres_per_unit: expected a finite number above 0"},
        {"a NaN frame", WithSection(good, "unit", doubles({0.04, std::nan("")})),
         "section 1 at byte 384 (\"unit\"): seconds_per_frame: expected a finite number above 0"},
        {"the scale twice",
         WithSection(WithSection(good, "unit", doubles({1, 1})), "unit", doubles({1, 1})),
         "section 2 at byte 416 (\"unit\"): the second section of its kind"},
        {"more areas than bytes", WithSection(good, "meas", counts({1000000, 0})),
         "section 1 at byte 384 (\"meas\"): its 8 bytes end before the areas and lines it counts"},
        {"more corners than bytes",
         WithSection(good, "meas", join(counts({1, 0, 4000000000u, 0}), {})),
         "section 1 at byte 384 (\"meas\"): its 16 bytes end before"},
        {"bytes left over",
         WithSection(good, "meas", join(join(counts({1, 0}), triangle), Bytes(8, 0))),
         "section 1 at byte 384 (\"meas\"): 8 bytes after the areas and lines it counts"},
        {"an area of two corners",
         WithSection(good, "meas", join(counts({1, 0, 2, 0}), doubles({0, 0, 1, 1}))),
         "section 1 at byte 384 (\"meas\"): measurement_areas[0]: fewer than three corners (2)"},
        {"a line of zero length",
         WithSection(good, "meas", join(counts({0, 1}), doubles({5, 5, 5, 5}))),
         "section 1 at byte 384 (\"meas\"): measurement_lines[0]: has zero length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DecodeSceneFile(c.file);
            ADD_FAILURE() << "read";
        } catch (const SceneFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // What a file could not hold is not written.
    SceneOptions bad;
    // The other options keep their defaults, so the scale alone must cause the refusal.
    bad.units.metresPerUnit = -1;
    EXPECT_THROW(SceneFileBytes(RandomTable(2, 1), bad, {}), std::invalid_argument);
}

}  // namespace
}  // namespace vandro
