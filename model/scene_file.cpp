/*
 * Turns a scene (a person table, its options and its layout) into one little-endian byte stream
 * and back. The stream is a header, one fixed-size record a person, then tagged sections padded to
 * 8 bytes. Writing checks the scene first, then hands pieces to a sink in file order. Reading goes
 * through Decode, which pulls bytes strictly forward from a memory or file source: header,
 * records, then sections until the stated size is used up. Since no source can go back, a decoding
 * step must consume exactly the bytes it accounts for. Bad content ends in a SceneFileError, bad
 * arguments to the writer in std::invalid_argument.
 */
#include "model/scene_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "base/file_descriptor.h"
#include "base/number_text.h"
#include "model/little_endian.h"
#include "model/parameter_file.h"
#include "model/scene_file_layout.h"

namespace vandro {
namespace {

using Kind = SceneFileError::Kind;

// Where each header field lies.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kPersonsAt = 12;
constexpr std::size_t kFileSizeAt = 16;
constexpr std::size_t kFlagsAt = 24;
constexpr std::size_t kUpdateAt = 28;
constexpr std::size_t kRangeAt = 32;
constexpr std::size_t kNormAt = 40;
// From here to the end of the 64-byte header the bytes must be zero; DecodeHeader refuses a file
// where they are not.
constexpr std::size_t kReservedAt = 48;

// The option flags: which of the optional values are given.
constexpr std::uint32_t kRangeGiven = 1;
constexpr std::uint32_t kNormGiven = 2;
constexpr std::uint32_t kObstaclesFixed = 4;
constexpr std::uint32_t kKnownFlags = kRangeGiven | kNormGiven | kObstaclesFixed;

// Stored in the header's update field. DecodeOptions refuses other numbers, so a new update order
// needs its own code here and a branch both there and in EncodeHeader.
constexpr std::uint32_t kSequentialCode = 0;
constexpr std::uint32_t kSimultaneousCode = 1;

using Tag = std::array<unsigned char, 4>;
/// The persons sought, one signed 32-bit number a person, in a scene of more than 32768.
constexpr Tag kSeekTargetsTag = {'S', 'E', 'E', 'K'};
constexpr std::size_t kTargetBytes = 4;
/// The scene's scale: metres a unit and seconds a frame, two doubles. The step reads neither, so
/// a program that does not know the section may skip it: its tag begins with a small letter.
constexpr Tag kUnitsTag = {'u', 'n', 'i', 't'};
constexpr std::size_t kUnitsBytes = 16;
/// The measurement areas and lines, world units as doubles; skipped like the scale.
constexpr Tag kMeasurementTag = {'m', 'e', 'a', 's'};

// Records are read and written this many at a time: 640 KiB.
constexpr std::size_t kRecordsPerChunk = 4096;

void Put32(unsigned char* out, std::uint32_t value) { PutLittleEndian(out, value, 4); }
void Put64(unsigned char* out, std::uint64_t value) { PutLittleEndian(out, value, 8); }
std::uint32_t Get32(const unsigned char* in) {
    return static_cast<std::uint32_t>(GetLittleEndian(in, 4));
}
std::uint64_t Get64(const unsigned char* in) { return GetLittleEndian(in, 8); }

// Rounds up to a multiple of 8: 0 stays 0, 13 becomes 16, 16 stays 16. The sum wraps for lengths
// within 7 of the 64-bit limit (2^64 - 1 gives 0), so a length taken from a file must be compared
// with the room left before this result is relied on.
std::uint64_t PaddedTo8(std::uint64_t bytes) { return (bytes + 7) / 8 * 8; }

// The bound itself still fits the records: 32768 persons need no extra section, 32769 do. The
// sizes computed here must agree with the table's HasWideTargets, by which the writer and the
// reader decide on the section.
bool NeedsTargetColumn(std::uint64_t persons) { return persons > kRecordTargetPersons; }

// Counts head, targets and padding. For 32769 persons that is 16 + 131080 = 131096 bytes, the
// 131076 bytes of targets being padded by 4.
std::uint64_t TargetSectionBytes(std::uint64_t persons) {
    if (!NeedsTargetColumn(persons)) return 0;
    return kSectionHeaderBytes + PaddedTo8(persons * kTargetBytes);
}

// The least size a file of this many persons can have: the optional sections come on top.
// DecodeHeader uses it as a lower bound and EncodeHeader as the base of the stated size.
std::uint64_t FileSizeFor(std::uint64_t persons) {
    return kSceneFileHeaderBytes + persons * kRecordBytes + TargetSectionBytes(persons);
}

// Makes a tag printable for messages, since a damaged file may hold any bytes there. Printable
// ASCII is kept; other bytes, and the quote and backslash that would confuse the quoting, become
// hex escapes, so a line feed shows as \x0a.
std::string TagText(const Tag& tag) {
    std::string text;
    for (const unsigned char c : tag) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            static const char* kHex = "0123456789abcdef";
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return "\"" + text + "\"";
}

// A tag is four ASCII letters or digits, beginning with a letter.
bool IsTag(const Tag& tag) {
    // Plain ASCII ranges rather than the C library's character tests, so the answer does not
    // depend on the locale.
    const auto letter = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    return letter(tag[0]) && std::all_of(tag.begin() + 1, tag.end(),
                                         [&](unsigned char c) { return letter(c) || digit(c); });
}

// A section a program that does not know it must refuse: its tag begins with a capital letter.
bool MustBeUnderstood(const Tag& tag) { return tag[0] >= 'A' && tag[0] <= 'Z'; }

// Why the options cannot be stored, if they cannot: the values a scene file refuses.
std::optional<std::string> OptionsProblem(const SceneOptions& options) {
    // The test is written as the negation of what is allowed, so NaN and the infinities fail along
    // with negative numbers. Zero is allowed for the range but not for the norm below.
    // DecodeOptions applies the same two limits, so what passes here can be read back.
    if (options.avoidRange && !(std::isfinite(*options.avoidRange) && *options.avoidRange >= 0)) {
        return "avoid_range must be a finite number of at least 0";
    }
    if (options.avoidNorm && !(std::isfinite(*options.avoidNorm) && *options.avoidNorm > 0)) {
        return "avoid_norm must be a finite number above 0";
    }
    if (const auto problem = UnitsProblem(options.units)) return problem;
    return GeometryProblem(options.measurement);
}

// Appends the double's exact bits, so the value read back is identical and not a rounded text
// form. The position is taken before the resize, and the address after it, because growing may
// move the buffer.
void PutDouble(std::vector<unsigned char>& out, double value) {
    const std::size_t at = out.size();
    out.resize(at + 8);
    Put64(&out[at], std::bit_cast<std::uint64_t>(value));
}

void PutCount(std::vector<unsigned char>& out, std::size_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    Put32(&out[at], static_cast<std::uint32_t>(value));
}

// The scale's section: none for the default scale.
std::vector<unsigned char> UnitsPayload(const SceneOptions& options) {
    // An empty payload means that no section is written at all (see OptionSections). The reader
    // then leaves the units as SceneOptions sets them, which is this same default.
    if (options.units == SceneUnits{}) return {};
    std::vector<unsigned char> payload;
    PutDouble(payload, options.units.metresPerUnit);
    PutDouble(payload, options.units.secondsPerFrame);
    return payload;
}

// The measurement section: the counts of areas and lines (two 32-bit numbers); each area's
// count of corners and 4 zero bytes, then its corners as x, y doubles; each line's from and to
// as x, y doubles. None without areas or lines.
std::vector<unsigned char> MeasurementPayload(const SceneOptions& options) {
    // One triangle and one line take 8 bytes of counts, 8 + 48 for the triangle and 32 for the
    // line: 96 in all. ReadMeasurement walks the same layout, so a change here must be made there
    // too.
    const MeasurementGeometry& geometry = options.measurement;
    if (geometry.Empty()) return {};
    std::vector<unsigned char> payload;
    PutCount(payload, geometry.areas.size());
    PutCount(payload, geometry.lines.size());
    for (const MeasurementArea& area : geometry.areas) {
        PutCount(payload, area.corners.size());
        // The four zero bytes keep the doubles that follow at a multiple of 8 within the payload.
        // The reader refuses anything but zero here.
        PutCount(payload, 0);
        for (const WorldPoint& p : area.corners) {
            PutDouble(payload, p.x);
            PutDouble(payload, p.y);
        }
    }
    for (const MeasurementLine& line : geometry.lines) {
        for (const WorldPoint& p : {line.from, line.to}) {
            PutDouble(payload, p.x);
            PutDouble(payload, p.y);
        }
    }
    return payload;
}

// The sections after the seek targets, as tag and payload, in the order they are written: the
// scale, the measurement geometry, then the layout and the periodic spans.
std::vector<std::pair<Tag, std::vector<unsigned char>>> OptionSections(const SceneOptions& options,
                                                                       const SceneLayout& layout) {
    std::vector<std::pair<Tag, std::vector<unsigned char>>> sections;
    if (auto units = UnitsPayload(options); !units.empty()) {
        sections.emplace_back(kUnitsTag, std::move(units));
    }
    if (auto measurement = MeasurementPayload(options); !measurement.empty()) {
        sections.emplace_back(kMeasurementTag, std::move(measurement));
    }
    // Unlike the two sections above, these are taken over as they come, without a test for an
    // empty payload: LayoutSections decides which sections exist.
    for (FileSection& section : LayoutSections(options, layout)) {
        sections.emplace_back(section.tag, std::move(section.payload));
    }
    return sections;
}

// Builds the payloads merely to measure them. It costs a second build, but the size in the header
// then comes from the same code that EncodeSceneFile writes from, and the two must match to the
// byte or the file is refused on reading.
std::uint64_t OptionSectionBytes(const SceneOptions& options, const SceneLayout& layout) {
    std::uint64_t bytes = 0;
    for (const auto& [tag, payload] : OptionSections(options, layout)) {
        bytes += kSectionHeaderBytes + PaddedTo8(payload.size());
    }
    return bytes;
}

std::array<unsigned char, kSceneFileHeaderBytes> EncodeHeader(const PersonTable& table,
                                                              const SceneOptions& options,
                                                              const SceneLayout& layout) {
    // Starts from zeros, so the reserved bytes at the end need no code of their own.
    std::array<unsigned char, kSceneFileHeaderBytes> header{};
    std::copy(kSceneFileMagic.begin(), kSceneFileMagic.end(), header.begin());
    Put32(&header[kVersionAt], kSceneFileVersion);
    Put32(&header[kPersonsAt], static_cast<std::uint32_t>(table.Count()));
    // The whole file's size, known before any record is written, because the sink takes bytes in
    // order and the header cannot be filled in afterwards.
    Put64(&header[kFileSizeAt], SceneFileSize(table.Count()) + OptionSectionBytes(options, layout));
    // With a range given, no norm and fixed obstacles, the flags are 1 + 4 = 5.
    const std::uint32_t flags =
        (options.avoidRange ? kRangeGiven : 0) | (options.avoidNorm ? kNormGiven : 0) |
        (options.obstacles == ObstaclePlacement::Fixed ? kObstaclesFixed : 0);
    Put32(&header[kFlagsAt], flags);
    Put32(&header[kUpdateAt],
          options.update == UpdateOrder::Simultaneous ? kSimultaneousCode : kSequentialCode);
    // A missing value is stored as 0.0, whose bits are all zero. The flag tells it from a range of
    // 0 that was really given, and DecodeOptions refuses non-zero bytes under a clear flag.
    Put64(&header[kRangeAt], std::bit_cast<std::uint64_t>(options.avoidRange.value_or(0.0)));
    Put64(&header[kNormAt], std::bit_cast<std::uint64_t>(options.avoidNorm.value_or(0.0)));
    return header;
}

// The bytes of a file, read front to back exactly once. Each Read gets exactly the bytes asked
// for or throws.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual void Read(std::span<unsigned char> into) = 0;
};

// Views the caller's bytes without copying them, so they must outlive the source. The copy has no
// bounds check of its own: it relies on the size checks in Decode, DecodeHeader and ReadOne, which
// come before the reads they cover.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    void Read(std::span<unsigned char> into) override {
        // The decoder never asks for more than the size it was given.
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), into.size(), into.begin());
        at_ += into.size();
    }

  private:
    std::span<const unsigned char> bytes_;
    std::size_t at_ = 0;
};

// Borrows the descriptor and does not close it; in ReadSceneFile the FileDescriptor that owns it
// is declared first and so outlives this.
class FileSource : public ByteSource {
  public:
    explicit FileSource(int fd) : fd_(fd) {}
    void Read(std::span<unsigned char> into) override {
        std::size_t done = 0;
        // One read may return fewer bytes than asked for, so the loop goes on from where it
        // stopped. A request for no bytes, as for empty padding, makes no system call.
        while (done < into.size()) {
            const ssize_t n = ::read(fd_, into.data() + done, into.size() - done);
            // A signal that interrupts the call before any byte came is not an error; the same
            // read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                throw SceneFileError(Kind::Unreadable,
                                     std::string("cannot be read (") + std::strerror(errno) + ")");
            }
            // End of file in the middle of a request: the file shrank after its size was taken,
            // since requests stay within that size. This counts as bad content, not as a failed
            // read.
            if (n == 0) {
                throw SceneFileError(Kind::Invalid, "the file ended at byte " +
                                                        std::to_string(at_ + done) +
                                                        ", before the size it had when opened");
            }
            done += static_cast<std::size_t>(n);
        }
        at_ += done;
    }

  private:
    int fd_;
    std::uint64_t at_ = 0;
};

// Being noreturn, it lets functions that return a value, such as TableOf, end in a refusal without
// a dummy return.
[[noreturn]] void Refuse(const std::string& reason) { throw SceneFileError(Kind::Invalid, reason); }

// The header's options, each value checked as the scene JSON checks it.
SceneOptions DecodeOptions(const unsigned char* header) {
    const std::uint32_t flags = Get32(header + kFlagsAt);
    // Ignoring an unknown bit would silently drop an option that the writer meant. Flags of 9 are
    // refused for the bit 8, though the bit 1 is known.
    if ((flags & ~kKnownFlags) != 0) {
        Refuse("header: option flags " + std::to_string(flags) +
               " hold bits this version does not know (it knows 1, 2 and 4)");
    }
    SceneOptions options;
    if (flags & kObstaclesFixed) options.obstacles = ObstaclePlacement::Fixed;
    const double range = std::bit_cast<double>(Get64(header + kRangeAt));
    const double norm = std::bit_cast<double>(Get64(header + kNormAt));
    if (flags & kRangeGiven) {
        // The finite test is needed because NaN compares false with everything and would pass the
        // test for negative numbers.
        if (!std::isfinite(range) || range < 0.0) {
            Refuse("header: avoid_range is " + ShortestText(range) +
                   "; it must be a finite number of at least 0");
        }
        options.avoidRange = range;
    } else if (Get64(header + kRangeAt) != 0) {
        Refuse("header: avoid_range is not given, but its bytes are not zero");
    }
    if (flags & kNormGiven) {
        if (!std::isfinite(norm) || norm <= 0.0) {
            Refuse("header: avoid_norm is " + ShortestText(norm) +
                   "; it must be a finite number above 0");
        }
        options.avoidNorm = norm;
    } else if (Get64(header + kNormAt) != 0) {
        Refuse("header: avoid_norm is not given, but its bytes are not zero");
    }
    const std::uint32_t update = Get32(header + kUpdateAt);
    if (update == kSimultaneousCode) {
        options.update = UpdateOrder::Simultaneous;
    } else if (update != kSequentialCode) {
        Refuse("header: update " + std::to_string(update) +
               " is neither 0 (sequential) nor 1 (simultaneous)");
    }
    return options;
}

// Checks the header against the file's size; returns the person count. Nothing is reserved
// before this has passed, and then no more than the file's size warrants.
int DecodeHeader(const std::array<unsigned char, kSceneFileHeaderBytes>& header,
                 std::uint64_t fileSize) {
    const std::uint32_t version = Get32(&header[kVersionAt]);
    // Checked before the other fields, as their offsets hold for this version alone.
    if (version != kSceneFileVersion) {
        Refuse("header: version " + std::to_string(version) + "; this program reads version " +
               std::to_string(kSceneFileVersion) +
               (version > kSceneFileVersion ? " (a newer program wrote the file)" : ""));
    }
    const std::uint64_t statedSize = Get64(&header[kFileSizeAt]);
    // Must be equal, not merely large enough. The sections run up to the end of the file, so added
    // bytes would otherwise be taken for another section and a cut file would fail much later with
    // a less helpful message.
    if (statedSize != fileSize) {
        Refuse("header: it gives the file's size as " + std::to_string(statedSize) +
               " bytes, but the file holds " + std::to_string(fileSize) +
               (fileSize < statedSize ? " (cut short)" : " (bytes added)"));
    }
    const std::uint32_t persons = Get32(&header[kPersonsAt]);
    // Compared while still unsigned, so a count above the int range is refused here and the cast
    // at the end cannot turn it negative.
    if (persons < 1 || persons > static_cast<std::uint32_t>(kMaxPersonCount)) {
        Refuse("header: " + std::to_string(persons) + " persons; a scene holds 1 to " +
               std::to_string(kMaxPersonCount));
    }
    if (std::any_of(header.begin() + kReservedAt, header.end(),
                    [](unsigned char b) { return b != 0; })) {
        Refuse("header: bytes 48 to 63 are not zero");
    }
    // A lower bound, since optional sections may follow. It includes the seek targets of a large
    // scene, and it ensures that DecodeRecords finds the bytes of its records.
    if (FileSizeFor(persons) > fileSize) {
        Refuse("header: " + std::to_string(persons) + " persons need at least " +
               std::to_string(FileSizeFor(persons)) + " bytes, but the file holds " +
               std::to_string(fileSize));
    }
    return static_cast<int>(persons);
}

// The table of the header's persons. Its size is bounded by the file's, but a file on a large
// disk may still ask for more memory than the program can have: a refusal, as in any file.
PersonTable TableOf(int persons) {
    try {
        return PersonTable(persons);
    } catch (const std::bad_alloc&) {
        Refuse("header: " + std::to_string(persons) +
               " persons need more memory than this program can have");
    }
}

void DecodeRecords(ByteSource& source, PersonTable& table) {
    std::vector<unsigned char> chunk;
    // The last chunk may be shorter: 10000 persons are read as 4096, 4096 and 1808 records. The
    // buffer is reused, so memory stays at one chunk however large the scene is.
    for (std::size_t first = 0; first < table.Records().size(); first += kRecordsPerChunk) {
        const std::size_t count = std::min(kRecordsPerChunk, table.Records().size() - first);
        chunk.resize(count * kRecordBytes);
        source.Read(chunk);
        for (std::size_t k = 0; k < count; ++k) {
            DecodeRecord(std::span<const unsigned char, kRecordBytes>(&chunk[k * kRecordBytes],
                                                                      kRecordBytes),
                         table[static_cast<int>(first + k)]);
        }
    }
}

// Reads `bytes` bytes through `use`, a chunk at a time, so that a skipped section of any size
// needs no more memory than a chunk.
void ReadInChunks(ByteSource& source, std::uint64_t bytes,
                  const std::function<void(std::span<const unsigned char>)>& use) {
    std::vector<unsigned char> chunk;
    // The chunk size is a multiple of 4, so a seek target is not split between two calls of `use`;
    // ReadTargets depends on this.
    constexpr std::uint64_t kChunk = kRecordsPerChunk * kRecordBytes;
    for (std::uint64_t done = 0; done < bytes;) {
        chunk.resize(static_cast<std::size_t>(std::min(kChunk, bytes - done)));
        source.Read(chunk);
        use(chunk);
        done += chunk.size();
    }
}

// Reads the sections that follow the records, in whatever order they come, and stores them
// straight into the table, options and layout it was given. It is meant for a single ReadAll, with
// the source standing at the byte passed in: the offset is tracked separately and is not checked
// against the source.
class SectionReader {
  public:
    SectionReader(ByteSource& source, std::uint64_t fileSize, PersonTable& table,
                  SceneOptions& options, SceneLayout& layout)
        : source_(source), fileSize_(fileSize), table_(table), options_(options), layout_(layout) {}

    void ReadAll(std::uint64_t at) {
        for (int number = 1; at < fileSize_; ++number) at = ReadOne(number, at);
        // The size check in DecodeHeader cannot replace this one, because other sections may fill
        // the room that the targets would have needed.
        if (table_.HasWideTargets() && !targetsRead_) {
            Refuse("sections: there is no " + TagText(kSeekTargetsTag) +
                   " section, which a scene "
                   "of more than " +
                   std::to_string(kRecordTargetPersons) + " persons needs");
        }
        // Here rather than in ReadOne, since the layout's parts may refer to each other across
        // sections.
        if (const auto problem = LayoutProblem(layout_, table_.Count())) {
            Refuse("sections: " + *problem);
        }
    }

  private:
    // Reads the section at byte `at`; returns where the next one begins.
    std::uint64_t ReadOne(int number, std::uint64_t at) {
        const std::string where =
            "section " + std::to_string(number) + " at byte " + std::to_string(at);
        // The offset stays at or below the file's size, as ReadOne advances by no more than the
        // room it checked, so this subtraction cannot wrap.
        if (fileSize_ - at < kSectionHeaderBytes) {
            Refuse(where + ": the file ends inside the section's 16-byte head");
        }
        std::array<unsigned char, kSectionHeaderBytes> head{};
        source_.Read(head);
        Tag tag{};
        std::copy_n(head.begin(), tag.size(), tag.begin());
        if (!IsTag(tag)) {
            Refuse(where + ": its tag " + TagText(tag) +
                   " is not four ASCII letters or digits beginning with a letter");
        }
        const std::string named = where + " (" + TagText(tag) + ")";
        if (Get32(&head[4]) != 0) Refuse(named + ": bytes 4 to 7 of its head are not zero");
        const std::uint64_t length = Get64(&head[8]);
        const std::uint64_t room = fileSize_ - at - kSectionHeaderBytes;
        // The plain length is tested first because padding a length near the 64-bit limit wraps to
        // a small number that would seem to fit. The second test catches a payload that fits while
        // its padding does not: 13 bytes with 14 left.
        if (length > room || PaddedTo8(length) > room) {
            Refuse(named + ": its " + std::to_string(length) +
                   " bytes run past the end of the file");
        }
        // Each branch that does not refuse must consume exactly `length` bytes, or the padding and
        // the next head would be read from the wrong place.
        if (tag == kSeekTargetsTag) {
            ReadTargets(named, length);
        } else if (tag == kUnitsTag) {
            ReadUnits(named, length);
        } else if (tag == kMeasurementTag) {
            ReadMeasurement(named, length);
        } else if (IsLayoutTag(tag)) {
            ReadLayout(named, tag, length);
        } else if (MustBeUnderstood(tag)) {
            Refuse(named +
                   ": a section this program does not know, which it may not skip (its "
                   "tag begins with a capital letter); a newer program wrote the file");
        } else {
            // The source cannot seek, so skipping means reading the bytes and dropping them.
            ReadInChunks(source_, length, [](std::span<const unsigned char>) {});
        }
        ReadPadding(named, length);
        // A section at byte 224 with 13 bytes of payload is followed by one at 224 + 16 + 16 =
        // 256, or by the end of the file.
        return at + kSectionHeaderBytes + PaddedTo8(length);
    }

    void ReadTargets(const std::string& where, std::uint64_t length) {
        if (!table_.HasWideTargets()) {
            Refuse(where + ": a scene of at most " + std::to_string(kRecordTargetPersons) +
                   " persons keeps its seek targets in the records");
        }
        if (targetsRead_) Refuse(where + ": the second section of seek targets");
        const std::uint64_t expected = static_cast<std::uint64_t>(table_.Count()) * kTargetBytes;
        // Besides matching the count, this makes the length a multiple of 4 and keeps the writes
        // below within one target a person.
        if (length != expected) {
            Refuse(where + ": " + std::to_string(length) + " bytes, but " +
                   std::to_string(table_.Count()) + " seek targets take " +
                   std::to_string(expected));
        }
        const std::span<std::int32_t> targets = table_.WideTargets();
        // Lives outside the callback, so the numbering of persons carries on from one chunk to the
        // next.
        std::size_t next = 0;
        ReadInChunks(source_, length, [&](std::span<const unsigned char> bytes) {
            for (std::size_t k = 0; k < bytes.size(); k += kTargetBytes) {
                targets[next++] = static_cast<std::int32_t>(Get32(&bytes[k]));
            }
        });
        targetsRead_ = true;
    }

    // A known section read whole, once; its length is bounded by the file's size.
    std::vector<unsigned char> ReadPayload(const std::string& where, std::uint64_t length,
                                           bool& seen) {
        // A repeated section is refused before its bytes are read; otherwise the later one would
        // overwrite the earlier or be added to it. `seen` is set through the reference, which for
        // the scale and the measurement geometry is the member that remembers it.
        if (seen) Refuse(where + ": the second section of its kind");
        seen = true;
        std::vector<unsigned char> payload(static_cast<std::size_t>(length));
        source_.Read(payload);
        return payload;
    }

    void ReadUnits(const std::string& where, std::uint64_t length) {
        // Must come before the payload is indexed at 0 and 8 below, which relies on there being 16
        // bytes.
        if (length != kUnitsBytes) {
            Refuse(where + ": " + std::to_string(length) + " bytes, but the scale takes " +
                   std::to_string(kUnitsBytes));
        }
        const std::vector<unsigned char> payload = ReadPayload(where, length, unitsRead_);
        options_.units.metresPerUnit = std::bit_cast<double>(Get64(&payload[0]));
        options_.units.secondsPerFrame = std::bit_cast<double>(Get64(&payload[8]));
        if (const auto problem = UnitsProblem(options_.units)) Refuse(where + ": " + *problem);
    }

    void ReadMeasurement(const std::string& where, std::uint64_t length) {
        const std::vector<unsigned char> payload = ReadPayload(where, length, measurementRead_);
        std::size_t at = 0;
        // Every read of the payload passes through this test first. As `at` moves on only after
        // it, `at` stays within the payload and the subtraction cannot wrap.
        const auto need = [&](std::uint64_t bytes) {
            if (bytes > payload.size() - at) {
                Refuse(where + ": its " + std::to_string(length) +
                       " bytes end before the areas and lines it counts");
            }
        };
        const auto count = [&] {
            need(4);
            at += 4;
            return Get32(&payload[at - 4]);
        };
        const auto real = [&] {
            need(8);
            at += 8;
            return std::bit_cast<double>(Get64(&payload[at - 8]));
        };
        MeasurementGeometry& geometry = options_.measurement;
        const std::uint32_t areas = count();
        const std::uint32_t lines = count();
        // The stated number of areas is not used to reserve memory. An area takes at least 8
        // bytes, so an absurd count soon runs out of payload and is refused.
        for (std::uint32_t a = 0; a < areas; ++a) {
            const std::uint32_t corners = count();
            if (count() != 0) Refuse(where + ": the 4 bytes after an area's count are not zero");
            // The product is taken in 64 bits: in 32 bits, 2^28 corners of 16 bytes would wrap to
            // 0 and pass.
            need(std::uint64_t{corners} * 16);  // before reserving any
            MeasurementArea area;
            // Inside braces the two calls run left to right, so x is read before y. As plain
            // function arguments their order would not be fixed. The lines below rely on the same
            // rule.
            for (std::uint32_t c = 0; c < corners; ++c) area.corners.push_back({real(), real()});
            geometry.areas.push_back(std::move(area));
        }
        for (std::uint32_t l = 0; l < lines; ++l) {
            need(32);
            const WorldPoint from{real(), real()};
            geometry.lines.push_back({from, {real(), real()}});
        }
        // Left-over bytes mean that the counts and the length disagree, so the section is refused
        // rather than partly believed.
        if (at != payload.size()) {
            Refuse(where + ": " + std::to_string(payload.size() - at) +
                   " bytes after the areas and lines it counts");
        }
        if (const auto problem = GeometryProblem(geometry)) Refuse(where + ": " + *problem);
    }

    // What is read is judged whole once every section is in (ReadAll): a waypoint may name an
    // exit of a later section.
    void ReadLayout(const std::string& where, const Tag& tag, std::uint64_t length) {
        // A local flag, since the layout has several tags: the lasting record is `layoutRead_`, to
        // which the tag is added once its payload has been read.
        bool seen = std::find(layoutRead_.begin(), layoutRead_.end(), tag) != layoutRead_.end();
        const std::vector<unsigned char> payload = ReadPayload(where, length, seen);
        layoutRead_.push_back(tag);
        // Puts the section's number, offset and tag in front of the parser's own message.
        // ReadPayload stands outside the try because its refusals already name the place.
        try {
            ReadLayoutSection(tag, payload, options_, layout_);
        } catch (const std::runtime_error& e) {
            Refuse(where + ": " + e.what());
        }
    }

    void ReadPadding(const std::string& where, std::uint64_t length) {
        std::array<unsigned char, 8> padding{};
        // Between 0 and 7 bytes, so the array of 8 is enough: a length of 13 leaves 3. For a
        // multiple of 8 the span is empty, nothing is read and the zero test passes.
        const auto bytes = static_cast<std::size_t>(PaddedTo8(length) - length);
        const std::span<unsigned char> read(padding.data(), bytes);
        source_.Read(read);
        if (std::any_of(read.begin(), read.end(), [](unsigned char b) { return b != 0; })) {
            Refuse(where + ": the padding after it is not zero");
        }
    }

    ByteSource& source_;
    std::uint64_t fileSize_;
    PersonTable& table_;
    SceneOptions& options_;
    SceneLayout& layout_;
    std::vector<Tag> layoutRead_;  ///< the tags of the layout's sections read so far
    bool targetsRead_ = false;
    bool unitsRead_ = false;
    bool measurementRead_ = false;
};

SceneContent Decode(ByteSource& source, std::uint64_t fileSize) {
    std::array<unsigned char, kSceneFileHeaderBytes> header{};
    // A file shorter than the header is read as far as it goes, so that the checks below can tell
    // a foreign file from a scene file that was cut short.
    const auto start = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, header.size()));
    source.Read(std::span(header.data(), start));
    // Tested before the header's length, so a short file of another sort is called not a scene
    // file, while one that has the magic text but stops early is reported as ending inside the
    // header.
    if (start < kSceneFileMagic.size() ||
        !std::equal(kSceneFileMagic.begin(), kSceneFileMagic.end(), header.begin())) {
        Refuse(
            "not a binary scene file: it does not begin with the magic text "
            "\"VSCN\\r\\n\\x1a\\n\"");
    }
    if (start < header.size()) {
        Refuse("header: the file ends at byte " + std::to_string(fileSize) +
               ", inside the 64-byte header");
    }
    const int persons = DecodeHeader(header, fileSize);
    // Comes after DecodeHeader, which has bounded the person count by the file's size. The layout
    // is not given here; the section reader fills it in.
    SceneContent content{TableOf(persons), DecodeOptions(header.data())};
    DecodeRecords(source, content.table);
    // The records must have been read first, because this offset assumes that the source stands
    // just behind them.
    SectionReader(source, fileSize, content.table, content.options, content.layout)
        .ReadAll(kSceneFileHeaderBytes + static_cast<std::uint64_t>(persons) * kRecordBytes);
    return content;
}

}  // namespace

// Leaves out the sections for options and layout, so a file may be larger. A negative count is
// treated as 0, which gives the header's size alone.
std::uint64_t SceneFileSize(int persons) {
    return FileSizeFor(static_cast<std::uint64_t>(std::max(persons, 0)));
}

void EncodeSceneFile(const PersonTable& table, const SceneOptions& options,
                     const SceneLayout& layout, const ByteSink& sink) {
    // The checks all come before the first call of the sink, so a scene that is refused leaves no
    // partial output behind.
    if (const std::optional<std::string> problem = OptionsProblem(options)) {
        throw std::invalid_argument("a scene file cannot hold these options: " + *problem);
    }
    if (table.Count() < 1) throw std::invalid_argument("a scene file holds at least one person");
    if (const std::optional<std::string> problem = LayoutProblem(layout, table.Count())) {
        throw std::invalid_argument("a scene file cannot hold this layout: " + *problem);
    }
    const auto header = EncodeHeader(table, options, layout);
    sink(header);

    std::vector<unsigned char> chunk;
    const std::size_t persons = table.Records().size();
    for (std::size_t first = 0; first < persons; first += kRecordsPerChunk) {
        const std::size_t count = std::min(kRecordsPerChunk, persons - first);
        // The buffer is reused for the next piece, so a sink that wants to keep the bytes has to
        // copy them during the call.
        chunk.resize(count * kRecordBytes);
        for (std::size_t k = 0; k < count; ++k) {
            EncodeRecord(
                table[static_cast<int>(first + k)],
                std::span<unsigned char, kRecordBytes>(&chunk[k * kRecordBytes], kRecordBytes));
        }
        sink(chunk);
    }

    const std::array<unsigned char, 8> padding{};
    // Bytes 4 to 7 of the head are left zero, as ReadOne demands. The length written is that of
    // the payload without its padding.
    const auto sinkHead = [&](const Tag& tag, std::uint64_t length) {
        std::array<unsigned char, kSectionHeaderBytes> head{};
        std::copy(tag.begin(), tag.end(), head.begin());
        Put64(&head[8], length);
        sink(head);
    };
    const auto sinkPadding = [&](std::uint64_t length) {
        sink(std::span(padding.data(), static_cast<std::size_t>(PaddedTo8(length) - length)));
    };
    // Written straight from the table in chunks instead of through OptionSections, so that a large
    // scene does not need a second full copy of its targets.
    if (table.HasWideTargets()) {
        const std::uint64_t length = persons * kTargetBytes;
        sinkHead(kSeekTargetsTag, length);
        const std::span<const std::int32_t> targets = table.WideTargets();
        for (std::size_t first = 0; first < persons; first += kRecordsPerChunk) {
            const std::size_t count = std::min(kRecordsPerChunk, persons - first);
            chunk.resize(count * kTargetBytes);
            for (std::size_t k = 0; k < count; ++k) {
                // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and ReadTargets
                // casts it back to -1.
                Put32(&chunk[k * kTargetBytes], static_cast<std::uint32_t>(targets[first + k]));
            }
            sink(chunk);
        }
        sinkPadding(length);
    }
    // Builds the sections a second time; their lengths must come out as they did for the size
    // already written in the header.
    for (const auto& [tag, payload] : OptionSections(options, layout)) {
        sinkHead(tag, payload.size());
        sink(payload);
        sinkPadding(payload.size());
    }
}

std::vector<unsigned char> SceneFileBytes(const PersonTable& table, const SceneOptions& options,
                                          const SceneLayout& layout) {
    std::vector<unsigned char> bytes;
    // Covers the header, the records and the seek targets. Option and layout sections are not
    // counted, so the vector may still grow while they are appended.
    bytes.reserve(static_cast<std::size_t>(SceneFileSize(table.Count())));  // and the sections
    EncodeSceneFile(table, options, layout, [&bytes](std::span<const unsigned char> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    });
    return bytes;
}

// Decoding copies out what it needs, so the bytes have to stay valid just for the length of this
// call.
SceneContent DecodeSceneFile(std::span<const unsigned char> bytes) {
    MemorySource source(bytes);
    return Decode(source, bytes.size());
}

SceneContent ReadSceneFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below as not regular.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.Valid()) {
        // ENOTDIR means that something in the middle of the path is not a directory, so there is
        // no such file either. Other failures, such as a lack of permission, are reported as
        // unreadable.
        if (errno == ENOENT || errno == ENOTDIR)
            throw SceneFileError(Kind::Missing, "no such file");
        throw SceneFileError(Kind::Unreadable,
                             std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    struct stat info {};
    // Asks about the open descriptor rather than the path, so the size and type belong to the very
    // file that is read, even if the path is replaced meanwhile.
    if (::fstat(file.Get(), &info) != 0) {
        throw SceneFileError(Kind::Unreadable,
                             std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    // Needed before the size is used: `st_size` gives the length of the content for a regular
    // file, but not for a pipe or a device.
    if (!S_ISREG(info.st_mode)) throw SceneFileError(Kind::Unreadable, "not a regular file");
    FileSource source(file.Get());
    // The size is fixed at this moment. Bytes appended later are not looked at, and if the file
    // shrinks, FileSource reports the early end.
    return Decode(source, static_cast<std::uint64_t>(info.st_size));
}

}  // namespace vandro
