/*
 * Checks how an OutputFile treats its target, using real files, links, pipes and devices. For a
 * new or regular file, what is written stays out of sight until Commit puts it under the target's
 * name, and an object destroyed before that leaves the target as it was. A descriptor name, a pipe
 * or a device is written in place instead. A failed write is held until Commit throws it as an
 * OutputError, while a bad name throws from the constructor. Several tests also list the fixture's
 * temporary folder to catch leftover names.
 */
#include "base/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
  protected:
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Gives "" for a file that cannot be opened as well as for an empty one. On a pipe it blocks
    // until a writer has opened and then closed it.
    static std::string Text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void Write(const std::string& name, const std::string& text) const {
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before the caller goes on.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    // The error that opening `name` throws, or "" when it opens.
    static std::string OpenError(
        const std::string& name,
        OutputFile::OtherTargets others = OutputFile::OtherTargets::WriteInPlace) {
        try {
            // Takes the name as it stands, so callers add the folder with PathOf. An open that
            // succeeds is dropped uncommitted.
            OutputFile file(name, others);
            return "";
        } catch (const OutputError& e) {
            EXPECT_EQ(e.At(), OutputError::Stage::Open);
            return e.what();
        }
    }

    // Must stay declared before folder_, which is initialised from it.
    testing::TemporaryFolder temp_;
    const fs::path folder_ = temp_.Path();
};

using NameList = std::vector<std::string>;

TEST_F(OutputFileTest, ANewFileHasNoNameUntilItIsCommitted) {
    OutputFile file(PathOf("out.csv"));
    EXPECT_EQ(file.Kind(), OutputFile::Where::Replaced);
    EXPECT_TRUE(file.Seekable());
    file.Text() << "frame," << 1 << '\n';
    file.Write(std::string_view("raw\n"));  // after what the text stream holds
    EXPECT_EQ(temp_.Names(), NameList{});
    file.Commit();
    EXPECT_EQ(temp_.Names(), NameList{"out.csv"});
    EXPECT_EQ(Text(PathOf("out.csv")), "frame,1\nraw\n");
}

TEST_F(OutputFileTest, AnOldFileStaysUntilTheCommitAndKeepsItsPermissions) {
    Write("out.csv", "old");
    ::chmod(PathOf("out.csv").c_str(), 0640);
    {
        OutputFile abandoned(PathOf("out.csv"));
        abandoned.Write(std::string_view("never"));
    }  // not committed
    EXPECT_EQ(Text(PathOf("out.csv")), "old");
    OutputFile file(PathOf("out.csv"));
    file.Write(std::string_view("new"));
    EXPECT_EQ(Text(PathOf("out.csv")), "old");
    file.Commit();
    EXPECT_EQ(Text(PathOf("out.csv")), "new");
    // These three bits are the 0640 set above, so the replacement took over the old file's mode.
    EXPECT_EQ(fs::status(PathOf("out.csv")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(temp_.Names(), NameList{"out.csv"});
}

TEST_F(OutputFileTest, AKilledWriterLeavesNoNameBehind) {
    Write("out.per", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGKILL cannot be caught, so no destructor runs in the child: a temporary name in the folder
    // would be left behind. One writer has an old file to replace, the other has none.
    if (child == 0) {
        OutputFile first(PathOf("out.per"));
        OutputFile second(PathOf("new.per"));
        first.Write(std::string_view("half"));
        second.Write(std::string_view("half"));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(temp_.Names(), NameList{"out.per"});
    EXPECT_EQ(Text(PathOf("out.per")), "old");
}

TEST_F(OutputFileTest, TheFileCanBeSeekedInBeforeTheCommit) {
    OutputFile file(PathOf("video.mp4"));
    file.Write(std::string_view("....body"));
    // pwrite does not move the file offset. Were the eight bytes "....body" still buffered here,
    // they would land at offset 0 later and wipe out "head".
    ASSERT_EQ(::pwrite(file.Descriptor(), "head", 4, 0), 4);  // as a muxer writes its index
    file.Commit();
    EXPECT_EQ(Text(PathOf("video.mp4")), "headbody");
}

TEST_F(OutputFileTest, LinksAreFollowedADanglingOneToWhereItPoints) {
    Write("real.csv", "old");
    fs::create_symlink("real.csv", folder_ / "link.csv");
    fs::create_directory(folder_ / "sub");
    // A relative link counts from its own folder, so this one points to made.csv beside sub, which
    // does not exist yet.
    fs::create_symlink("../made.csv", folder_ / "sub" / "dangling.csv");
    for (const char* name : {"link.csv", "sub/dangling.csv"}) {
        OutputFile file(PathOf(name));
        file.Write(std::string_view("new"));
        file.Commit();
    }
    // Renaming a new file onto the link's own name would have turned the link into a regular file.
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "sub" / "dangling.csv"));
    EXPECT_EQ(Text(PathOf("real.csv")), "new");
    EXPECT_EQ(Text(PathOf("made.csv")), "new");
}

TEST_F(OutputFileTest, ADescriptorNameIsWrittenThroughThatDescriptorAndNeverReplaced) {
    // A log opened for appending, as ">> log.txt" opens it, reached as /dev/fd/N.
    Write("log.txt", "line 1\n");
    const int log = ::open(PathOf("log.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(log, 0);
    struct stat before {};
    ::fstat(log, &before);
    {
        OutputFile file("/dev/fd/" + std::to_string(log));
        EXPECT_EQ(file.Kind(), OutputFile::Where::InPlace);
        // Not seekable although the log is a regular file: with O_APPEND each write goes to the
        // end, wherever the offset stands.
        EXPECT_FALSE(file.Seekable());
        file.Write(std::string_view("line 2\n"));
        file.Commit();
    }
    EXPECT_EQ(::write(log, "line 3\n", 7), 7);  // the descriptor itself stays open
    ::close(log);
    struct stat after {};
    ::stat(PathOf("log.txt").c_str(), &after);
    // The same inode number shows that the log was written to, not replaced by another file of
    // that name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Text(PathOf("log.txt")), "line 1\nline 2\nline 3\n");
}

TEST_F(OutputFileTest, DevicesAndPipesAreWrittenInPlace) {
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    // The reader needs a process of its own, because opening a pipe for writing waits until
    // someone opens it for reading.
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        const std::string text = Text(PathOf("pipe"));
        ::_exit(text == "through the pipe" ? 0 : 1);
    }
    {
        // The block ends the writer's life before waitpid. With the writing end still open, the
        // reader would never see the end of its input and both processes would wait forever.
        OutputFile pipe(PathOf("pipe"));
        EXPECT_EQ(pipe.Kind(), OutputFile::Where::InPlace);
        pipe.Write(std::string_view("through the pipe"));
        pipe.Commit();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_fifo(folder_ / "pipe"));

    OutputFile null("/dev/null");
    null.Write(std::string_view("gone"));
    EXPECT_NO_THROW(null.Commit());
    EXPECT_EQ(OutputFile("-").Kind(), OutputFile::Where::StandardOutput);
}

TEST_F(OutputFileTest, AFailedWriteIsKeptAndReportedByTheCommit) {
    OutputFile full("/dev/full");
    full.Text() << std::string(100000, 'x');  // more than the text buffer: written at once
    EXPECT_TRUE(full.Failed());
    // A write after the failure must neither throw nor hide the first error, which Commit reports
    // below.
    full.Write(std::string_view("later"));
    try {
        full.Commit();
        ADD_FAILURE() << "a write to /dev/full succeeded";
    } catch (const OutputError& e) {
        EXPECT_EQ(e.At(), OutputError::Stage::Write);
        EXPECT_EQ(e.ErrorNumber(), ENOSPC);
        EXPECT_STREQ(e.what(), "cannot be written (Disk full)");
    }

    // A writer of its own tells its failure; the old file stays.
    Write("picture.png", "old");
    OutputFile picture(PathOf("picture.png"));
    picture.RecordFailure(EIO);
    EXPECT_THROW(picture.Commit(), OutputError);
    EXPECT_EQ(Text(PathOf("picture.png")), "old");
    EXPECT_EQ(temp_.Names(), NameList{"picture.png"});
}

TEST_F(OutputFileTest, AReplacedFileIsSyncedWholeBeforeItIsNamedAndItsFolderAfter) {
    // What the target holds and what the new file holds at each sync.
    std::vector<std::string> syncs;
    // Builds sync hooks that log what they see in place of real syncing. syncResult is captured by
    // value because it is gone once this lambda returns; syncs is held by reference and must
    // outlive the OutputFile.
    const auto watching = [&](int syncResult) {
        return OutputSyncs{
            [&, syncResult](int fd) {
                struct stat info {};
                ::fstat(fd, &info);
                // The size shows whether buffered text had reached the descriptor before the sync:
                // "new rows" must count as 8 bytes.
                syncs.push_back("file of " + std::to_string(info.st_size) +
                                " bytes; the target holds " + Text(PathOf("out.csv")));
                // Fails the way fsync does, with -1 and the reason in errno.
                if (syncResult != 0) errno = EIO;
                return syncResult;
            },
            [&](const std::string& folder) {
                EXPECT_EQ(fs::path(folder), folder_);
                syncs.push_back("folder; the target holds " + Text(PathOf("out.csv")));
            }};
    };
    Write("out.csv", "old");
    {
        OutputFile file(PathOf("out.csv"), OutputFile::OtherTargets::WriteInPlace, watching(0));
        file.Text() << "new rows";
        file.Commit();
    }
    // The order is the point: the file is synced while the target still reads "old", and the
    // folder only once the new name is in place.
    EXPECT_EQ(syncs, (NameList{"file of 8 bytes; the target holds old",
                               "folder; the target holds new rows"}));

    // A sync that fails is a failed write: the old file stays.
    syncs.clear();
    OutputFile failing(PathOf("out.csv"), OutputFile::OtherTargets::WriteInPlace, watching(-1));
    failing.Text() << "lost";
    EXPECT_THROW(failing.Commit(), OutputError);
    // A single entry, so the folder is not synced after the failed file sync. The target still
    // holds what the first commit put there.
    EXPECT_EQ(syncs, NameList{"file of 4 bytes; the target holds new rows"});
    EXPECT_EQ(temp_.Names(), NameList{"out.csv"});

    // Written in place, nothing is synced: there is no file to replace.
    syncs.clear();
    OutputFile device("/dev/null", OutputFile::OtherTargets::WriteInPlace, watching(0));
    device.Commit();
    EXPECT_EQ(syncs, NameList{});
}

TEST_F(OutputFileTest, BadNamesAreRefusedWhenOpened) {
    fs::create_directory(folder_ / "folder");
    Write("file", "");
    // The link names itself, so resolving it can never end and must stop with an error.
    fs::create_symlink("loop", folder_ / "loop");
    EXPECT_EQ(OpenError(""), "the file name is empty");
    EXPECT_EQ(OpenError(PathOf("folder")), "is a folder");
    EXPECT_EQ(OpenError(PathOf("missing/out.csv")),
              "cannot create the file (No such file or directory)");
    EXPECT_EQ(OpenError(PathOf("file/out.csv")), "cannot create the file (Not a directory)");
    EXPECT_EQ(OpenError(PathOf("loop")),
              "cannot create the file (Too many levels of symbolic links)");
    // Relies on descriptor 1000 not being open in the test process.
    EXPECT_EQ(OpenError("/dev/fd/1000"), "cannot create the file (Bad file descriptor)");
    // The window replaces regular files only; "-" is a name like any other for it.
    EXPECT_EQ(OpenError("/dev/null", OutputFile::OtherTargets::Refuse), "not a regular file");
    EXPECT_EQ(OpenError("/dev/stdout", OutputFile::OtherTargets::Refuse), "not a regular file");
    const fs::path before = fs::current_path();
    // "-" is a relative name here, so the file would be made in the current folder. That folder
    // belongs to the whole process and is put back afterwards for the later tests.
    fs::current_path(folder_);
    {
        OutputFile dash("-", OutputFile::OtherTargets::Refuse);
        EXPECT_EQ(dash.Kind(), OutputFile::Where::Replaced);
    }
    fs::current_path(before);
    // Neither the refused opens nor the uncommitted "-" left a name behind.
    EXPECT_EQ(temp_.Names(), (NameList{"file", "folder", "loop"}));
}

TEST_F(OutputFileTest, AReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    Write("kept.per", "old");
    ::chmod(PathOf("kept.per").c_str(), 0444);
    // Renaming over a file needs write permission on its folder only, so the rename alone would
    // succeed. The refusal has to come from the 0444 mode of the file itself.
    EXPECT_EQ(OpenError(PathOf("kept.per")), "cannot create the file (Permission denied)");
    EXPECT_EQ(Text(PathOf("kept.per")), "old");
}

}  // namespace
}  // namespace vandro
