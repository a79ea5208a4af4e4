/*
 * Checks that a note file survives being loaded into a memo and saved again, with unusual line
 * ends and non-UTF-8 bytes intact. The tests write raw bytes to a temporary folder, let NoteFile
 * load them into a QPlainTextEdit, sometimes edit the memo, then save and compare the bytes on
 * disk. The same NoteFile has to do both the Load and the Save, because what it met on loading
 * decides how, and whether, it writes. The last part makes a file unreadable and expects Save to
 * refuse until that file is gone.
 */
#include "ui/note_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;

class NoteFileTest : public ::testing::Test {
  protected:
    // Binary mode keeps every CR and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before the next Load.
    void Put(const std::string& bytes) {
        std::ofstream(folder / "Editing.txt", std::ios::binary) << bytes;
    }
    // A missing file gives an empty string, just as an empty file does.
    std::string Bytes() const {
        std::ifstream in(folder / "Editing.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Puts the cursor at the start of line `line` of the memo and types `text` there.
    void TypeAtLine(int line, const QString& text) {
        QTextCursor cursor(memo.document()->findBlockByNumber(line));
        cursor.insertText(text);
    }

    testing::TemporaryFolder temp_;
    // Member order matters: the folder path comes from temp_, and note is built from the path.
    const fs::path folder = temp_.Path();
    NoteFile note{folder, "Editing.txt"};
    QPlainTextEdit memo;
};

struct RoundTrip {
    const char* name;
    std::string bytes;
    int lines;  ///< the memo's lines
};

// Literals are split after some hex escapes because an escape takes in every hex digit that
// follows: "\xa0" joined to "break" would swallow the b. The NUL case passes its length, 6, since
// a plain literal would stop at the NUL.
const RoundTrip kRoundTrips[] = {
    {"LinesEndingInLf", "first\nsecond\n", 2},
    {"NoLineEndAfterTheLast", "first\nlast", 2},
    {"Empty", "", 1},
    {"OneEmptyLine", "\n", 1},
    {"AnEmptyLastLine", "text\n\n", 2},
    {"CrLf", "dos\r\nlines\r\n", 2},
    {"LoneCr", "old mac\rline\n", 2},
    {"MixedLineEnds", "a\r\nb\nc\rd", 4},
    {"NoBreakSpace",
     "no\xc2\xa0"
     "break\n",
     1},
    {"LineAndParagraphSeparators", "line\xe2\x80\xa8sep\xe2\x80\xa9para\n", 2},
    {"ByteOrderMark",
     "\xef\xbb\xbf"
     "marked\n",
     1},
    {"FrameMarks",
     "a\xef\xb7\x90"
     "b\xef\xb7\x91"
     "c\n",
     3},
    {"Latin1WithNoBreakSpaceAndLoneCr",
     "Gr\xfc\xdf"
     "e\xa0"
     "\xe0\rtous\n",
     2},
    {"NulAndControls", std::string("a\0b\x01\x7f\n", 6), 1},
};

class NoteRoundTripTest : public NoteFileTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(NoteRoundTripTest, ComesBackByteForByteWhenNotEdited) {
    Put(GetParam().bytes);
    note.Load(memo);
    EXPECT_EQ(memo.document()->blockCount(), GetParam().lines);
    note.Save(memo);
    EXPECT_EQ(Bytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(NoteFiles, NoteRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(NoteFileTest, AnEditedLineLeavesTheOthersAsTheyWere) {
    Put("keep\r\nedit\rkeep\xc2\xa0too\xe2\x80\xa9last");
    note.Load(memo);
    TypeAtLine(1, "my ");
    note.Save(memo);
    EXPECT_EQ(Bytes(), "keep\r\nmy edit\rkeep\xc2\xa0too\xe2\x80\xa9last");
}

// The file's first end is CRLF, so both "two", which had none, and the new last line get CRLF.
TEST_F(NoteFileTest, LinesTheUserMakesEndAsTheFilesFirstLineDoes) {
    Put("one\r\ntwo");
    note.Load(memo);
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText("\nthree");
    note.Save(memo);
    EXPECT_EQ(Bytes(), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(NoteFileTest, AMissingFileShowsTheFallbackAndIsWrittenWithLineEnds) {
    std::ofstream(folder / "shipped.txt", std::ios::binary) << "shipped help\n";
    note.Load(memo, folder / "shipped.txt");
    EXPECT_TRUE(note.Missing());
    EXPECT_EQ(memo.toPlainText(), "shipped help");
    note.Save(memo);
    EXPECT_FALSE(note.Missing());
    EXPECT_EQ(Bytes(), "shipped help\n");

    fs::remove(folder / "Editing.txt");
    // A new object carries over nothing from the earlier load and save.
    NoteFile fresh(folder, "Editing.txt");
    fresh.Load(memo);
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    fresh.Save(memo);
    EXPECT_EQ(Bytes(), "");  // nothing typed, nothing written
    memo.insertPlainText("typed");
    fresh.Save(memo);
    EXPECT_EQ(Bytes(), "typed\n");
}

// A note file this process may write but not read, as the user's own file of mode 0200. Root
// passes over permission bits: as root the file belongs to another user, as whom the process
// reads it.
class UnreadableNote {
  public:
    static constexpr uid_t kOtherUser = 65534;

    UnreadableNote(const fs::path& folder, const fs::path& file) {
        // Mode 0711 lets the other user pass through the folder to reach the file.
        if (::geteuid() == 0) {
            asOther_ = ::chown(file.c_str(), kOtherUser, kOtherUser) == 0 &&
                       ::chmod(folder.c_str(), 0711) == 0;
        }
        ::chmod(file.c_str(), 0200);
    }
    /// False when the process cannot read as another user where it would have to.
    bool Usable() const { return ::geteuid() != 0 || asOther_; }

    /// Runs `read` as the user the file cannot be read by.
    template <class Read>
    void Reading(Read read) {
        // Only the effective user changes, so root can be taken back afterwards. The callback must
        // keep its exceptions to itself, or the switch back is skipped.
        if (asOther_ && ::seteuid(kOtherUser) != 0) asOther_ = false;
        read();
        if (asOther_) EXPECT_EQ(::seteuid(0), 0);
    }

  private:
    bool asOther_ = false;
};

TEST_F(NoteFileTest, AFileThatCouldNotBeReadIsNotWrittenOverWhileItIsThere) {
    Put("notes nobody saw\n");
    UnreadableNote unreadable(folder, folder / "Editing.txt");
    if (!unreadable.Usable()) GTEST_SKIP() << "cannot read as another user";
    unreadable.Reading([&] { EXPECT_THROW(note.Load(memo), std::runtime_error); });
    try {
        // The process has permission to write here, so only NoteFile's own refusal protects the
        // file.
        note.Save(memo);
        ADD_FAILURE() << "the unread file was written over";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot create file Editing.txt: the file there could not be read and is "
                     "kept as it is");
    }
    ::chmod((folder / "Editing.txt").c_str(), 0600);
    EXPECT_EQ(Bytes(), "notes nobody saw\n");

    fs::remove(folder / "Editing.txt");  // gone: the memo's text may take its place
    memo.setPlainText("new notes");
    note.Save(memo);
    EXPECT_EQ(Bytes(), "new notes\n");
}

}  // namespace
}  // namespace vandro
