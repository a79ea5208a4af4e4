#pragma once
// The person table: 256 fixed-layout person records, the scene a parameter file holds.

#include <array>
#include <cstddef>
#include <cstdint>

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

inline constexpr int kPersonCount = 256;
inline constexpr std::size_t kRecordBytes = sizeof(PersonRecord);
inline constexpr std::size_t kTableBytes = kPersonCount * kRecordBytes;

/// The whole scene: 256 records in index order, one contiguous block of 40960 bytes.
/// A zero-initialised table makes every record Inactive with `SeekMode` 0.
struct PersonTable {
    std::array<PersonRecord, kPersonCount> persons;

    PersonRecord& operator[](int i) { return persons[static_cast<std::size_t>(i)]; }
    const PersonRecord& operator[](int i) const { return persons[static_cast<std::size_t>(i)]; }
};

static_assert(sizeof(PersonTable) == kTableBytes);
static_assert(kTableBytes == 40960);

/// True when `index` names a record of the table (0 to 255).
constexpr bool IsPersonIndex(int index) { return index >= 0 && index < kPersonCount; }

/// The number of records whose `Activity` is not Unused (Inactive and Active both count).
std::int32_t CountUsed(const PersonTable& table);

/// The scene used when no parameter file is loaded: person 0 gets the default pedestrian
/// (from (-450, 100) facing +x to the destination (450, -350)); persons 1 to 255 become Unused
/// but keep every other value they held, so an old file's parameters stay in them.
void DefaultScene(PersonTable& table);

/// Sets all 160 bytes of record `index` to zero, reserved bytes included, then makes it Unused.
void ClearRecord(PersonTable& table, int index);

}  // namespace vandro
