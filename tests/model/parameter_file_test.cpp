/*
 * These tests hold the parameter file's whole path to exact bytes: the record's field table, the
 * encoding of a table as 40960 bytes, loading and saving, error texts and the names derived from a
 * path. Encoded, Decoded and MemoryBytes turn tables into byte vectors, since comparing floats
 * would miss a changed NaN or the sign of zero. The file tests share a fixture that gives each
 * test a temporary folder, where they prepare files and permissions and then check the returned
 * status, the table and the folder's contents. A load or save that fails must leave the table or
 * the old file as it was.
 */
#include "model/parameter_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/record_fields.h"
#include "tests/support/table_builders.h"
#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// A table of more than 256 persons makes this throw std::length_error; a smaller one is filled up
// to the full 40960 bytes.
Bytes Encoded(const PersonTable& table) {
    Bytes bytes(kTableBytes);
    // A span of fixed extent needs a count equal to that extent, so the vector is sized to
    // kTableBytes first.
    EncodeTable(table, std::span<unsigned char, kTableBytes>(bytes.data(), kTableBytes));
    return bytes;
}

// The bytes must number at least kTableBytes, because the span is built over the vector without a
// check of its size.
PersonTable Decoded(const Bytes& bytes) {
    PersonTable table{};
    DecodeTable(std::span<const unsigned char, kTableBytes>(bytes.data(), kTableBytes), table);
    return table;
}

// The standard fixes mt19937's sequence for a given seed, so a failure repeats with the same
// bytes. Each byte is the low eight bits of one draw.
Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    Bytes bytes(count);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(engine());
    return bytes;
}

// A table full of values that a careless encoder would change: NaNs with payloads (a
// signalling one among them), both zeros, infinities, subnormals, odd integers and reserved
// bytes, spread over every record.
PersonTable UnusualTable() {
    PersonTable table{};
    const std::uint32_t patterns[] = {0x7F800001u, 0xFFC00000u, 0x7FC12345u, 0x80000000u,
                                      0x7F800000u, 0xFF800000u, 0x00000001u, 0x807FFFFFu,
                                      0x3F800000u, 0x12345678u};
    // The counter runs on across records instead of starting anew. With 38 real fields and ten
    // patterns, InitX gets pattern 0 in record 0 and pattern 8 in record 1, so a field meets
    // different patterns down the table.
    std::size_t next = 0;
    for (int i = 0; i < kFilePersonCount; ++i) {
        PersonRecord& p = table[i];
        for (const RecordField& f : RecordFields()) {
            if (f.kind == FieldKind::Real)
                SetRealBits(p, f, patterns[next++ % std::size(patterns)]);
        }
        // The integers start at the two ends of the 16-bit range: SeekMode runs from -32768 up to
        // -32513 and SeekPerNum from 32767 down to 32512. Activity cycles through -2 to 2, and the
        // two reserved bytes run in opposite directions, so swapping them shows.
        p.SeekMode = static_cast<std::int16_t>(-32768 + i);
        p.SeekPerNum = static_cast<std::int16_t>(32767 - i);
        p.Activity = static_cast<std::int16_t>(i % 5 - 2);
        p.Reserved[0] = static_cast<std::uint8_t>(i);
        p.Reserved[1] = static_cast<std::uint8_t>(0xFF - i);
    }
    return table;
}

// Copies the records as they lie in memory, without the encoder, so that a round trip is not
// judged by the code it tests. The table must hold at least 256 records, since kTableBytes are
// copied whatever its size.
Bytes MemoryBytes(const PersonTable& table) {
    Bytes bytes(kTableBytes);
    std::memcpy(bytes.data(), table.Records().data(), kTableBytes);
    return bytes;
}

// --- The record's fields ---------------------------------------------------------------------

TEST(RecordFields, NameEveryFieldOfTheRecordInOrder) {
    const char* expected[] = {
        "InitX",       "InitY",        "InitDir",    "AvoidProxIn", "AvoidProxR",  "AvoidProxErr",
        "AvoidProxG",  "AvoidProxOut", "AvoidDirIn", "AvoidDirR",   "AvoidDirErr", "AvoidDirG",
        "AvoidDirOut", "DestProxIn",   "DestProxR",  "DestProxErr", "DestProxG",   "DestProxOut",
        "DestDirIn",   "DestDirR",     "DestDirErr", "DestDirG",    "DestDirOut",  "SeekProxIn",
        "SeekProxR",   "SeekProxErr",  "SeekProxG",  "SeekProxOut", "SeekDirIn",   "SeekDirR",
        "SeekDirErr",  "SeekDirG",     "SeekDirOut", "SeekMode",    "SeekPerNum",  "Activity",
        "Reserved",    "DestX",        "DestY",      "PosX",        "PosY",        "Heading"};
    const auto fields = RecordFields();
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t k = 0; k < fields.size(); ++k) {
        EXPECT_EQ(fields[k].name, expected[k]);
        // The addresses are compared: the lookup must return the entry of the same table that
        // RecordFields gives, not a copy of it.
        EXPECT_EQ(FindRecordField(expected[k]), &fields[k]);
    }
    // The lookup minds upper and lower case, and an unknown name gives null.
    EXPECT_EQ(FindRecordField("initx"), nullptr);
}

// Writes through the field table and reads through the struct's members, so an entry with the
// wrong offset shows as a value in the wrong member.
TEST(RecordFields, ReachTheMembersTheyName) {
    PersonRecord p{};
    SetReal(p, *FindRecordField("SeekDirOut"), 1.5f);
    SetReal(p, *FindRecordField("Heading"), -2.0f);
    SetInt16(p, *FindRecordField("SeekPerNum"), -7);
    SetReserved(p, *FindRecordField("Reserved"), 0xBEEF);
    EXPECT_EQ(p.SeekDir.Out, 1.5f);
    EXPECT_EQ(p.Heading, -2.0f);
    EXPECT_EQ(p.SeekPerNum, -7);
    // The reserved value is little-endian: its low byte is the record's byte 138.
    EXPECT_EQ(p.Reserved[0], 0xEF);
    EXPECT_EQ(p.Reserved[1], 0xBE);
    EXPECT_EQ(GetReserved(p, *FindRecordField("Reserved")), 0xBEEF);
}

// --- Encoding --------------------------------------------------------------------------------

TEST(TableEncoding, PutsEachFieldLittleEndianAtItsOffset) {
    // Each field gets its own pattern in record 1, so a field written to the wrong place or in
    // the wrong byte order shows.
    PersonTable table = testing::UnusedTable();
    std::uint32_t pattern = 0x01020304u;
    for (const RecordField& f : RecordFields()) {
        switch (f.kind) {
            case FieldKind::Real:
                SetRealBits(table[1], f, pattern);
                break;
            case FieldKind::Int16:
                SetInt16(table[1], f, static_cast<std::int16_t>(pattern));
                break;
            case FieldKind::Reserved:
                SetReserved(table[1], f, static_cast<std::uint16_t>(pattern));
        }
        // Each byte grows by 4 from field to field. The low byte of field k is 4 + 4k, at most 168
        // for the last of the 42, so nothing carries and no two bytes among all the patterns are
        // equal.
        pattern += 0x04040404u;
    }
    const Bytes bytes = Encoded(table);
    // The second pass starts from the same pattern and must step it in the same way, once for each
    // field, to meet the values written above.
    pattern = 0x01020304u;
    for (const RecordField& f : RecordFields()) {
        // Record 1 starts kRecordBytes into the table, so a wrong record size shows as well as a
        // wrong field offset.
        const std::size_t at = kRecordBytes + f.offset;
        // A 16-bit field holds the low half of its pattern, and its width of two bytes stops the
        // loop there. Byte b is the pattern shifted right by 8b, which is little-endian order.
        for (std::size_t b = 0; b < FieldWidth(f.kind); ++b) {
            EXPECT_EQ(bytes[at + b], (pattern >> (8 * b)) & 0xFF) << f.name << " byte " << b;
        }
        pattern += 0x04040404u;
    }
}

TEST(TableEncoding, WritesKnownValuesAsTheirFileBytes) {
    PersonTable table{};
    table[0].InitX = 1.0f;                 // 3F800000
    table[0].AvoidProx.Out = -0.0f;        // 80000000
    table[0].Activity = Activity::Unused;  // FFFF
    table[255].Heading = -2.5f;            // C0200000
    const Bytes bytes = Encoded(table);
    // The offsets follow from the fields before each one: AvoidProxOut comes after seven reals, 7
    // * 4 = 28, and Activity after 33 reals and two 16-bit integers, 132 + 4 = 136. Heading is the
    // last field of the last record, hence the table's last four bytes.
    EXPECT_EQ((Bytes{bytes.begin(), bytes.begin() + 4}), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ((Bytes{bytes.begin() + 28, bytes.begin() + 32}), (Bytes{0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ((Bytes{bytes.begin() + 136, bytes.begin() + 138}), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ((Bytes{bytes.end() - 4, bytes.end()}), (Bytes{0x00, 0x00, 0x20, 0xC0}));
}

// Random bytes also fall into the reserved field and form NaNs and modes outside the known ones;
// none of them may be rejected or tidied on the way through.
TEST(TableEncoding, DecodeThenEncodeGivesBackAnyBytes) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const Bytes bytes = RandomBytes(kTableBytes, seed);
        EXPECT_EQ(Encoded(Decoded(bytes)), bytes) << "seed " << seed;
    }
}

TEST(TableEncoding, FillsUpASmallTableWithClearedRecordsAndRefusesALargeOne) {
    PersonTable small(16);
    DefaultScene(small);
    PersonTable full = testing::UnusedTable();
    DefaultScene(full);
    EXPECT_EQ(Encoded(small), Encoded(full));
    EXPECT_EQ(Decoded(Encoded(small)).Count(), kFilePersonCount);
    EXPECT_THROW(Encoded(PersonTable(257)), std::length_error);
    // The table is refused before the file is created. The name is relative to the working
    // directory, so the check below looks there and not in a temporary folder.
    EXPECT_THROW(WriteParameterFile("never-written.per", PersonTable(257)), ParameterFileError);
    EXPECT_FALSE(fs::exists("never-written.per"));
}

TEST(TableEncoding, CarriesUnusualValuesBitForBit) {
    const PersonTable table = UnusualTable();
    const PersonTable back = Decoded(Encoded(table));
    // Compared as bytes because a NaN is unequal to itself, while -0.0f equals 0.0f.
    EXPECT_EQ(MemoryBytes(back), MemoryBytes(table));
}

// --- Files -----------------------------------------------------------------------------------

class ParameterFileTest : public ::testing::Test {
  protected:
    fs::path PathOf(const std::string& name) const { return folder_ / name; }

    // Replaces any file of that name. The stream closes as the function returns, so the caller
    // finds all the bytes on disk.
    fs::path WriteBytes(const std::string& name, const Bytes& bytes) const {
        const fs::path path = PathOf(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static Bytes ReadBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators take every byte, white space included. A file that cannot be
        // opened gives an empty vector.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    testing::TemporaryFolder temp_;
    // Set from temp_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    const fs::path folder_ = temp_.Path();
};

// The effective user is the one asked about, since it decides whether the system applies
// permission bits.
bool RunningAsRoot() { return ::geteuid() == 0; }

TEST_F(ParameterFileTest, FilesShorterThanATableAreNotReadAtAll) {
    // Nothing, a part of the first record, and one byte less than a table: the last catches a size
    // check that is off by one.
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, kTableBytes - 1}) {
        const fs::path path = WriteBytes("short.per", RandomBytes(size, 7));
        PersonTable table = UnusualTable();
        const LoadResult result = ReadParameterFile(path, table);
        EXPECT_EQ(result.status, LoadStatus::TooShort) << size;
        EXPECT_EQ(result.fileSize, size);
        EXPECT_EQ(MemoryBytes(table), MemoryBytes(UnusualTable())) << "changed by " << size;
    }
}

TEST_F(ParameterFileTest, LoadsATableSizedFileExactly) {
    const Bytes bytes = RandomBytes(kTableBytes, 11);
    PersonTable table{};
    const LoadResult result = ReadParameterFile(WriteBytes("exact.per", bytes), table);
    EXPECT_TRUE(result.Loaded());
    EXPECT_EQ(result.fileSize, kTableBytes);
    EXPECT_EQ(Encoded(table), bytes);
}

TEST_F(ParameterFileTest, LoadsTheFirstTableOfALongerFile) {
    Bytes bytes = RandomBytes(kTableBytes + 1234, 12);
    PersonTable table{};
    const LoadResult result = ReadParameterFile(WriteBytes("long.per", bytes), table);
    EXPECT_TRUE(result.Loaded());
    // The size reported is that of the whole file, 40960 + 1234 = 42194 bytes, though only the
    // first 40960 are decoded.
    EXPECT_EQ(result.fileSize, kTableBytes + 1234);
    bytes.resize(kTableBytes);
    EXPECT_EQ(Encoded(table), bytes);
}

TEST_F(ParameterFileTest, LoadsAReadOnlyFile) {
    const Bytes bytes = RandomBytes(kTableBytes, 13);
    const fs::path path = WriteBytes("shipped.per", bytes);
    // Without write permission, a load that opened the file for reading and writing would fail
    // here, except for root.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    PersonTable table{};
    EXPECT_TRUE(ReadParameterFile(path, table).Loaded());
    EXPECT_EQ(Encoded(table), bytes);
}

TEST_F(ParameterFileTest, TellsMissingFromUnreadable) {
    PersonTable table = UnusualTable();
    EXPECT_EQ(ReadParameterFile(PathOf("none.per"), table).status, LoadStatus::Missing);
    // A missing folder on the way counts as a missing file, the same as a missing name in a folder
    // that exists.
    EXPECT_EQ(ReadParameterFile(PathOf("none/deeper.per"), table).status, LoadStatus::Missing);
    fs::create_directory(PathOf("folder.per"));
    EXPECT_EQ(ReadParameterFile(PathOf("folder.per"), table).status, LoadStatus::Unreadable);
    EXPECT_EQ(MemoryBytes(table), MemoryBytes(UnusualTable()));
}

TEST_F(ParameterFileTest, AFileWithoutReadPermissionIsUnreadable) {
    if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
    // The file has a full table's length, so only its permissions can make the load fail.
    const fs::path path = WriteBytes("locked.per", RandomBytes(kTableBytes, 14));
    fs::permissions(path, fs::perms::none);
    PersonTable table{};
    EXPECT_EQ(ReadParameterFile(path, table).status, LoadStatus::Unreadable);
}

TEST_F(ParameterFileTest, SavedAndReloadedTableIsByteIdentical) {
    const PersonTable table = UnusualTable();
    ASSERT_EQ(WriteParameterFile(PathOf("odd.per"), table), SaveStatus::Saved);
    EXPECT_EQ(ReadBytes(PathOf("odd.per")), Encoded(table));
    PersonTable back{};
    ASSERT_TRUE(ReadParameterFile(PathOf("odd.per"), back).Loaded());
    EXPECT_EQ(MemoryBytes(back), MemoryBytes(table));
    // The saved file must be the only one in the folder: a save that works through a temporary
    // file has to leave none behind.
    EXPECT_EQ(temp_.Names(), std::vector<std::string>{"odd.per"});
}

TEST_F(ParameterFileTest, SavingOverTheLoadedFileReplacesItAndKeepsItsPermissions) {
    const fs::path path = WriteBytes("scene.per", RandomBytes(kTableBytes, 15));
    // Permissions unlike the usual defaults, so that a save which puts a new file in place of the
    // old one shows if it does not carry them over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    PersonTable table{};
    ASSERT_TRUE(ReadParameterFile(path, table).Loaded());
    table[3].PosX = 42.0f;
    ASSERT_EQ(WriteParameterFile(path, table), SaveStatus::Saved);
    EXPECT_EQ(ReadBytes(path), Encoded(table));
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(temp_.Names(), std::vector<std::string>{"scene.per"});
}

TEST_F(ParameterFileTest, SavingThroughALinkReplacesTheFileItPointsTo) {
    const fs::path real = WriteBytes("real.per", RandomBytes(kTableBytes, 16));
    fs::create_symlink(real, PathOf("link.per"));
    const PersonTable table = UnusualTable();
    ASSERT_EQ(WriteParameterFile(PathOf("link.per"), table), SaveStatus::Saved);
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the real one with its old bytes, so both are checked.
    EXPECT_TRUE(fs::is_symlink(PathOf("link.per")));
    EXPECT_EQ(ReadBytes(real), Encoded(table));
}

TEST_F(ParameterFileTest, TargetsThatCannotBeCreatedAreLeftAlone) {
    fs::create_directory(PathOf("folder.per"));
    const Bytes old = RandomBytes(kTableBytes, 17);
    const fs::path existing = WriteBytes("folder.per/inner.per", old);
    const PersonTable table = UnusualTable();
    // The target is a folder, its folder is missing, or it names no file at all.
    EXPECT_EQ(WriteParameterFile(PathOf("folder.per"), table), SaveStatus::CannotCreate);
    EXPECT_EQ(WriteParameterFile(PathOf("missing/x.per"), table), SaveStatus::CannotCreate);
    // Here a plain file stands where the path needs a folder.
    EXPECT_EQ(WriteParameterFile(PathOf("folder.per/inner.per/x.per"), table),
              SaveStatus::CannotCreate);
    // Appending an empty part leaves a trailing slash, so the path has no file name.
    EXPECT_EQ(WriteParameterFile(PathOf("folder.per") / "", table), SaveStatus::CannotCreate);
    EXPECT_TRUE(fs::is_directory(PathOf("folder.per")));
    EXPECT_EQ(ReadBytes(existing), old);
    EXPECT_EQ(temp_.Names(), std::vector<std::string>{"folder.per"});
}

TEST_F(ParameterFileTest, AFolderWithoutWritePermissionKeepsItsOldFile) {
    if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
    const Bytes old = RandomBytes(kTableBytes, 18);
    const fs::path path = WriteBytes("scene.per", old);
    // The file itself stays writable, so a save that wrote into it in place would succeed. What
    // the folder now forbids is making or replacing an entry in it.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(WriteParameterFile(path, UnusualTable()), SaveStatus::CannotCreate);
    // Removing entries from a folder needs write permission on it, so it is given back before the
    // fixture ends. The check above is an EXPECT, which lets the test come this far even when it
    // fails.
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(path), old);
}

// The reverse of the test before: the folder is writable, and a rename over the file would succeed
// because it asks nothing of the file's own permissions. The save must therefore respect the
// read-only bit itself.
TEST_F(ParameterFileTest, AReadOnlyFileIsNotOverwritten) {
    if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
    const Bytes old = RandomBytes(kTableBytes, 19);
    const fs::path path = WriteBytes("scene.per", old);
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(WriteParameterFile(path, UnusualTable()), SaveStatus::CannotCreate);
    EXPECT_EQ(ReadBytes(path), old);
}

// Lets a file grow to only `limit` bytes for the life of the object: writes beyond it fail
// with EFBIG, as a full disk fails with ENOSPC, and work for root too.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process, so it is ignored before the limit is lowered; only
        // then does a write past the limit return EFBIG.
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit goes down. The hard limit stays, so a process without privileges can
        // raise the soft one again. The limit holds for the whole process, for every file it
        // writes.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in reverse order, so the signal is still ignored for as long as the low limit holds.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

TEST_F(ParameterFileTest, AFailedWriteReportsTheErrorAndKeepsTheOldFile) {
    const Bytes old = RandomBytes(kTableBytes, 20);
    const fs::path path = WriteBytes("scene.per", old);
    std::string text;
    {
        // At 1000 bytes the write breaks off well inside the table's 40960. The block ends the
        // limit before anything else is written, and text stays empty, failing the check below, if
        // nothing is thrown.
        FileSizeLimit limit(1000);
        try {
            WriteParameterFile(path, UnusualTable());
        } catch (const ParameterFileError& e) {
            text = e.what();
        }
    }
    // EFBIG has no wording of its own, so the message is the general one with the error's number.
    EXPECT_EQ(text, "I/O error " + std::to_string(EFBIG));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(temp_.Names(), std::vector<std::string>{"scene.per"});
}

TEST(FileErrorText, NamesTheCommonFailures) {
    const std::pair<int, std::string> cases[] = {
        {ENOSPC, "Disk full"},
        {EDQUOT, "Disk full"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {ENOENT, "File not found"},
        {ENOTDIR, "Invalid filename"},
        {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {EIO, "I/O error " + std::to_string(EIO)},
    };
    // The last case, EIO, stands for errors without their own wording, which give the number
    // instead.
    for (const auto& [error, text] : cases) EXPECT_EQ(FileErrorText(error), text) << error;
}

// --- Names -----------------------------------------------------------------------------------

struct NameCase {
    const char* chosen;
    // The file name up to its first dot with ".per" added, the folder part unchanged.
    const char* normalised;
    // The normalised file name without ".per", with a to z made capital.
    const char* label;
    const char* ownNameLabel;  ///< the label of the file opened under the name it was given
};

// "/x/run.v2.per" is cut at the first dot after the last slash, giving "/x/run.per" and the label
// "RUN". Its own-name label loses only the final ".per" and stays "RUN.V2". That ending is matched
// in lower case, so "scene.PER" keeps it as "SCENE.PER". Dots in folders, as in "my.scenes/queue",
// do not count.
TEST(ParameterNames, CutAtTheFirstDotOfTheFileNameOnly) {
    const NameCase cases[] = {
        {"walkers.per", "walkers.per", "WALKERS", "WALKERS"},
        {"/home/ann/walkers.per", "/home/ann/walkers.per", "WALKERS", "WALKERS"},
        {"/walkers.per", "/walkers.per", "WALKERS", "WALKERS"},  // a file at the root keeps its W
        {"a.b.per", "a.per", "A", "A.B"},
        {"/x/a.b.per", "/x/a.per", "A", "A.B"},
        {"/x/run.v2.per", "/x/run.per", "RUN", "RUN.V2"},
        {"/home/ann/my.scenes/walkers.per", "/home/ann/my.scenes/walkers.per", "WALKERS",
         "WALKERS"},
        {"my.scenes/queue", "my.scenes/queue.per", "QUEUE", "QUEUE"},
        {"noext", "noext.per", "NOEXT", "NOEXT"},
        {"/x/Mixed_Case-2.per", "/x/Mixed_Case-2.per", "MIXED_CASE-2", "MIXED_CASE-2"},
        {"/x/abcdefghijklmnopqrstuvwxyz.per", "/x/abcdefghijklmnopqrstuvwxyz.per",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},  // every letter, z too
        {"/x/caf\xc3\xa9.per", "/x/caf\xc3\xa9.per", "CAF\xc3\xa9", "CAF\xc3\xa9"},  // only a to z
        {"/x/scene.PER", "/x/scene.per", "SCENE", "SCENE.PER"},
        {"/x/.per", "/x/.per", "", ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(NormaliseParameterName(c.chosen), c.normalised) << c.chosen;
        EXPECT_EQ(NameLabelText(c.chosen), c.label) << c.chosen;
        EXPECT_EQ(OwnNameLabelText(c.chosen), c.ownNameLabel) << c.chosen;
    }
}

}  // namespace
}  // namespace vandro
