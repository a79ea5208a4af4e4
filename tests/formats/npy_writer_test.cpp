// NumPy's file header as the writer makes it, and the count of rows put right at the end.
#include "formats/npy_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

// Checks the array file writer from two sides: the header text on its own, and whole files written
// through it. The fields here and the bytes from the row helper describe the same packed record, 8
// bytes of integer and 4 of float, so a change to one needs the other changed too. The header's
// fixed length is what lets a finished file have its row count replaced in place, and a pipe shows
// the case where that cannot be done.
const std::vector<NpyField> kFields = {{"frame", "<i8"}, {"x", "<f4"}};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NpyHeader, IsAlignedAndTheSameLengthForAnyCount) {
    const std::string none = NpyHeader(kFields, 0);
    const std::string most = NpyHeader(kFields, 18446744073709551615ull);
    EXPECT_EQ(none.size() % 64, 0u);
    EXPECT_EQ(none.size(), most.size());
    // The length 8 is given because the text ends in a zero byte, which a plain C string would
    // drop.
    EXPECT_EQ(none.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
    // The casts keep a byte of 128 or more from turning negative where char is signed.
    const std::size_t length =
        static_cast<unsigned char>(none[8]) + 256u * static_cast<unsigned char>(none[9]);
    EXPECT_EQ(length, none.size() - 10);
    EXPECT_EQ(none.back(), '\n');
    EXPECT_NE(most.find("{'descr': [('frame', '<i8'), ('x', '<f4')], 'fortran_order': False, "
                        "'shape': (18446744073709551615,), }"),
              std::string::npos);
}

std::vector<unsigned char> Rows(int count) {
    std::vector<unsigned char> rows;
    for (int k = 0; k < count; ++k) {
        AppendLittleEndian(rows, std::int64_t{k});
        AppendLittleEndian(rows, 0.5f * static_cast<float>(k));
    }
    return rows;
}

TEST(NpyWriter, AFileGetsTheCountOfTheRowsWritten) {
    testing::TemporaryFolder folder;
    const std::string path = folder.In("short.npy");
    {
        OutputFile out(path);
        NpyWriter npy(out, kFields, 10);  // the run ended early: three rows
        npy.WriteRows(Rows(3));
        npy.Finish();
        out.Commit();
    }
    const std::string header = NpyHeader(kFields, 3);
    const std::string text = FileText(path);
    // Stops the test here on a wrong size, since substr below throws when its start lies past the
    // end.
    ASSERT_EQ(text.size(), header.size() + 3 * 12);
    EXPECT_EQ(text.substr(0, header.size()), header);
    const std::vector<unsigned char> rows = Rows(3);
    EXPECT_EQ(text.substr(header.size()), std::string(rows.begin(), rows.end()));
}

TEST(NpyWriter, APipeToldAnotherCountFails) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Opening the path gives the pipe a second write descriptor, so the first can be closed. The
    // read end stays open to the end, as writing to a pipe without a reader raises SIGPIPE.
    OutputFile out("/proc/self/fd/" + std::to_string(ends[1]));
    ::close(ends[1]);
    NpyWriter npy(out, kFields, 2);
    npy.WriteRows(Rows(1));
    // The header has already promised two rows and a pipe cannot seek back to it. Finish reports
    // this through Failed, and only Commit throws.
    npy.Finish();
    EXPECT_TRUE(out.Failed());
    EXPECT_THROW(out.Commit(), OutputError);
    ::close(ends[0]);
}

}  // namespace
}  // namespace vandro
