/*
 * Turns walls, exits, sources, waypoints and wrap spans into the payloads of tagged sections, and
 * such payloads back into a layout and options. Writing starts at LayoutSections, where a Writer
 * builds a payload for each part that is present; reading starts at ReadLayoutSection, which sets
 * a Reader over the payload and picks the function for its tag. Each payload function has a
 * reading partner that must take the same fields in the same order and widths, since the bytes
 * carry no field names. Unknown flag bits, non-zero filler and leftover bytes are refused, and a
 * refusal can leave the output partly filled.
 */
#include "model/scene_file_layout.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "model/little_endian.h"
#include "model/parameter_file.h"

namespace vandro {
namespace {

using Tag = std::array<unsigned char, 4>;
// A tag has to appear in LayoutSections, IsLayoutTag and ReadLayoutSection alike, or its section
// is written but not read back.
constexpr Tag kWallsTag = {'W', 'A', 'L', 'L'};
constexpr Tag kExitsTag = {'E', 'X', 'I', 'T'};
constexpr Tag kSourcesTag = {'S', 'R', 'C', 'E'};
constexpr Tag kWaypointsTag = {'W', 'A', 'Y', 'P'};
constexpr Tag kWrapTag = {'W', 'R', 'A', 'P'};

// Flag bits as the file stores them. Each section has its own flags field, so kClosedWall,
// kRateGiven and kWrapX may share the value 1; within one field the bits must differ. A source
// with a rate and an end frame but no total has flags 1 + 4 = 5.
constexpr std::uint32_t kClosedWall = 1;
constexpr std::uint32_t kRateGiven = 1;
constexpr std::uint32_t kTotalGiven = 2;
constexpr std::uint32_t kEndGiven = 4;
constexpr std::uint32_t kWrapX = 1;
constexpr std::uint32_t kWrapY = 2;

// Sizes in the file, not in memory. Reader::Count divides by them, so they must match what Points
// and Waypoints take for one item.
constexpr std::size_t kPointBytes = 8;      // x and y, two floats
constexpr std::size_t kWaypointBytes = 12;  // the exit's number, then x and y

[[noreturn]] void Refuse(const std::string& reason) { throw std::runtime_error(reason); }

// Appends fields with no alignment or filler of its own; where a payload needs filler, its
// function writes U32(0).
class Writer {
  public:
    void U32(std::uint32_t v) { Little(v, 4); }
    void U64(std::uint64_t v) { Little(v, 8); }
    // A negative number goes out as its two's complement: an exit of -1 becomes 0xFFFFFFFF, which
    // Reader::I32 turns back into -1.
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
    // Stores the bits, not a converted value, so -0.0 stays apart from 0.0.
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    // Counts take 32 bits in the file, so n must be below 2^32.
    void Count(std::size_t n) { U32(static_cast<std::uint32_t>(n)); }
    void Points(const std::vector<LayoutPoint>& points) {
        for (const LayoutPoint p : points) {
            F32(p.x);
            F32(p.y);
        }
    }
    // Coordinates left over in a stop that names an exit are written as zero, because
    // Reader::Waypoints refuses such a stop with other bytes.
    void Waypoints(const std::vector<Waypoint>& stops) {
        for (const Waypoint& stop : stops) {
            I32(stop.exit);
            F32(stop.exit >= 0 ? 0.0f : stop.point.x);
            F32(stop.exit >= 0 ? 0.0f : stop.point.y);
        }
    }
    void Record(const PersonRecord& person) {
        // Zeroed first, so that a byte EncodeRecord does not set has a fixed value in the file.
        std::array<unsigned char, kRecordBytes> record{};
        EncodeRecord(person, record);
        bytes_.insert(bytes_.end(), record.begin(), record.end());
    }
    // Moves the bytes out, which ends the Writer's use.
    std::vector<unsigned char> Take() { return std::move(bytes_); }

  private:
    // Grows the list by `width` and fills the new tail. The address is taken after the resize,
    // which may move the bytes.
    void Little(std::uint64_t v, std::size_t width) {
        bytes_.resize(bytes_.size() + width);
        PutLittleEndian(bytes_.data() + bytes_.size() - width, v, width);
    }

    std::vector<unsigned char> bytes_;
};

// Reads a payload front to back; every read checks that its bytes are there.
class Reader {
  public:
    // Keeps a view, not a copy: the payload must outlive the Reader.
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::uint32_t U32(const std::string& what) {
        return static_cast<std::uint32_t>(GetLittleEndian(Take(4, what).data(), 4));
    }
    std::uint64_t U64(const std::string& what) { return GetLittleEndian(Take(8, what).data(), 8); }
    std::int32_t I32(const std::string& what) { return static_cast<std::int32_t>(U32(what)); }
    std::int64_t I64(const std::string& what) { return static_cast<std::int64_t>(U64(what)); }
    float F32(const std::string& what) { return std::bit_cast<float>(U32(what)); }
    void Zero32(const std::string& what) {
        if (U32(what) != 0) Refuse(what + ": bytes that must be zero are not");
    }

    // A count of items of at least `itemBytes` each, checked against the bytes left before
    // anything is reserved for them.
    std::size_t Count(const std::string& what, std::size_t itemBytes) {
        const std::uint32_t n = U32(what);
        // Dividing the bytes left, rather than multiplying n, cannot overflow. With 20 bytes left
        // and items of 8, 20 / 8 = 2, so a count of 3 is refused. The test of itemBytes keeps the
        // division from meeting zero.
        if (itemBytes > 0 && n > Left() / itemBytes) {
            Refuse(what + ": " + std::to_string(n) + " would take more than the " +
                   std::to_string(Left()) + " bytes left");
        }
        return n;
    }

    std::vector<LayoutPoint> Points(std::size_t n, const std::string& what) {
        // The list is made at full size before the first read, so n should come from Count, which
        // has bounded it by the payload.
        std::vector<LayoutPoint> points(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::string at = what + " " + std::to_string(k);
            points[k].x = F32(at);
            points[k].y = F32(at);
        }
        return points;
    }

    std::vector<Waypoint> Waypoints(std::size_t n, const std::string& what) {
        std::vector<Waypoint> stops(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::string at = what + " " + std::to_string(k);
            stops[k].exit = I32(at);
            stops[k].point.x = F32(at);
            stops[k].point.y = F32(at);
            // Compares bits rather than values: -0.0 equals 0.0 as a number but has its sign bit
            // set, so it does not pass as zero here.
            const bool zero = std::bit_cast<std::uint32_t>(stops[k].point.x) == 0 &&
                              std::bit_cast<std::uint32_t>(stops[k].point.y) == 0;
            if (stops[k].exit >= 0 && !zero) {
                Refuse(at + ": a waypoint at an exit must have zero coordinates");
            }
        }
        return stops;
    }

    PersonRecord Record(const std::string& what) {
        const auto in = Take(kRecordBytes, what);
        PersonRecord person{};
        // Take has already checked that kRecordBytes bytes are there, which is what makes the
        // fixed-size span over them valid.
        DecodeRecord(std::span<const unsigned char, kRecordBytes>(in.data(), kRecordBytes), person);
        return person;
    }

    // The last call of each section's read function: bytes that the counts do not account for mean
    // the payload is not what it claims to be.
    void End(const std::string& what) {
        if (Left() != 0) {
            Refuse(what + ": " + std::to_string(Left()) + " bytes after its last item");
        }
    }

  private:
    std::size_t Left() const { return bytes_.size() - at_; }
    // The reads all come down to this one. The position moves only after the check, so it never
    // passes the end and the subtraction in Left cannot wrap around.
    std::span<const unsigned char> Take(std::size_t n, const std::string& what) {
        if (Left() < n) Refuse(what + ": the payload ends before it");
        const auto taken = bytes_.subspan(at_, n);
        at_ += n;
        return taken;
    }

    std::span<const unsigned char> bytes_;
    std::size_t at_ = 0;
};

// The wall count, then for each wall its point count, its flags and its points. A single wall of
// three points takes 4 + 8 + 3 * 8 = 36 bytes.
std::vector<unsigned char> WallsPayload(const std::vector<Wall>& walls) {
    Writer out;
    out.Count(walls.size());
    for (const Wall& wall : walls) {
        out.Count(wall.points.size());
        out.U32(wall.closed ? kClosedWall : 0);
        out.Points(wall.points);
    }
    return out.Take();
}

std::vector<unsigned char> ExitsPayload(const std::vector<Exit>& exits) {
    Writer out;
    out.Count(exits.size());
    for (const Exit& exit : exits) {
        out.Count(exit.points.size());
        // An exit has no flags, but its head keeps the 8-byte shape of a wall's; ReadExits insists
        // on the zero.
        out.U32(0);
        out.Points(exit.points);
    }
    return out.Take();
}

// Each source has a fixed part of 216 bytes, its lists aside. With two points, one frame and no
// waypoints it takes 216 + 2 * 8 + 8 = 240 bytes.
std::vector<unsigned char> SourcesPayload(const std::vector<Source>& sources) {
    Writer out;
    out.Count(sources.size());
    for (const Source& source : sources) {
        out.Count(source.points.size());
        // These bits tell a given 0 from a value left out: a total of 0 and no total write the
        // same eight zero bytes below, and only kTotalGiven differs.
        out.U32((source.rate ? kRateGiven : 0) | (source.total ? kTotalGiven : 0) |
                (source.endFrame ? kEndGiven : 0));
        out.Points(source.points);
        // Single precision, as scene JSON reads a rate.
        out.F32(source.rate.value_or(0.0f));
        out.U32(0);
        out.I64(source.total.value_or(0));
        out.I64(source.endFrame.value_or(0));
        out.Count(source.frames.size());
        out.U32(0);
        for (const std::int64_t frame : source.frames) out.I64(frame);
        out.Record(source.person);
        out.Count(source.waypoints.size());
        out.U32(0);
        out.Waypoints(source.waypoints);
    }
    return out.Take();
}

// The map runs through its persons in rising order, which is the order ReadWaypoints demands.
std::vector<unsigned char> WaypointsPayload(
    const std::map<std::int32_t, std::vector<Waypoint>>& ways) {
    Writer out;
    out.Count(ways.size());
    for (const auto& [person, stops] : ways) {
        out.I32(person);
        out.Count(stops.size());
        out.Waypoints(stops);
    }
    return out.Take();
}

// Both axes take their place whether they wrap or not, so the payload is 4 + 4 + 4 * 4 = 24 bytes;
// the flags say which spans count.
std::vector<unsigned char> WrapPayload(const SceneOptions& options) {
    Writer out;
    out.U32((options.wrapX ? kWrapX : 0) | (options.wrapY ? kWrapY : 0));
    out.U32(0);
    const WrapSpan none{};
    out.F32(options.wrapX.value_or(none).low);
    out.F32(options.wrapX.value_or(none).high);
    out.F32(options.wrapY.value_or(none).low);
    out.F32(options.wrapY.value_or(none).high);
    return out.Take();
}

void ReadWalls(Reader& in, std::vector<Wall>& walls) {
    // Even a wall without points has its 8-byte head, so the count is bounded by the heads that
    // could fit, and the resize with it.
    const std::size_t n = in.Count("the wall count", 8);
    walls.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::string where = "wall " + std::to_string(k);
        const std::size_t points = in.Count(where + "'s point count", kPointBytes);
        const std::uint32_t flags = in.U32(where + "'s flags");
        // A bit without a meaning is refused rather than dropped: flags of 3 leave 3 & ~1 = 2.
        if ((flags & ~kClosedWall) != 0) Refuse(where + ": flags " + std::to_string(flags));
        walls[k].closed = (flags & kClosedWall) != 0;
        walls[k].points = in.Points(points, where + ", point");
    }
    in.End("the walls");
}

void ReadExits(Reader& in, std::vector<Exit>& exits) {
    const std::size_t n = in.Count("the exit count", 8);
    exits.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::string where = "exit " + std::to_string(k);
        const std::size_t points = in.Count(where + "'s point count", kPointBytes);
        in.Zero32(where + "'s flags");
        exits[k].points = in.Points(points, where + ", point");
    }
    in.End("the exits");
}

void ReadSources(Reader& in, std::vector<Source>& sources) {
    // A source without points, frames or waypoints takes its heads, its numbers and its
    // template: 216 bytes.
    constexpr std::size_t kLeastSource = 8 + 24 + 8 + kRecordBytes + 8;
    const std::size_t n = in.Count("the source count", kLeastSource);
    // The optional fields are assigned below only when they are given. The list must therefore
    // come in empty, since a source already in it would keep its old rate, total or end frame.
    sources.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::string where = "source " + std::to_string(k);
        Source& source = sources[k];
        const std::size_t points = in.Count(where + "'s point count", kPointBytes);
        const std::uint32_t flags = in.U32(where + "'s flags");
        if ((flags & ~(kRateGiven | kTotalGiven | kEndGiven)) != 0) {
            Refuse(where + ": flags " + std::to_string(flags));
        }
        source.points = in.Points(points, where + ", point");
        // The three values are read whether given or not, because their bytes are present either
        // way and the fields after them depend on the position.
        const float rate = in.F32(where + "'s rate");
        in.Zero32(where + "'s rate");
        const std::int64_t total = in.I64(where + "'s total");
        const std::int64_t end = in.I64(where + "'s end frame");
        // Tells whether the flag is set, and refuses a value whose flag is clear while its bytes
        // are not zero. The rate is judged by its bits, so an ungiven -0.0 is refused too.
        const auto given = [&](std::uint32_t bit, bool nonZero, const char* what) {
            if (flags & bit) return true;
            if (nonZero)
                Refuse(where + ": its " + what + " is not given, but its bytes are not zero");
            return false;
        };
        if (given(kRateGiven, std::bit_cast<std::uint32_t>(rate) != 0, "rate")) source.rate = rate;
        if (given(kTotalGiven, total != 0, "total")) source.total = total;
        if (given(kEndGiven, end != 0, "end frame")) source.endFrame = end;
        const std::size_t frames = in.Count(where + "'s frame count", 8);
        in.Zero32(where + "'s frame count");
        source.frames.resize(frames);
        for (std::size_t f = 0; f < frames; ++f) {
            source.frames[f] = in.I64(where + ", frame " + std::to_string(f));
        }
        source.person = in.Record(where + "'s template");
        const std::size_t stops = in.Count(where + "'s waypoint count", kWaypointBytes);
        in.Zero32(where + "'s waypoint count");
        source.waypoints = in.Waypoints(stops, where + ", waypoint");
    }
    in.End("the sources");
}

void ReadWaypoints(Reader& in, std::map<std::int32_t, std::vector<Waypoint>>& ways) {
    const std::size_t n = in.Count("the count of persons with waypoints", 8);
    std::int32_t last = -1;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string where = "way " + std::to_string(k);
        const std::int32_t person = in.I32(where + "'s person");
        // Starting from -1, the strict rise refuses negative persons and repeated ones as well as
        // a wrong order: 3 after 3 fails just as 2 after 5 does. Whether the table has such a
        // person is not checked here.
        if (person <= last) {
            Refuse(where + ": person " + std::to_string(person) +
                   " does not follow the person before it");
        }
        last = person;
        const std::size_t stops = in.Count(where + "'s waypoint count", kWaypointBytes);
        ways[person] = in.Waypoints(stops, where + ", waypoint");
    }
    in.End("the waypoints");
}

void ReadWrap(Reader& in, SceneOptions& options) {
    const std::uint32_t flags = in.U32("the flags");
    if ((flags & ~(kWrapX | kWrapY)) != 0) Refuse("flags " + std::to_string(flags));
    in.Zero32("the flags");
    const auto span = [&](std::uint32_t bit, const char* axis) -> std::optional<WrapSpan> {
        // The braces matter: they fix the order of evaluation from left to right, so low is read
        // before high. Arguments in a function call would have no such order.
        const WrapSpan read{in.F32(std::string(axis) + " low"),
                            in.F32(std::string(axis) + " high")};
        if (!(flags & bit)) {
            if (std::bit_cast<std::uint32_t>(read.low) != 0 ||
                std::bit_cast<std::uint32_t>(read.high) != 0) {
                Refuse(std::string(axis) + " does not wrap, but its bytes are not zero");
            }
            return std::nullopt;
        }
        if (!IsGoodWrapSpan(read)) {
            Refuse(std::string(axis) + ": the span must run from a finite number to a greater one");
        }
        return read;
    };
    // Each call uses up 8 bytes, so x has to come before y, as WrapPayload writes them.
    options.wrapX = span(kWrapX, "x");
    options.wrapY = span(kWrapY, "y");
    // LayoutSections writes this section only when an axis wraps, so one that names no axis is
    // refused.
    if (!options.wrapX && !options.wrapY) Refuse("neither x nor y wraps");
    in.End("the spans");
}

}  // namespace

std::vector<FileSection> LayoutSections(const SceneOptions& options, const SceneLayout& layout) {
    std::vector<FileSection> sections;
    // An empty part gets no section at all, so on reading nothing touches that part and it stays
    // as the caller set it up.
    if (!layout.walls.empty()) sections.push_back({kWallsTag, WallsPayload(layout.walls)});
    if (!layout.exits.empty()) sections.push_back({kExitsTag, ExitsPayload(layout.exits)});
    if (!layout.sources.empty()) sections.push_back({kSourcesTag, SourcesPayload(layout.sources)});
    if (!layout.waypoints.empty()) {
        sections.push_back({kWaypointsTag, WaypointsPayload(layout.waypoints)});
    }
    if (options.wrapX || options.wrapY) sections.push_back({kWrapTag, WrapPayload(options)});
    return sections;
}

bool IsLayoutTag(const std::array<unsigned char, 4>& tag) {
    return tag == kWallsTag || tag == kExitsTag || tag == kSourcesTag || tag == kWaypointsTag ||
           tag == kWrapTag;
}

// Expects a tag that IsLayoutTag accepts; with another one no branch runs, and the payload is
// ignored without an error.
void ReadLayoutSection(const std::array<unsigned char, 4>& tag,
                       std::span<const unsigned char> payload, SceneOptions& options,
                       SceneLayout& layout) {
    Reader in(payload);
    if (tag == kWallsTag) {
        ReadWalls(in, layout.walls);
    } else if (tag == kExitsTag) {
        ReadExits(in, layout.exits);
    } else if (tag == kSourcesTag) {
        ReadSources(in, layout.sources);
    } else if (tag == kWaypointsTag) {
        ReadWaypoints(in, layout.waypoints);
    } else if (tag == kWrapTag) {
        ReadWrap(in, options);
    }
}

}  // namespace vandro
