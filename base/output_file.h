#pragma once
// An output file of a run (a trajectory, a picture, a saved table, a video): opened before the
// run, so that a bad name is found before any work is done; written while or after the run;
// and committed at the end, so that a failed or killed run never leaves half a file under the
// name, and a working output is written even when another one fails.
//
// Where the bytes go depends on what the name leads to, symbolic links followed (a dangling
// link too: the file is created where it points):
//   - "-": standard output, written in place.
//   - A regular file, or no file yet: the bytes go to a new file in the target's folder that
//     has no name at first (O_TMPFILE on Linux), so that a killed process leaves nothing
//     behind. Commit syncs it and gives it the target's name, replacing an old file in one
//     step; until then an old file is untouched. Where the file system has no nameless files,
//     a hidden ".vandro-save-XXXXXXXXXX" beside the target takes their place (removed on
//     failure, but left behind by a killed process). An existing file keeps its permission
//     bits; a new one gets the user's usual ones (the umask's); an existing file that may not
//     be written is not replaced.
//   - Anything else: a device (/dev/null, /dev/full, a terminal), a pipe, /dev/stdout or
//     /dev/fd/N (written through that very descriptor, so a log appended to with ">>" keeps
//     its lines) or another process's descriptor under /proc: written in place and never
//     replaced by a rename. A folder is refused.
//
// Typical use, with one message a failed output:
//
//     std::optional<OutputFile> csv;
//     try { csv.emplace(name); } catch (const OutputError& e) { report(e); return; }
//     ...  csv->Text() << "frame,person\n";             // while the run goes on
//     try { csv->Commit(); } catch (const OutputError& e) { report(e); }
//
// A writer of its own (an image encoder, a video muxer) writes through Descriptor(), seeks
// only when Seekable(), and tells a failure with RecordFailure so that Commit reports it.
//
// Errors are kept, not thrown, while writing: the first failed write marks the output failed,
// later writes to it do nothing, and Commit throws the first error. So a run that fills the
// disk with its trajectory still computes and writes its other outputs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vandro {

/// A failure of an output: what went wrong, at which stage, and the errno behind it.
class OutputError : public std::runtime_error {
  public:
    enum class Stage {
        Open,   ///< nothing was created: a bad name, a missing or read-only folder
        Write,  ///< a write or the final sync failed (a full disk, an I/O error)
        Place,  ///< the complete file could not be given its name
    };
    /// `reason` is the whole text the user sees after the name, for example
    /// "cannot be written (Disk full)".
    OutputError(Stage stage, int errorNumber, const std::string& reason)
        : std::runtime_error(reason), stage_(stage), errorNumber_(errorNumber) {}
    Stage At() const { return stage_; }
    int ErrorNumber() const { return errorNumber_; }  ///< 0 when no errno applies

  private:
    Stage stage_;
    int errorNumber_;
};

/// What a full disk reads as in the messages of the runner and of the window's saves.
inline constexpr const char* kDiskFullText = "Disk full";

/// How an errno reads in a message: kDiskFullText for ENOSPC, otherwise the system's text.
std::string OutputErrorText(int errorNumber);

/// What an output's name leads to, so that two names of one file are told from two files:
/// the device and inode of the file the name reaches once its links are followed (standard
/// output's own for "-" and for the names of its descriptor, such as /dev/stdout), or for a
/// file that is not there yet, those of its folder with the name it would get there.
struct OutputTarget {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string newName;  ///< the file's name in its folder when it is not there yet

    bool operator==(const OutputTarget&) const = default;
};

/// The target of the output `name`. None for a name that leads nowhere known yet (opening it
/// says why) and for the null device, which any number of outputs may share.
std::optional<OutputTarget> TargetOf(const std::string& name);

/// The two syncs that make a replaced file outlast a crash: its bytes before it gets its name,
/// then its folder, so that the new name lasts too. A seam, so that a test can watch them.
struct OutputSyncs {
    std::function<int(int fd)> file;                        ///< 0, or -1 with errno, as fsync
    std::function<void(const std::string& folder)> folder;  ///< best effort
};

/// The syncs of the system: fsync of the file's descriptor, fsync of the folder opened.
OutputSyncs SystemSyncs();

class OutputFile {
  public:
    enum class Where {
        StandardOutput,  ///< "-", or a name for the program's own standard output
        InPlace,         ///< a device, a pipe or another descriptor, written as it is
        Replaced,        ///< a regular file (or none yet), replaced whole by Commit
    };
    /// What to do with a target that is not a regular file.
    enum class OtherTargets {
        WriteInPlace,  ///< as the runner does: "--save /dev/null" or a pipe work
        Refuse,        ///< as the window does: its saves only ever replace regular files
    };

    /// What the bytes of a regular file go to until Commit.
    enum class Temporary {
        Nameless,  ///< a file without a name where the file system has them, as above
        /// always the hidden file beside the target, for a writer that opens the file by its
        /// name (an SQLite database); a killed process leaves it behind
        Named,
    };

    /// Opens the output `name` as described above: standard output for "-", otherwise the
    /// target the name leads to. Throws OutputError (Stage::Open) for an empty name, a folder,
    /// a missing or unwritable folder, a read-only existing file, a refused non-regular target
    /// and too many links. May block while a pipe has no reader, as any writer to it does.
    /// `syncs` are called by Commit for a replaced file. With Temporary::Named, targets that
    /// are not regular files are refused.
    explicit OutputFile(std::string name, OtherTargets others = OtherTargets::WriteInPlace,
                        OutputSyncs syncs = SystemSyncs(),
                        Temporary temporary = Temporary::Nameless);
    /// Abandons the output when it was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Name() const { return name_; }  ///< as given
    /// With Temporary::Named: the path of the hidden file the bytes go to until Commit. A
    /// writer that opens it must have closed it before Commit.
    const std::string& TemporaryPath() const { return namedTemp_; }
    Where Kind() const { return where_; }
    /// True when the bytes go to a regular file that may be seeked in (Kind() Replaced): an
    /// MP4 muxer may write its index at the start after the rest.
    bool Seekable() const { return where_ == Where::Replaced; }

    /// A buffered text stream onto the output. Its buffer is written out before any other
    /// write, by Descriptor() and by Commit().
    std::ostream& Text();
    /// Appends bytes. A failure is kept (see above).
    void Write(std::span<const unsigned char> bytes);
    void Write(std::string_view bytes);
    /// The descriptor the bytes go to, after what Text() holds is written out; for writers of
    /// their own. Stays owned by this object: do not close it.
    int Descriptor();
    /// Marks the output failed with an errno, for writers of their own; the first one counts.
    void RecordFailure(int errorNumber);
    bool Failed() const { return failure_ != 0; }

    /// Finishes the output: writes out the buffer, syncs a regular file and gives it the
    /// target's name, then syncs its folder. Throws OutputError with the first write error, or one
    /// of the sync or the naming; the output is abandoned then. Call at most once.
    void Commit();
    /// Drops the output: a file not yet named is removed, a descriptor closed. What was written
    /// in place (to a device, a pipe, standard output) stays written.
    void Abandon() noexcept;

  private:
    class TextBuffer;
    void FlushText();
    void WriteOut(std::span<const unsigned char> bytes);  ///< past the text buffer
    void Place();

    std::string name_;
    OutputSyncs syncs_;
    Where where_ = Where::Replaced;
    int fd_ = -1;
    std::string target_;     ///< Replaced: the path the file gets
    std::string namedTemp_;  ///< Replaced without O_TMPFILE: the hidden file's path
    bool targetExisted_ = false;
    int failure_ = 0;    ///< the first write errno, 0 while none
    bool done_ = false;  ///< committed or abandoned
    std::unique_ptr<TextBuffer> textBuffer_;
    std::unique_ptr<std::ostream> text_;
};

}  // namespace vandro
