/*
 * Turns scene JSON text into a SceneContent and a scene back into text. ParseSceneJson builds a
 * tree within TreeBuilder's limits, and SceneFromJson reads it into table, options and layout; a
 * refusal is a SceneJsonError that names the place. The order in SceneFromJson matters: group
 * spans come before the table because they may decide its count, persons made twice are refused
 * before groups are placed, and exits are read before the waypoints that refer to them. The writer
 * counts values as TreeBuilder does, so that it refuses a scene too large to be read back.
 */
#include "json/scene_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <set>

#include "base/message_text.h"
#include "base/number_text.h"
#include "base/small_file.h"
#include "model/person_groups.h"
#include "model/record_fields.h"

namespace vandro {
namespace {

// JSON has no number for these three, so they travel as strings. RealToJson writes them and
// RealFromJson accepts exactly these spellings, case included.
constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

// Plain means 1 to 64 ASCII letters, digits or underscores, a leading digit included. Member puts
// such a key into a message without quotes.
bool IsPlainName(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (const char c : key) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// A key from the text as a message shows it: quoted, escaped, and cut when long, so that a
// message stays a line.
std::string ShownKey(std::string_view key) {
    constexpr std::size_t kShownKeyBytes = 64;
    // The length is tested before quoting, so the limit counts bytes of the key and not those that
    // escapes add.
    if (key.size() <= kShownKeyBytes) return Quoted(key);
    return Quoted(key.substr(0, kShownKeyBytes)) + "...";
}

// The place of a member: "persons[3].InitX", or persons[3]["odd key"] for a key that is not a
// plain name.
std::string Member(const std::string& where, std::string_view key) {
    // At the top level `where` is empty, and a plain key then stands alone without a leading dot.
    if (IsPlainName(key)) return where.empty() ? std::string(key) : where + "." + std::string(key);
    return where + "[" + ShownKey(key) + "]";
}

std::string Element(const std::string& where, std::size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

// Builds the parsed text's tree from nlohmann's SAX events, knowing where in the tree it is:
// refuses nesting deeper than kMaxSceneJsonDepth and more than kMaxSceneJsonValues values
// before they are built, and a key given twice in one object. nlohmann's own builders would
// search the members of an object at every new key and, with a callback, the whole array at the
// end of every object in it: a long array of objects would take hours.
class TreeBuilder {
  public:
    using Value = SceneJson;
    using Object = SceneJson::object_t;
    using Array = SceneJson::array_t;

    // Keeps a reference and builds the tree directly in `root`, so the root must outlive the
    // builder. When a handler throws, the root is left half built and must not be used.
    explicit TreeBuilder(SceneJson& root) : root_(root) {}

    // The parser calls these handlers as it reads, and a result of false would stop it. They
    // return true throughout and report a refusal by throwing, so the message can name the place.
    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(SceneJson::number_integer_t value) { return Add(value); }
    bool number_unsigned(SceneJson::number_unsigned_t value) { return Add(value); }
    bool number_float(SceneJson::number_float_t value, const std::string&) { return Add(value); }
    bool string(std::string& value) { return Add(std::move(value)); }
    bool binary(SceneJson::binary_t& value) { return Add(std::move(value)); }

    // The size passed in is ignored, since JSON text does not tell the number of elements in
    // advance.
    bool start_object(std::size_t) { return Open(SceneJson::object()); }
    bool start_array(std::size_t) { return Open(SceneJson::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    // Comes before the member's value, so the key waits in the level until Place appends it. The
    // set makes the test for a repeat logarithmic in the number of keys. The key is copied into
    // the set first and moved into the level afterwards, since the move empties it.
    bool key(std::string& key) {
        Level& level = levels_.back();
        if (!level.keys.insert(key).second) {
            // One level fewer than are open, so the message names the object itself and not the
            // member read before. A repeat inside the fourth person gives "persons" from the outer
            // object and 4 - 1 = 3 from the array: "at persons[3]".
            throw SceneJsonError("duplicate key " + ShownKey(key) + " at " +
                                 PlaceOrTop(levels_.size() - 1));
        }
        level.key = std::move(key);
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        // nlohmann's texts start with a tag such as "[json.exception.parse_error.101] "; what
        // follows may quote the text itself.
        std::string reason = e.what();
        if (const std::size_t tagEnd = reason.find("] "); tagEnd != std::string::npos) {
            reason.erase(0, tagEnd + 2);
        }
        throw SceneJsonError("not valid JSON: " + EscapeControls(reason));
    }

  private:
    // One open container on the way from the root to the value being read. For an array, keys and
    // key stay empty.
    struct Level {
        SceneJson* value;                         ///< the open array or object
        std::set<std::string, std::less<>> keys;  ///< an object's keys so far
        std::string key;                          ///< an object's member being read
    };

    // Puts a value into the open array or object (or makes it the root); returns where it went.
    SceneJson* Place(SceneJson value) {
        // Counts containers as well as plain values, before they are placed. The value numbered
        // kMaxSceneJsonValues is still accepted and the next one is refused.
        if (++values_ > kMaxSceneJsonValues) {
            throw SceneJsonError("more than " + std::to_string(kMaxSceneJsonValues) +
                                 " values, at " + PlaceOrTop(levels_.size()));
        }
        // With no container open the value is the root. A plain value is a valid root here;
        // ListingsOf refuses it later, as the scene must be an object.
        if (levels_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        SceneJson& container = *levels_.back().value;
        if (container.is_array()) {
            Array& array = container.get_ref<Array&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        // The key was checked against the object's others: append without another search.
        Object& object = container.get_ref<Object&>();
        // Names the underlying container to reach its emplace_back, which looks for no equal key
        // and keeps the members in the text's order. The key is copied and not moved, because
        // PlaceOrTop needs it for messages about anything nested in this member.
        object.Object::Container::emplace_back(levels_.back().key, std::move(value));
        return &object.back().second;
    }

    bool Add(SceneJson value) {
        Place(std::move(value));
        return true;
    }

    // The depth is tested before the container is placed. With no level open the new container is
    // level 1, so kMaxSceneJsonDepth nested containers pass and one more is refused.
    bool Open(SceneJson container) {
        // The levels around the new one, and the new one.
        if (levels_.size() + 1 > static_cast<std::size_t>(kMaxSceneJsonDepth)) {
            throw SceneJsonError("nested deeper than " + std::to_string(kMaxSceneJsonDepth) +
                                 " levels at " + PlaceOrTop(levels_.size()));
        }
        // Only the innermost open container grows, so the pointers to the others stay valid.
        levels_.push_back(Level{Place(std::move(container)), {}, {}});
        return true;
    }

    // The container already sits in its parent, so closing drops the level and its set of keys,
    // and the level around it becomes the innermost again.
    bool Close() {
        levels_.pop_back();
        return true;
    }

    // The place of the value that the first `count` levels lead to: in an object the member
    // being read; in an array the open element, or the next one in the innermost array.
    std::string PlaceOrTop(std::size_t count) const {
        std::string where;
        for (std::size_t k = 0; k < count; ++k) {
            const Level& level = levels_[k];
            // An open child has already been appended to its array. With three finished elements
            // the next value has index 3; once that fourth element is open the size is 4, and 4 -
            // 1 gives 3 again.
            const bool holdsOpenChild = k + 1 < levels_.size();
            where = level.value->is_object()
                        ? Member(where, level.key)
                        : Element(where, level.value->size() - (holdsOpenChild ? 1 : 0));
        }
        return where.empty() ? "the top level" : where;
    }

    SceneJson& root_;
    std::vector<Level> levels_;
    // Values placed so far in the whole text; closing a container does not lower it.
    std::size_t values_ = 0;
};

// nlohmann would end the text at a NUL and ignore the rest.
void RefuseNul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return;
    const std::string_view before = text.substr(0, nul);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = nul - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    throw SceneJsonError("not valid JSON: a NUL byte at line " + std::to_string(line) +
                         ", column " + std::to_string(column));
}

// Non-finite values have to become strings here, because nlohmann writes them as null, which
// RealFromJson refuses.
SceneJson RealToJson(float value) {
    if (std::isnan(value)) return kNaN;
    if (std::isinf(value)) return value > 0.0f ? kInfinity : kMinusInfinity;
    return value;
}

SceneJson FieldToJson(const PersonRecord& person, const RecordField& field) {
    switch (field.kind) {
        case FieldKind::Real:
            return RealToJson(GetReal(person, field));
        case FieldKind::Int16:
            return GetInt16(person, field);
        case FieldKind::Reserved:
            return GetReserved(person, field);
    }
    // The three kinds return above; this serves a value outside the enum.
    return nullptr;
}

// Takes integers as well as reals, so 3 and 3.0 read alike. Unsigned is tested before integer
// because nlohmann counts an unsigned number as an integer too. The result is rounded to single
// precision: 16777217 becomes 16777216. Non-finite results are possible, so callers that cannot
// use them test for that.
float RealFromJson(const SceneJson& value, const std::string& where) {
    if (value.is_number_float()) return value.get<float>();
    if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == kNaN) return std::numeric_limits<float>::quiet_NaN();
        if (text == kInfinity) return std::numeric_limits<float>::infinity();
        if (text == kMinusInfinity) return -std::numeric_limits<float>::infinity();
    }
    throw SceneJsonError(where + ": expected a number");
}

std::int64_t IntegerFromJson(const SceneJson& value, const std::string& where, std::int64_t low,
                             std::int64_t high) {
    // Non-negative integers arrive as unsigned numbers; a huge one must not wrap into range.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        // The unsigned comparison comes first, so the cast to signed is in range by the time `low`
        // is tested: 18446744073709551615 fails here and does not turn into -1. It needs `high` to
        // be at least 0, as a negative one would become a huge bound.
        if (n <= static_cast<std::uint64_t>(high) && static_cast<std::int64_t>(n) >= low) {
            return static_cast<std::int64_t>(n);
        }
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= low && n <= high) return n;
    }
    // Reached by a number out of range, by a real such as 3.0 and by a value of another type
    // alike.
    throw SceneJsonError(where + ": expected an integer from " + std::to_string(low) + " to " +
                         std::to_string(high));
}

// The range passed for each integer kind is that of its type, so the casts lose nothing; 40000 for
// an Int16 field is refused and not wrapped.
void FieldFromJson(PersonRecord& person, const RecordField& field, const SceneJson& value,
                   const std::string& where) {
    switch (field.kind) {
        case FieldKind::Real:
            SetReal(person, field, RealFromJson(value, where));
            break;
        case FieldKind::Int16:
            SetInt16(person, field,
                     static_cast<std::int16_t>(
                         IntegerFromJson(value, where, std::numeric_limits<std::int16_t>::min(),
                                         std::numeric_limits<std::int16_t>::max())));
            break;
        case FieldKind::Reserved:
            SetReserved(person, field,
                        static_cast<std::uint16_t>(IntegerFromJson(
                            value, where, 0, std::numeric_limits<std::uint16_t>::max())));
            break;
    }
}

constexpr std::string_view kSeekPerNum = "SeekPerNum";

// The values of a person written out: its object, the index and every field.
constexpr std::uint64_t kJsonValuesPerPerson = 2 + kRecordFields.size();

// Checks against the largest scene there may be, because CountFromJson calls this before the table
// exists. SceneFromJson compares the index with the table's own count afterwards.
std::int64_t IndexFromJson(const SceneJson& entry, const std::string& where) {
    const auto index = entry.find("index");
    if (index == entry.end()) throw SceneJsonError(where + ".index: missing");
    return IntegerFromJson(*index, where + ".index", 0, kMaxPersonCount - 1);
}

// The person sought, where a person gives one: any 32-bit number in a table with a wide
// column, else a 16-bit one as the record holds it.
std::optional<std::int32_t> TargetFromJson(const SceneJson& entry, const std::string& where,
                                           bool wide) {
    const auto value = entry.find(kSeekPerNum);
    if (value == entry.end()) return std::nullopt;
    using Limits = std::numeric_limits<std::int32_t>;
    using RecordLimits = std::numeric_limits<std::int16_t>;
    // Both ends of the range depend on `wide`: a narrow table takes -32768 to 32767. Either way
    // the number fits 32 bits, so the cast keeps it.
    return static_cast<std::int32_t>(IntegerFromJson(*value, Member(where, kSeekPerNum),
                                                     wide ? Limits::min() : RecordLimits::min(),
                                                     wide ? Limits::max() : RecordLimits::max()));
}

constexpr std::string_view kWaypoints = "waypoints";

// A record from a person object: it starts all zero, so the fields it does not give stay zero.
// `index`, `SeekPerNum` and `waypoints` are the caller's.
PersonRecord RecordFromJson(const SceneJson& entry, const std::string& where) {
    PersonRecord person{};
    for (const auto& [key, value] : entry.items()) {
        // These three are skipped, not refused, and the callers deal with them. Any other key that
        // is no record field throws below, so a misspelt field is reported and does not leave a
        // silent zero.
        if (key == "index" || key == kSeekPerNum || key == kWaypoints) continue;
        const RecordField* field = FindRecordField(key);
        if (!field) throw SceneJsonError(Member(where, key) + ": unknown field");
        FieldFromJson(person, *field, value, Member(where, key));
    }
    return person;
}

void PersonFromJson(const SceneJson& entry, const std::string& where, PersonTable& table,
                    int index) {
    // The record is assigned whole with SeekPerNum still zero, so the target has to be set after
    // it. An entry without one gets 0.
    table[index] = RecordFromJson(entry, where);
    SetSeekTarget(table, index, TargetFromJson(entry, where, table.HasWideTargets()).value_or(0));
}

// Stops at the first key that is not in `known`, so a misspelt optional key is reported and its
// default is not used unnoticed.
void RefuseUnknownKeys(const SceneJson& object, const std::string& where,
                       std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            throw SceneJsonError(Member(where, key) + ": unknown key");
        }
    }
}

// The scene's "persons" and "groups"; either may be left out where the other is given.
struct Listings {
    // Both refer into the scene or to the static empty array in ListingsOf, so a Listings must not
    // outlive the scene it was made from.
    const SceneJson& persons;
    const SceneJson& groups;
};

Listings ListingsOf(const SceneJson& scene) {
    if (!scene.is_object()) throw SceneJsonError("expected an object with a \"persons\" array");
    // "description" lets a scene say what it shows; JSON has no comments.
    RefuseUnknownKeys(scene, "",
                      {"count", "options", "persons", "groups", "description", "measurement_areas",
                       "measurement_lines", "walls", "exits", "sources"});
    // Static because the result refers to it after the function has returned.
    static const SceneJson kNone = SceneJson::array();
    const auto persons = scene.find("persons");
    const auto groups = scene.find("groups");
    if (groups != scene.end() && !groups->is_array()) {
        throw SceneJsonError("groups: expected an array");
    }
    // One message covers two cases: neither list is given, or "persons" is something other than an
    // array. An empty "persons" array is enough on its own.
    if ((persons == scene.end() && groups == scene.end()) ||
        (persons != scene.end() && !persons->is_array())) {
        throw SceneJsonError("persons: expected an array");
    }
    return {persons == scene.end() ? kNone : *persons, groups == scene.end() ? kNone : *groups};
}

// A real option, read as a single-precision number like the records' reals: finite, and at
// least 0 or, where zero is refused, above 0.
double OptionFromJson(const SceneJson& value, const std::string& where, bool zeroAllowed) {
    const double v = RealFromJson(value, where);
    // RealFromJson lets the strings "NaN" and "Infinity" through, so they are stopped here. A
    // value of -0.0 is not below 0 and counts as zero.
    if (!std::isfinite(v) || v < 0.0 || (v == 0.0 && !zeroAllowed)) {
        throw SceneJsonError(where + (zeroAllowed ? ": expected a finite number of at least 0"
                                                  : ": expected a finite number above 0"));
    }
    return v;
}

// A scale, metres a unit or seconds a frame: a finite number above 0, read in single precision
// as every real of scene JSON and kept as the shortest decimal that reads back as it (so 0.04
// stays 0.04).
double ScaleFromJson(const SceneJson& value, const std::string& where) {
    const float single = RealFromJson(value, where);
    if (!std::isfinite(single) || !(single > 0.0f)) {
        throw SceneJsonError(where + ": expected a finite number above 0");
    }
    // Widening the float directly would give about 0.0399999991 for 0.04. Its shortest text is
    // "0.04", and parsing that gives the double nearest to 0.04, the same one a literal 0.04 has.
    const std::string text = ShortestText(single);
    double scale = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), scale);
    if (!IsScale(scale)) throw SceneJsonError(where + ": expected a finite number above 0");
    return scale;
}

// A coordinate of the layout: single precision as the records' reals, and finite.
float CoordinateFromJson(const SceneJson& value, const std::string& where) {
    const float v = RealFromJson(value, where);
    if (!std::isfinite(v)) throw SceneJsonError(where + ": expected a finite number");
    return v;
}

LayoutPoint LayoutPointFromJson(const SceneJson& value, const std::string& where) {
    // The size is settled before the elements are taken, so value[0] and value[1] exist.
    if (!value.is_array() || value.size() != 2) throw SceneJsonError(where + ": expected [x, y]");
    return {CoordinateFromJson(value[0], Element(where, 0)),
            CoordinateFromJson(value[1], Element(where, 1))};
}

// An array of points; its size is judged with the rest of the layout (LayoutProblem).
std::vector<LayoutPoint> PointsFromJson(const SceneJson& object, const std::string& where) {
    const auto points = object.find("points");
    if (points == object.end()) throw SceneJsonError(where + ".points: missing");
    if (!points->is_array()) throw SceneJsonError(where + ".points: expected an array of [x, y]");
    std::vector<LayoutPoint> read;
    read.reserve(points->size());
    for (std::size_t k = 0; k < points->size(); ++k) {
        read.push_back(LayoutPointFromJson((*points)[k], Element(where + ".points", k)));
    }
    return read;
}

ObstaclePlacement ObstaclesFromJson(const SceneJson& value) {
    constexpr const char* kExpected = R"(: expected "scattered" or "fixed")";
    if (!value.is_string()) throw SceneJsonError(std::string("options.obstacles") + kExpected);
    const auto& text = value.get_ref<const std::string&>();
    if (text == "scattered") return ObstaclePlacement::Scattered;
    if (text == "fixed") return ObstaclePlacement::Fixed;
    throw SceneJsonError("options.obstacles: " + ShownKey(text) +
                         R"( is not "scattered" or "fixed")");
}

void WrapFromJson(const SceneJson& wrap, SceneOptions& options) {
    const std::string where = "options.wrap";
    // An empty object is refused because it would wrap neither axis. With one axis given, the
    // other stays unset.
    if (!wrap.is_object() || wrap.empty()) {
        throw SceneJsonError(where + R"(: expected an object with "x" and/or "y")");
    }
    RefuseUnknownKeys(wrap, where, {"x", "y"});
    const auto span = [&](const char* axis) -> std::optional<WrapSpan> {
        const auto found = wrap.find(axis);
        if (found == wrap.end()) return std::nullopt;
        const std::string at = Member(where, axis);
        if (!found->is_array() || found->size() != 2) {
            throw SceneJsonError(at + ": expected [low, high]");
        }
        // The ends are known to be finite before IsGoodWrapSpan compares them, and a bad end is
        // reported at its own element, such as options.wrap.x[1].
        const WrapSpan read{CoordinateFromJson((*found)[0], Element(at, 0)),
                            CoordinateFromJson((*found)[1], Element(at, 1))};
        if (!IsGoodWrapSpan(read)) {
            throw SceneJsonError(at + ": the span must run from a number to a greater one");
        }
        return read;
    };
    options.wrapX = span("x");
    options.wrapY = span("y");
}

// Starts from the defaults and overwrites what the object gives. The measurement geometry is not
// read here: its lists stand at the top level of the scene, and SceneFromJson adds them.
SceneOptions OptionsFromJson(const SceneJson& scene) {
    SceneOptions options;
    const auto found = scene.find("options");
    if (found == scene.end()) return options;
    const SceneJson& object = *found;
    if (!object.is_object()) throw SceneJsonError("options: expected an object");
    RefuseUnknownKeys(object, "options",
                      {"avoid_range", "avoid_norm", "update", "metres_per_unit",
                       "seconds_per_frame", "obstacles", "wrap"});
    // The last argument tells whether zero is accepted: avoid_range may be 0, while avoid_norm has
    // to be above it.
    if (const auto range = object.find("avoid_range"); range != object.end()) {
        options.avoidRange = OptionFromJson(*range, "options.avoid_range", true);
    }
    if (const auto norm = object.find("avoid_norm"); norm != object.end()) {
        options.avoidNorm = OptionFromJson(*norm, "options.avoid_norm", false);
    }
    if (const auto update = object.find("update"); update != object.end()) {
        const std::string where = "options.update";
        if (!update->is_string())
            throw SceneJsonError(where + R"(: expected "sequential" or "simultaneous")");
        const auto& text = update->get_ref<const std::string&>();
        if (text == "sequential") {
            options.update = UpdateOrder::Sequential;
        } else if (text == "simultaneous") {
            options.update = UpdateOrder::Simultaneous;
        } else {
            throw SceneJsonError(where + ": " + ShownKey(text) +
                                 R"( is not "sequential" or "simultaneous")");
        }
    }
    if (const auto metres = object.find("metres_per_unit"); metres != object.end()) {
        options.units.metresPerUnit = ScaleFromJson(*metres, "options.metres_per_unit");
    }
    if (const auto seconds = object.find("seconds_per_frame"); seconds != object.end()) {
        options.units.secondsPerFrame = ScaleFromJson(*seconds, "options.seconds_per_frame");
    }
    if (const auto obstacles = object.find("obstacles"); obstacles != object.end()) {
        options.obstacles = ObstaclesFromJson(*obstacles);
    }
    if (const auto wrap = object.find("wrap"); wrap != object.end()) WrapFromJson(*wrap, options);
    return options;
}

// A point, [x, y] in world units.
WorldPoint PointFromJson(const SceneJson& value, const std::string& where) {
    // Unlike LayoutPointFromJson this does not test for finite numbers; MeasurementFromJson hands
    // the finished geometry to GeometryProblem.
    if (!value.is_array() || value.size() != 2) throw SceneJsonError(where + ": expected [x, y]");
    return {RealFromJson(value[0], Element(where, 0)), RealFromJson(value[1], Element(where, 1))};
}

SceneJson PointToJson(const WorldPoint& point) {
    // Narrowed to single precision, the precision in which PointFromJson reads a coordinate, so a
    // point that came from scene JSON is written back with the same value.
    return SceneJson::array(
        {RealToJson(static_cast<float>(point.x)), RealToJson(static_cast<float>(point.y))});
}

// "measurement_areas": [[[x, y], [x, y], [x, y], ...], ...] and
// "measurement_lines": [{"from": [x, y], "to": [x, y]}, ...].
MeasurementGeometry MeasurementFromJson(const SceneJson& scene) {
    MeasurementGeometry geometry;
    if (const auto areas = scene.find("measurement_areas"); areas != scene.end()) {
        if (!areas->is_array()) throw SceneJsonError("measurement_areas: expected an array");
        for (std::size_t k = 0; k < areas->size(); ++k) {
            const std::string where = Element("measurement_areas", k);
            const SceneJson& corners = (*areas)[k];
            if (!corners.is_array()) throw SceneJsonError(where + ": expected an array of [x, y]");
            MeasurementArea area;
            for (std::size_t c = 0; c < corners.size(); ++c) {
                area.corners.push_back(PointFromJson(corners[c], Element(where, c)));
            }
            geometry.areas.push_back(std::move(area));
        }
    }
    if (const auto lines = scene.find("measurement_lines"); lines != scene.end()) {
        if (!lines->is_array()) throw SceneJsonError("measurement_lines: expected an array");
        for (std::size_t k = 0; k < lines->size(); ++k) {
            const std::string where = Element("measurement_lines", k);
            const SceneJson& line = (*lines)[k];
            if (!line.is_object())
                throw SceneJsonError(where + R"(: expected {"from": .., "to": ..})");
            RefuseUnknownKeys(line, where, {"from", "to"});
            // Both keys are tested first because nlohmann's operator[] on a const object needs the
            // key to exist.
            if (!line.contains("from") || !line.contains("to")) {
                throw SceneJsonError(where + R"(: expected {"from": [x, y], "to": [x, y]})");
            }
            geometry.lines.push_back({PointFromJson(line["from"], where + ".from"),
                                      PointFromJson(line["to"], where + ".to")});
        }
    }
    // The geometry is judged once, with both lists complete, and the text of the problem becomes
    // the message as it is.
    if (const auto problem = GeometryProblem(geometry)) throw SceneJsonError(*problem);
    return geometry;
}

// The options the "options" object holds: all but the measurement geometry.
bool StepOrUnitOptionsSet(const SceneOptions& options) {
    // Clears the measurement in a copy, so that AreDefault compares the rest. A scene with
    // measurement areas and otherwise default options then gets no "options" object.
    SceneOptions those = options;
    those.measurement = {};
    return !AreDefault(those);
}

// Writes what differs from the defaults and leaves out the rest, which OptionsFromJson fills with
// the defaults again.
SceneJson OptionsToJson(const SceneOptions& options) {
    SceneJson object = SceneJson::object();
    if (options.avoidRange)
        object["avoid_range"] = RealToJson(static_cast<float>(*options.avoidRange));
    if (options.avoidNorm)
        object["avoid_norm"] = RealToJson(static_cast<float>(*options.avoidNorm));
    if (options.update == UpdateOrder::Simultaneous) object["update"] = "simultaneous";
    const SceneUnits defaults;
    // An exact comparison of doubles. It relies on ScaleFromJson keeping the nearest double to the
    // decimal: a scale widened straight from a float would differ from a default with the same
    // decimal and be written needlessly.
    if (options.units.metresPerUnit != defaults.metresPerUnit) {
        object["metres_per_unit"] = static_cast<float>(options.units.metresPerUnit);
    }
    if (options.units.secondsPerFrame != defaults.secondsPerFrame) {
        object["seconds_per_frame"] = static_cast<float>(options.units.secondsPerFrame);
    }
    if (options.obstacles == ObstaclePlacement::Fixed) object["obstacles"] = "fixed";
    if (options.wrapX || options.wrapY) {
        SceneJson wrap = SceneJson::object();
        const auto span = [](const WrapSpan& s) {
            return SceneJson::array({RealToJson(s.low), RealToJson(s.high)});
        };
        if (options.wrapX) wrap["x"] = span(*options.wrapX);
        if (options.wrapY) wrap["y"] = span(*options.wrapY);
        object["wrap"] = std::move(wrap);
    }
    return object;
}

// The layout's lists, each from its array; a missing one is empty.
const SceneJson* ListOf(const SceneJson& scene, const char* key) {
    // The pointer leads into the scene and is valid as long as the scene is. Null means that the
    // key is missing; a key with something other than an array throws.
    const auto found = scene.find(key);
    if (found == scene.end()) return nullptr;
    if (!found->is_array()) throw SceneJsonError(std::string(key) + ": expected an array");
    return &*found;
}

const SceneJson& ObjectAt(const SceneJson& list, std::size_t k, const std::string& where) {
    const SceneJson& entry = list[k];
    if (!entry.is_object()) throw SceneJsonError(where + ": expected an object");
    return entry;
}

// `exits` is the number of exits in the scene, so the exits must have been read before. An empty
// list is refused: a person without waypoints leaves the key out.
std::vector<Waypoint> WaypointsFromJson(const SceneJson& value, const std::string& where,
                                        std::size_t exits) {
    if (!value.is_array())
        throw SceneJsonError(where + R"(: expected an array of [x, y] or {"exit": n})");
    if (value.empty()) throw SceneJsonError(where + ": a list of waypoints needs at least one");
    // Tested before the loop, so an overlong list is refused without being read.
    if (value.size() > kMaxWaypoints) {
        throw SceneJsonError(where + ": more than " + std::to_string(kMaxWaypoints) + " waypoints");
    }
    std::vector<Waypoint> stops;
    for (std::size_t k = 0; k < value.size(); ++k) {
        const std::string at = Element(where, k);
        const SceneJson& stop = value[k];
        if (stop.is_object()) {
            RefuseUnknownKeys(stop, at, {"exit"});
            const auto exit = stop.find("exit");
            if (exit == stop.end()) throw SceneJsonError(at + ".exit: missing");
            // Without exits the range below would be 0 to -1, and IntegerFromJson cannot take a
            // negative upper end; this case therefore has to be caught first.
            if (exits == 0) throw SceneJsonError(at + ".exit: the scene has no exits");
            // A stop is one of two things: an exit's index with an empty point, or a point with
            // exit -1. WaypointsToJson tells them apart by the sign of `exit`.
            stops.push_back({{},
                             static_cast<std::int32_t>(IntegerFromJson(
                                 *exit, at + ".exit", 0, static_cast<std::int64_t>(exits) - 1))});
        } else {
            stops.push_back({LayoutPointFromJson(stop, at), -1});
        }
    }
    return stops;
}

std::vector<Wall> WallsFromJson(const SceneJson& scene) {
    std::vector<Wall> walls;
    const SceneJson* list = ListOf(scene, "walls");
    if (!list) return walls;
    for (std::size_t k = 0; k < list->size(); ++k) {
        const std::string where = Element("walls", k);
        const SceneJson& entry = ObjectAt(*list, k, where);
        RefuseUnknownKeys(entry, where, {"points", "closed"});
        // A wall that does not say "closed" is open. The key takes a JSON boolean, so 0 and 1 are
        // refused.
        Wall wall{PointsFromJson(entry, where), false};
        if (const auto closed = entry.find("closed"); closed != entry.end()) {
            if (!closed->is_boolean())
                throw SceneJsonError(where + ".closed: expected true or false");
            wall.closed = closed->get<bool>();
        }
        walls.push_back(std::move(wall));
    }
    return walls;
}

// Keeps the order of the text, because waypoints name an exit by its index in this list.
std::vector<Exit> ExitsFromJson(const SceneJson& scene) {
    std::vector<Exit> exits;
    const SceneJson* list = ListOf(scene, "exits");
    if (!list) return exits;
    for (std::size_t k = 0; k < list->size(); ++k) {
        const std::string where = Element("exits", k);
        const SceneJson& entry = ObjectAt(*list, k, where);
        RefuseUnknownKeys(entry, where, {"points"});
        exits.push_back({PointsFromJson(entry, where)});
    }
    return exits;
}

// Of the members, "points" and "template" are required. The others stay unset when missing, and
// SourceToJson then leaves them out again. `exits` bounds the exits that the template's waypoints
// may name.
Source SourceFromJson(const SceneJson& entry, const std::string& where, std::size_t exits) {
    RefuseUnknownKeys(entry, where, {"points", "rate", "frames", "total", "end_frame", "template"});
    Source source;
    source.points = PointsFromJson(entry, where);
    if (const auto rate = entry.find("rate"); rate != entry.end()) {
        source.rate = RealFromJson(*rate, where + ".rate");
        if (!(std::isfinite(*source.rate) && *source.rate > 0.0)) {
            throw SceneJsonError(where +
                                 ".rate: expected a finite number above 0 (persons a second)");
        }
    }
    if (const auto frames = entry.find("frames"); frames != entry.end()) {
        if (!frames->is_array())
            throw SceneJsonError(where + ".frames: expected an array of frames");
        for (std::size_t k = 0; k < frames->size(); ++k) {
            source.frames.push_back(
                IntegerFromJson((*frames)[k], Element(where + ".frames", k), 0, kMaxRunFrames));
        }
        // In a Source an empty list stands for no "frames" at all, so a list given empty is
        // refused and not mistaken for that.
        if (source.frames.empty()) throw SceneJsonError(where + ".frames: the list is empty");
        // The text may list the frames in any order; they are kept ascending, and a frame given
        // twice stays twice: [30, 10, 10] becomes [10, 10, 30].
        std::sort(source.frames.begin(), source.frames.end());
    }
    if (const auto total = entry.find("total"); total != entry.end()) {
        source.total = IntegerFromJson(*total, where + ".total", 1, kMaxRunFrames);
    }
    if (const auto end = entry.find("end_frame"); end != entry.end()) {
        source.endFrame = IntegerFromJson(*end, where + ".end_frame", 0, kMaxRunFrames);
    }
    const auto person = entry.find("template");
    const std::string templateWhere = where + ".template";
    if (person == entry.end()) throw SceneJsonError(templateWhere + ": missing");
    if (!person->is_object()) throw SceneJsonError(templateWhere + ": expected an object");
    if (person->contains("index")) {
        throw SceneJsonError(templateWhere + ".index: a source's persons take free records");
    }
    source.person = RecordFromJson(*person, templateWhere);
    // The target is read with the narrow range whatever the table holds, because it is stored in
    // the record's own 16-bit field. That range makes the cast lossless.
    source.person.SeekPerNum =
        static_cast<std::int16_t>(TargetFromJson(*person, templateWhere, false).value_or(0));
    if (const auto stops = person->find(kWaypoints); stops != person->end()) {
        source.waypoints = WaypointsFromJson(*stops, Member(templateWhere, kWaypoints), exits);
    }
    return source;
}

// The scene's walls, exits and sources, and the waypoints of its listed persons (`persons`,
// the "persons" array, whose indices were checked).
SceneLayout LayoutFromJson(const SceneJson& scene, const SceneJson& persons) {
    // Exits are read before sources and persons, since the waypoints of both are checked against
    // the number of exits.
    SceneLayout layout;
    layout.walls = WallsFromJson(scene);
    layout.exits = ExitsFromJson(scene);
    if (const SceneJson* list = ListOf(scene, "sources")) {
        for (std::size_t k = 0; k < list->size(); ++k) {
            const std::string where = Element("sources", k);
            layout.sources.push_back(
                SourceFromJson(ObjectAt(*list, k, where), where, layout.exits.size()));
        }
    }
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const SceneJson& entry = persons[k];
        const auto stops = entry.find(kWaypoints);
        if (stops == entry.end()) continue;
        // The index is taken without a test for its presence or type. That relies on
        // SceneFromJson, which has run IndexFromJson on each of these entries before it calls this
        // function.
        const auto index = static_cast<std::int32_t>(entry.find("index")->get<std::int64_t>());
        SetWaypoints(layout, index,
                     WaypointsFromJson(*stops, Member(Element("persons", k), kWaypoints),
                                       layout.exits.size()));
    }
    return layout;
}

SceneJson PointsToJson(const std::vector<LayoutPoint>& points) {
    SceneJson array = SceneJson::array();
    for (const LayoutPoint p : points) array.push_back(SceneJson::array({p.x, p.y}));
    return array;
}

SceneJson WaypointsToJson(const std::vector<Waypoint>& stops) {
    SceneJson array = SceneJson::array();
    for (const Waypoint& stop : stops) {
        if (stop.exit >= 0) {
            array.push_back(SceneJson::object({{"exit", stop.exit}}));
        } else {
            array.push_back(SceneJson::array({stop.point.x, stop.point.y}));
        }
    }
    return array;
}

SceneJson SourceToJson(const Source& source) {
    SceneJson object = SceneJson::object();
    object["points"] = PointsToJson(source.points);
    if (source.rate) object["rate"] = RealToJson(*source.rate);
    if (!source.frames.empty()) object["frames"] = source.frames;
    if (source.total) object["total"] = *source.total;
    if (source.endFrame) object["end_frame"] = *source.endFrame;
    // A table of one person lets PersonToJson write the template with the same fields as a listed
    // person. Its index is then erased, because SourceFromJson refuses a template that has one.
    PersonTable one(1);
    one[0] = source.person;
    SceneJson person = PersonToJson(one, 0);
    person.erase("index");
    if (!source.waypoints.empty())
        person[std::string(kWaypoints)] = WaypointsToJson(source.waypoints);
    object["template"] = std::move(person);
    return object;
}

// The layout's lists as lines of scene JSON text, each "key": [...] and a comma.
std::string LayoutToJsonLines(const SceneLayout& layout) {
    std::string text;
    // Writes nothing for an empty list, which reads back as a missing one. Otherwise the key, each
    // entry and the closing bracket get a line of their own; entries are parted by commas, and the
    // block ends in one as well. A further member therefore has to follow, and SceneToJsonText
    // ends with "persons".
    const auto list = [&text](const char* key, const auto& things, const auto& toJson) {
        if (things.empty()) return;
        text += std::string(" \"") + key + "\": [\n";
        for (std::size_t k = 0; k < things.size(); ++k) {
            text += "  " + toJson(things[k]).dump() + (k + 1 < things.size() ? ",\n" : "\n");
        }
        text += " ],\n";
    };
    list("walls", layout.walls, [](const Wall& wall) {
        SceneJson object = SceneJson::object();
        object["points"] = PointsToJson(wall.points);
        if (wall.closed) object["closed"] = true;
        return object;
    });
    list("exits", layout.exits, [](const Exit& exit) {
        return SceneJson::object({{"points", PointsToJson(exit.points)}});
    });
    list("sources", layout.sources, SourceToJson);
    return text;
}

// The measurement geometry's lines of the scene's text, each ended by ",\n".
std::string MeasurementToJsonText(const MeasurementGeometry& geometry) {
    // Empty lists leave their key out, and MeasurementFromJson reads a missing key as none. As in
    // LayoutToJsonLines, the trailing commas need another member after them.
    std::string text;
    if (!geometry.areas.empty()) {
        SceneJson areas = SceneJson::array();
        for (const MeasurementArea& area : geometry.areas) {
            SceneJson corners = SceneJson::array();
            for (const WorldPoint& corner : area.corners) corners.push_back(PointToJson(corner));
            areas.push_back(std::move(corners));
        }
        text += " \"measurement_areas\": " + areas.dump() + ",\n";
    }
    if (!geometry.lines.empty()) {
        SceneJson lines = SceneJson::array();
        for (const MeasurementLine& line : geometry.lines) {
            SceneJson object = SceneJson::object();
            object["from"] = PointToJson(line.from);
            object["to"] = PointToJson(line.to);
            lines.push_back(std::move(object));
        }
        text += " \"measurement_lines\": " + lines.dump() + ",\n";
    }
    return text;
}

// The values the reader counts in `value` (TreeBuilder): itself and all it holds, but no key.
std::size_t ValueCount(const SceneJson& value) {
    // An object {"a": [1, 2]} counts 4: the object, the array and the two numbers. SceneToJsonText
    // adds these counts up to compare them with the reader's limit.
    std::size_t count = 1;
    if (value.is_structured()) {
        for (const SceneJson& element : value) count += ValueCount(element);
    }
    return count;
}

// The persons a group makes, read before the table is made, since they may decide its count.
struct GroupSpan {
    // Held in 64 bits, so first + count can be formed and compared before it is known to be in
    // range.
    std::int64_t first;
    std::int64_t count;
};

std::vector<GroupSpan> GroupSpans(const SceneJson& groups) {
    std::vector<GroupSpan> spans;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::string where = Element("groups", k);
        const SceneJson& group = groups[k];
        if (!group.is_object()) throw SceneJsonError(where + ": expected an object");
        // Gives a reference into the group, or throws with the member's place when the key is
        // missing, so both numbers are required.
        const auto member = [&](const char* key) -> const SceneJson& {
            const auto found = group.find(key);
            if (found == group.end()) throw SceneJsonError(Member(where, key) + ": missing");
            return *found;
        };
        const GroupSpan span{
            IntegerFromJson(member("first"), where + ".first", 0, kMaxPersonCount - 1),
            IntegerFromJson(member("count"), where + ".count", 1, kMaxPersonCount)};
        // Each number is in its own range by now, but their sum may not be: from first =
        // kMaxPersonCount - 1 a count of 1 fits and a count of 2 does not.
        if (span.first + span.count > kMaxPersonCount) {
            throw SceneJsonError(where + ": persons " + std::to_string(span.first) + " to " +
                                 std::to_string(span.first + span.count - 1) +
                                 " are more than the " + std::to_string(kMaxPersonCount) +
                                 " a scene may hold");
        }
        spans.push_back(span);
    }
    return spans;
}

// A real of a group's place, heading or destination: single precision as the records' reals,
// and finite.
double FiniteFromJson(const SceneJson& value, const std::string& where) {
    const float v = RealFromJson(value, where);
    if (!std::isfinite(v)) throw SceneJsonError(where + ": expected a finite number");
    return v;
}

// `form` is the wording shown for the array expected, such as "[x, y, r]". The size has to match
// `count` exactly, so callers index the result without testing it.
std::vector<double> NumbersFromJson(const SceneJson& value, const std::string& where,
                                    std::size_t count, const char* form) {
    if (!value.is_array() || value.size() != count) {
        throw SceneJsonError(where + ": expected " + form);
    }
    std::vector<double> numbers;
    for (std::size_t k = 0; k < count; ++k) {
        numbers.push_back(FiniteFromJson(value[k], Element(where, k)));
    }
    return numbers;
}

WorldPoint FinitePointFromJson(const SceneJson& value, const std::string& where) {
    const std::vector<double> xy = NumbersFromJson(value, where, 2, "[x, y]");
    return {xy[0], xy[1]};
}

std::uint64_t SeedFromJson(const SceneJson& place, const std::string& where) {
    const auto seed = place.find("seed");
    if (seed == place.end()) throw SceneJsonError(where + ".seed: missing");
    // IntegerFromJson cannot serve here, because its upper end is a signed number and a seed may
    // use all 64 bits. The signed case below is for a tree built in code, where nlohmann may hold
    // a non-negative integer as signed; the parser delivers those as unsigned.
    if (seed->is_number_unsigned()) return seed->get<std::uint64_t>();
    if (seed->is_number_integer() && seed->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(seed->get<std::int64_t>());
    }
    throw SceneJsonError(where + ".seed: expected an integer from 0 to 18446744073709551615");
}

GridPlace GridFromJson(const SceneJson& grid, const std::string& where) {
    if (!grid.is_object()) throw SceneJsonError(where + ": expected an object");
    RefuseUnknownKeys(grid, where, {"x0", "y0", "dx", "dy", "columns"});
    const auto member = [&](const char* key) -> const SceneJson& {
        const auto found = grid.find(key);
        if (found == grid.end()) throw SceneJsonError(Member(where, key) + ": missing");
        return *found;
    };
    GridPlace place;
    // There are no defaults: the five members must be given. The steps dx and dy only have to be
    // finite, so zero and negative ones are accepted, while columns is at least 1.
    place.x0 = FiniteFromJson(member("x0"), where + ".x0");
    place.y0 = FiniteFromJson(member("y0"), where + ".y0");
    place.dx = FiniteFromJson(member("dx"), where + ".dx");
    place.dy = FiniteFromJson(member("dy"), where + ".dy");
    place.columns = static_cast<int>(
        IntegerFromJson(member("columns"), where + ".columns", 1, kMaxPersonCount));
    return place;
}

GroupPlace PlaceFromJson(const SceneJson& place, const std::string& where) {
    constexpr const char* kForms = R"(: expected one of "grid", "rectangle" and "circle")";
    if (!place.is_object()) throw SceneJsonError(where + kForms);
    RefuseUnknownKeys(place, where, {"grid", "rectangle", "circle", "seed"});
    const auto grid = place.find("grid");
    const auto rectangle = place.find("rectangle");
    const auto circle = place.find("circle");
    // Each comparison adds 1 for a form that is given, so a single test refuses both none and more
    // than one.
    const int forms = (grid != place.end()) + (rectangle != place.end()) + (circle != place.end());
    if (forms != 1) throw SceneJsonError(where + kForms);
    if (grid != place.end()) {
        if (place.contains("seed")) throw SceneJsonError(where + ".seed: a grid draws nothing");
        return GridFromJson(*grid, where + ".grid");
    }
    if (rectangle != place.end()) {
        const std::vector<double> corners =
            NumbersFromJson(*rectangle, where + ".rectangle", 4, "[x0, y0, x1, y1]");
        return RectanglePlace{corners[0], corners[1], corners[2], corners[3],
                              SeedFromJson(place, where)};
    }
    // Exactly one form was counted and the other two have returned, so `circle` is a valid
    // iterator here.
    const std::vector<double> disc = NumbersFromJson(*circle, where + ".circle", 3, "[x, y, r]");
    // A radius of 0 is accepted. The text names element 2 of the array, where the radius stands.
    if (disc[2] < 0.0) throw SceneJsonError(where + ".circle[2]: the radius is below 0");
    return CirclePlace{disc[0], disc[1], disc[2], SeedFromJson(place, where)};
}

// The template's fields that the group sets, and by which of its keys.
void RefuseFieldsTheGroupSets(const SceneJson& group, const SceneJson& person,
                              const std::string& where) {
    // Pairs a record field with the group's key that sets it, for the message. A template that
    // gave such a field too would leave two values for it, so it is refused and neither is
    // preferred.
    std::vector<std::pair<std::string_view, const char*>> set = {
        {"InitX", "place"},
        {"InitY", "place"},
        {"PosX", "place"},
        {"PosY", "place"},
        {"Heading", "place and its heading"}};
    if (group.contains("heading_to")) set.emplace_back("InitDir", "heading_to");
    // A group with both keys lists DestX and DestY twice. The first pair is the one named when the
    // template has them; without them GroupFromJson refuses the two keys together.
    for (const char* key : {"destination", "destination_offset"}) {
        if (group.contains(key)) {
            set.emplace_back("DestX", key);
            set.emplace_back("DestY", key);
        }
    }
    for (const auto& [field, by] : set) {
        if (person.contains(field)) {
            throw SceneJsonError(Member(where, field) + ": set by the group's " + by);
        }
    }
}

// Reads a group without touching the table, which PlaceGroup fills later. `span` has passed
// GroupSpans, so its numbers are within the person limit when they are cast to int. `wide` is the
// table's own setting and decides how large a target the template may give.
PersonGroup GroupFromJson(const SceneJson& group, const std::string& where, const GroupSpan& span,
                          bool wide) {
    RefuseUnknownKeys(
        group, where,
        {"template", "first", "count", "place", "heading_to", "destination", "destination_offset"});
    PersonGroup made;
    made.first = static_cast<int>(span.first);
    made.count = static_cast<int>(span.count);
    const auto person = group.find("template");
    if (person == group.end()) throw SceneJsonError(where + ".template: missing");
    const std::string templateWhere = where + ".template";
    if (!person->is_object()) throw SceneJsonError(templateWhere + ": expected an object");
    if (person->contains("index")) {
        throw SceneJsonError(templateWhere + ".index: a group's persons are counted from first");
    }
    // Runs before the template's fields are read, so a field the group sets is reported as such
    // even when its value is malformed.
    RefuseFieldsTheGroupSets(group, *person, templateWhere);
    made.person = RecordFromJson(*person, templateWhere);
    made.seekTarget = TargetFromJson(*person, templateWhere, wide).value_or(0);

    const auto place = group.find("place");
    if (place == group.end()) throw SceneJsonError(where + ".place: missing");
    made.place = PlaceFromJson(*place, where + ".place");

    if (const auto heading = group.find("heading_to"); heading != group.end()) {
        // Of the strings only "destination" is accepted. Another string ends in the last branch,
        // with the same message as a number or an object; without the key the heading keeps its
        // default rule.
        if (heading->is_string() && heading->get_ref<const std::string&>() == "destination") {
            made.heading.rule = GroupHeading::Rule::ToDestination;
        } else if (heading->is_array()) {
            made.heading = {GroupHeading::Rule::ToPoint,
                            FinitePointFromJson(*heading, where + ".heading_to")};
        } else {
            throw SceneJsonError(where + R"(.heading_to: expected [x, y] or "destination")");
        }
    }
    const auto destination = group.find("destination");
    const auto offset = group.find("destination_offset");
    // At most one of the two may be given. With neither, the destination keeps its default rule.
    if (destination != group.end() && offset != group.end()) {
        throw SceneJsonError(where + ".destination_offset: the group gives a destination already");
    }
    if (destination != group.end()) {
        made.destination = {GroupDestination::Rule::AtPoint,
                            FinitePointFromJson(*destination, where + ".destination")};
    } else if (offset != group.end()) {
        made.destination = {GroupDestination::Rule::FromStart,
                            FinitePointFromJson(*offset, where + ".destination_offset")};
    }
    return made;
}

// A group whose template has a way gives it to each of its persons.
void AddGroupWaypoints(const SceneJson& groups, const std::vector<GroupSpan>& spans,
                       SceneLayout& layout) {
    // spans[k] belongs to groups[k]. The template is taken without a test, because GroupFromJson
    // has already refused a group whose template is missing or not an object.
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const SceneJson& person = groups[k]["template"];
        const auto stops = person.find(kWaypoints);
        if (stops == person.end()) continue;
        // Read once for the group and then set for each person: first = 10 and count = 3 give the
        // way to persons 10, 11 and 12.
        const std::vector<Waypoint> way = WaypointsFromJson(
            *stops, Member(Element("groups", k) + ".template", kWaypoints), layout.exits.size());
        for (std::int64_t i = spans[k].first; i < spans[k].first + spans[k].count; ++i) {
            SetWaypoints(layout, static_cast<std::int32_t>(i), way);
        }
    }
}

// The persons of the scene: "count", or one more than the largest index made and at least
// 256, so that a scene file written before scenes had a count gives the table it always gave.
int CountFromJson(const SceneJson& scene, const SceneJson& persons,
                  const std::vector<GroupSpan>& spans) {
    // A given count is taken as it stands. Entries beyond it do not raise it; SceneFromJson
    // refuses them against the finished table.
    if (const auto count = scene.find("count"); count != scene.end()) {
        return static_cast<int>(IntegerFromJson(*count, "count", 1, kMaxPersonCount));
    }
    // Without a count the largest person made decides: a highest index of 299 gives 300 persons,
    // while a highest index of 12 still gives kFilePersonCount. A group from 290 with count 20
    // raises it to 310.
    std::int64_t count = kFilePersonCount;
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const SceneJson& entry = persons[k];
        // Needed before IndexFromJson looks for a key in the entry. SceneFromJson tests again,
        // because this loop does not run when the scene gives a count.
        if (!entry.is_object())
            throw SceneJsonError(Element("persons", k) + ": expected an object");
        count = std::max(count, IndexFromJson(entry, Element("persons", k)) + 1);
    }
    for (const GroupSpan& span : spans) count = std::max(count, span.first + span.count);
    return static_cast<int>(count);
}

// The scene's table. A few bytes of text may ask for millions of persons, more memory than the
// program can have: a refusal like any other, at "count" where the scene gives one.
PersonTable TableOf(int persons, bool counted) {
    try {
        return PersonTable(persons);
    } catch (const std::bad_alloc&) {
        throw SceneJsonError((counted ? "count: " : "the scene's ") + std::to_string(persons) +
                             " persons need more memory than this program can have");
    }
}

// Persons that one entry makes: persons[k] one, groups[k] a run of them.
struct Made {
    // Both ends are included, so a listed person has first equal to last.
    std::int64_t first;
    std::int64_t last;
    std::string where;  ///< "persons[3]" or "groups[1]"
    bool listed;        ///< a person of "persons"
    // The place to blame in a message: the index member for a listed person, the whole entry for a
    // group.
    std::string Place() const { return listed ? where + ".index" : where; }
};

// Refuses a person made twice, naming both places.
void RefuseMadeTwice(std::vector<Made> made) {
    // Once sorted by `first`, comparing neighbours is enough: an entry that reaches into a later
    // one also reaches the entry next to it, whose `first` is no larger. The stable sort keeps
    // entries with the same `first` in the order they were added, so the second listing of a
    // person is the one reported.
    std::stable_sort(made.begin(), made.end(),
                     [](const Made& a, const Made& b) { return a.first < b.first; });
    for (std::size_t k = 1; k < made.size(); ++k) {
        const Made& earlier = made[k - 1];
        const Made& later = made[k];
        if (later.first > earlier.last) continue;
        // The lowest person that both make. For runs 0 to 9 and 5 to 7 the test is 5 > 9, which
        // fails, and person 5 is named.
        const std::string person = "person " + std::to_string(later.first);
        if (earlier.listed && later.listed) {
            throw SceneJsonError(later.Place() + ": " + person + " is listed twice (first at " +
                                 earlier.where + ")");
        }
        throw SceneJsonError(later.Place() + ": " + person + " is made by " + earlier.where +
                             " too");
    }
}

}  // namespace

SceneJson PersonToJson(const PersonTable& table, int index) {
    const PersonRecord& person = table[index];
    SceneJson object = SceneJson::object();
    object["index"] = index;
    for (const RecordField& field : RecordFields()) {
        // The target comes from SeekTarget and not from the record, as a table with wide targets
        // may hold one that does not fit the record's 16 bits.
        object[std::string(field.name)] = field.name == kSeekPerNum
                                              ? SceneJson(SeekTarget(table, index))
                                              : FieldToJson(person, field);
    }
    return object;
}

std::optional<std::string> JsonTooLargeReason(const PersonTable& table) {
    // Works with lower bounds: a scene refused here cannot fit, while one that passes may still
    // turn out too large, which SceneToJsonText finds out as it writes. The count is widened to 64
    // bits so that the products below are formed in that width.
    const auto persons = static_cast<std::uint64_t>(table.Count());
    // The fewest bytes of a person's line: every field's name in quotes, a colon, the shortest
    // value ("0" for an integer, "0.0" for a real) and a comma, in braces with its index.
    std::uint64_t leastLine = std::string_view("  {\"index\":0},\n").size();
    for (const RecordField& field : RecordFields()) {
        // The 4 stands for two quotes, the colon and the comma; 3 is the length of "0.0" and 1
        // that of "0". The real field InitX adds 5 + 4 + 3 = 12 bytes.
        leastLine += field.name.size() + 4 + (field.kind == FieldKind::Real ? 3 : 1);
    }
    // The persons' values and those of the rest: the top level, the count, the array and the
    // options with their three members.
    if (persons * kJsonValuesPerPerson + 7 > kMaxSceneJsonValues ||
        persons * leastLine > kMaxSceneJsonBytes) {
        return "a scene of " + std::to_string(persons) +
               " persons is too large to be scene JSON (at "
               "most " +
               SizeText(kMaxSceneJsonBytes) + " and " + std::to_string(kMaxSceneJsonValues) +
               " values); keep it in the binary scene file (.vsc)";
    }
    return std::nullopt;
}

std::string SceneToJsonText(const PersonTable& table, const SceneOptions& options,
                            const SceneLayout& layout) {
    // The cheap bound comes first, so a scene that cannot fit is refused before any text is built.
    if (const auto reason = JsonTooLargeReason(table)) throw SceneJsonError(*reason);
    std::string text = "{\"count\": " + std::to_string(table.Count()) + ",\n";
    if (StepOrUnitOptionsSet(options)) {
        text += " \"options\": " + OptionsToJson(options).dump() + ",\n";
    }
    text += MeasurementToJsonText(options.measurement);
    text += LayoutToJsonLines(layout);
    // Ends inside the open array of persons. Closed with "]}" in a copy, the text so far is a
    // complete scene, which can be parsed to count what the options, measurement and layout added.
    text += " \"persons\": [";
    // The values the reader will count, the persons' array among them; what it would refuse is
    // not written.
    std::size_t values = ValueCount(SceneJson::parse(text + "]}"));
    text += "\n";
    // Run after each person, so a scene over a limit stops at the person that crosses it and the
    // rest is not built. The count in the message includes that person.
    const auto refuseWhenTooLarge = [&text, &values](int persons) {
        const std::string first = " (its first " + std::to_string(persons) + " persons fill it)";
        const std::string keep = "; keep it in the binary scene file (.vsc)";
        if (text.size() > kMaxSceneJsonBytes) {
            throw SceneJsonError("the scene's JSON would be larger than the " +
                                 SizeText(kMaxSceneJsonBytes) + " scene JSON may have" + first +
                                 keep);
        }
        if (values > kMaxSceneJsonValues) {
            throw SceneJsonError("the scene's JSON would hold more than the " +
                                 std::to_string(kMaxSceneJsonValues) +
                                 " values scene JSON may have" + first + keep);
        }
    };
    for (int i = 0; i < table.Count(); ++i) {
        SceneJson person = PersonToJson(table, i);
        if (const std::vector<Waypoint>& stops = WaypointsOf(layout, i); !stops.empty()) {
            person[std::string(kWaypoints)] = WaypointsToJson(stops);
        }
        // Counted after the waypoints were added to the object, since the reader counts those as
        // well.
        values += ValueCount(person);
        text += "  " + person.dump();
        text += i + 1 < table.Count() ? ",\n" : "\n";
        refuseWhenTooLarge(i + 1);
    }
    text += "]}\n";
    // The closing bytes were added after the last test in the loop and could be what crosses the
    // size limit.
    refuseWhenTooLarge(table.Count());
    return text;
}

SceneContent SceneFromJson(const SceneJson& scene) {
    const Listings listings = ListingsOf(scene);
    const SceneJson& persons = listings.persons;
    const std::vector<GroupSpan> spans = GroupSpans(listings.groups);
    SceneContent content{TableOf(CountFromJson(scene, persons, spans), scene.contains("count")),
                         OptionsFromJson(scene)};
    content.options.measurement = MeasurementFromJson(scene);
    PersonTable& table = content.table;
    // Starts from cleared records, so a person whom neither list makes is left with one.
    for (int i = 0; i < table.Count(); ++i) ClearRecord(table, i);

    // Notes who makes which persons. The listed ones are added before the groups, and
    // RefuseMadeTwice keeps that order where two entries start at the same person.
    std::vector<Made> made;
    made.reserve(persons.size() + spans.size());
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const std::string where = Element("persons", k);
        const SceneJson& entry = persons[k];
        if (!entry.is_object()) throw SceneJsonError(where + ": expected an object");
        const std::int64_t index = IndexFromJson(entry, where);
        // IndexFromJson has checked the index against the largest scene; this checks it against
        // the table at hand. It can fail when the scene gives a count, as otherwise the count was
        // raised to fit each index.
        if (index >= table.Count()) {
            throw SceneJsonError(where + ".index: " + std::to_string(index) +
                                 " is not below the count " + std::to_string(table.Count()));
        }
        made.push_back({index, index, where, true});
        PersonFromJson(entry, where, table, static_cast<int>(index));
        // Lets a caller tell a listed person whose Activity was left out from one who gives a
        // zero. Persons made by a group are not noted here.
        if (!entry.contains("Activity")) content.withoutActivity.push_back(static_cast<int>(index));
    }
    std::vector<PersonGroup> groups;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const std::string where = Element("groups", k);
        const GroupSpan& span = spans[k];
        // A given count may be smaller than the span needs: with a count of 10, a group from 8
        // with 3 persons gives 11 > 10, and the message names persons 8 to 10.
        if (span.first + span.count > table.Count()) {
            throw SceneJsonError(where + ": persons " + std::to_string(span.first) + " to " +
                                 std::to_string(span.first + span.count - 1) +
                                 " run past the count " + std::to_string(table.Count()));
        }
        groups.push_back(GroupFromJson(listings.groups[k], where, span, table.HasWideTargets()));
        made.push_back({span.first, span.first + span.count - 1, where, false});
    }
    // Stands between reading the groups and placing them, so that no group is written over a
    // listed person or another group.
    RefuseMadeTwice(std::move(made));
    for (const PersonGroup& group : groups) PlaceGroup(table, group);
    // The indices in `persons` have been checked above, which LayoutFromJson relies on. It also
    // fills in the exits, which AddGroupWaypoints needs to check the groups' waypoints.
    content.layout = LayoutFromJson(scene, persons);
    AddGroupWaypoints(listings.groups, spans, content.layout);
    // Judged last, when walls, exits, sources and the waypoints of listed and grouped persons are
    // in place.
    if (const auto problem = LayoutProblem(content.layout, table.Count())) {
        throw SceneJsonError(*problem);
    }
    return content;
}

SceneJson ParseSceneJson(std::string_view text) {
    RefuseNul(text);
    SceneJson root;
    TreeBuilder builder(root);
    // The result needs no test: the builder's handlers return true or throw, a syntax error
    // included, so coming back means that the whole text was read.
    SceneJson::sax_parse(text, &builder);
    return root;
}

// Refusals from both steps are SceneJsonError. Running out of memory for the tree or the layout
// leaves as bad_alloc, which LoadSceneFile turns into a SceneLoadError; for the table TableOf has
// its own message.
SceneContent SceneFromJsonText(std::string_view text) {
    return SceneFromJson(ParseSceneJson(text));
}

}  // namespace vandro
