#pragma once
// The person table: the fixed-layout person records of a scene; a parameter file holds 256.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vandro {

/// One steering loop: five consecutive single-precision reals. The reference and the gain are
/// parameters of the person; input, error and output are working values rewritten every frame.
struct SteeringLoop {
    float In;
    float R;
    float Err;
    float G;
    float Out;
};

/// Values of `PersonRecord::Activity`.
enum Activity : std::int16_t {
    Unused = -1,   ///< takes no part at all: not drawn, moved, avoided or counted
    Inactive = 0,  ///< a fixed obstacle, scattered at every scene set-up
    Active = 1,    ///< a moving pedestrian, stepped every frame
};

/// Values of `PersonRecord::SeekMode`. A file may hold any other value; it seeks nothing then.
enum SeekMode : std::int16_t {
    SeekNone = 0,
    SeekDestination = 1,  ///< "Dest'n": drawn red, with a destination marker
    SeekPerson = 2,       ///< follows the person `SeekPerNum`
};

/// One person, 160 bytes. The members sit at the byte offsets of the parameter file's record,
/// so offsets are checked below; the file itself is read and written field by field.
/// Positions are in world units (origin at the arena centre, y up), angles in radians.
struct PersonRecord {
    float InitX;
    float InitY;
    float InitDir;
    SteeringLoop AvoidProx;  ///< crowding: output is a speed term
    SteeringLoop AvoidDir;   ///< crowding by side: output is a turn term
    SteeringLoop DestProx;   ///< closeness to the destination: speed term
    SteeringLoop DestDir;    ///< bearing of the destination: turn term
    SteeringLoop SeekProx;   ///< closeness to the sought person: speed term
    SteeringLoop SeekDir;    ///< bearing of the sought person: turn term
    std::int16_t SeekMode;
    std::int16_t SeekPerNum;
    std::int16_t Activity;
    std::uint8_t Reserved[2];  ///< never read or written by the model; carried through files
    float DestX;
    float DestY;
    float PosX;
    float PosY;
    float Heading;  ///< 0 points along +x, positive angles turn toward +y
};

static_assert(sizeof(SteeringLoop) == 20);
static_assert(sizeof(PersonRecord) == 160);
static_assert(offsetof(PersonRecord, InitX) == 0);
static_assert(offsetof(PersonRecord, InitY) == 4);
static_assert(offsetof(PersonRecord, InitDir) == 8);
static_assert(offsetof(PersonRecord, AvoidProx) == 12);
static_assert(offsetof(PersonRecord, AvoidDir) == 32);
static_assert(offsetof(PersonRecord, DestProx) == 52);
static_assert(offsetof(PersonRecord, DestDir) == 72);
static_assert(offsetof(PersonRecord, SeekProx) == 92);
static_assert(offsetof(PersonRecord, SeekDir) == 112);
static_assert(offsetof(PersonRecord, SeekMode) == 132);
static_assert(offsetof(PersonRecord, SeekPerNum) == 134);
static_assert(offsetof(PersonRecord, Activity) == 136);
static_assert(offsetof(PersonRecord, Reserved) == 138);
static_assert(offsetof(PersonRecord, DestX) == 140);
static_assert(offsetof(PersonRecord, DestY) == 144);
static_assert(offsetof(PersonRecord, PosX) == 148);
static_assert(offsetof(PersonRecord, PosY) == 152);
static_assert(offsetof(PersonRecord, Heading) == 156);

/// Persons in a parameter file's table, and in the table a new scene starts with.
inline constexpr int kFilePersonCount = 256;
inline constexpr std::size_t kRecordBytes = sizeof(PersonRecord);
/// Bytes of a parameter file: its 256 records, with no header.
inline constexpr std::size_t kTableBytes = kFilePersonCount * kRecordBytes;
static_assert(kTableBytes == 40960);

/// The most persons a scene may hold: 2^24, about 2.7 GB of records. Scene files that ask for
/// more are refused before anything is reserved.
inline constexpr int kMaxPersonCount = 1 << 24;

/// The most persons a table may hold while every record's 16-bit `SeekPerNum` can name every
/// person (0 to 32767). A longer table keeps the persons sought in a column of its own.
inline constexpr int kRecordTargetPersons = 32768;

/// The persons of a scene: `Count()` records in index order, one contiguous block, in the
/// record layout of the parameter file. The count is fixed when the table is made (so views of
/// its memory stay valid); a parameter file holds 256. A table of more than 32768 persons also
/// holds each person's sought person as a 32-bit number (see `SeekTarget`).
class PersonTable {
  public:
    /// 256 zero records: every record Inactive with `SeekMode` 0, as at program start.
    PersonTable() : PersonTable(kFilePersonCount) {}
    /// `count` zero records, 0 to kMaxPersonCount.
    explicit PersonTable(int count);

    int Count() const { return static_cast<int>(persons_.size()); }

    PersonRecord& operator[](int i) { return persons_[static_cast<std::size_t>(i)]; }
    const PersonRecord& operator[](int i) const { return persons_[static_cast<std::size_t>(i)]; }

    std::span<PersonRecord> Records() { return persons_; }
    std::span<const PersonRecord> Records() const { return persons_; }
    auto begin() { return persons_.begin(); }
    auto end() { return persons_.end(); }
    auto begin() const { return persons_.begin(); }
    auto end() const { return persons_.end(); }

    /// True when the persons sought are kept in a column of their own: in tables of more than
    /// 32768 persons. The records' `SeekPerNum` is then not read.
    bool HasWideTargets() const { return !wideTargets_.empty(); }
    /// That column, one entry a person; empty for a table of at most 32768 persons.
    std::span<std::int32_t> WideTargets() { return wideTargets_; }
    std::span<const std::int32_t> WideTargets() const { return wideTargets_; }

  private:
    std::vector<PersonRecord> persons_;
    std::vector<std::int32_t> wideTargets_;
};

/// True when `index` names a record of the table (0 to Count() - 1).
inline bool IsPersonIndex(const PersonTable& table, std::int64_t index) {
    return index >= 0 && index < table.Count();
}

/// The person that person i seeks in `SeekMode` 2: its `SeekPerNum`, or the wide column's
/// entry in a table of more than 32768 persons. It may lie outside the table (then nobody is
/// sought).
std::int32_t SeekTarget(const PersonTable& table, int i);

/// The person that person i follows: its target, when i is in `SeekMode` 2 (Person) and the
/// target is a record of the table; none otherwise. `SeekMode` and the target are each read
/// once, so a table written by another thread meanwhile cannot make it name a record outside
/// the table.
std::optional<int> SoughtPersonOf(const PersonTable& table, int i);

/// Sets the person that person i seeks. Where the table has no wide column the value must fit
/// `SeekPerNum` (-32768 to 32767); where it has one, the record's `SeekPerNum` gets the value
/// when it fits and -1 when not, so that a look at the records shows no false target.
void SetSeekTarget(PersonTable& table, int i, std::int32_t target);

/// The number of records whose `Activity` is not Unused (Inactive and Active both count).
std::int32_t CountUsed(const PersonTable& table);

/// The scene used when no parameter file is loaded: person 0 gets the default pedestrian
/// (from (-450, 100) facing +x to the destination (450, -350)); every other person becomes
/// Unused but keeps every other value it held, so an old file's parameters stay in it.
void DefaultScene(PersonTable& table);

/// Sets all 160 bytes of record `index` to zero, reserved bytes included, then makes it Unused.
void ClearRecord(PersonTable& table, int index);

}  // namespace vandro
