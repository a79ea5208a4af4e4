#pragma once
// A scene as JSON, for reading and writing scenes by hand:
// {"count": 256, "persons": [{"index": 0, "InitX": -450.0, ..., "Heading": 0.0}, ...]}.
// Every field goes by its record name. Reals are written in the shortest form that reads back
// as the same single-precision value (-0.0 included); NaN and the infinities, which JSON
// cannot hold as numbers, are the strings "NaN", "Infinity" and "-Infinity". The reserved
// bytes are one integer, first byte + 256 * second byte.

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/person_table.h"
#include "model/scene.h"
#include "model/scene_options.h"

namespace vandro {

/// JSON whose reals are single precision: a record's reals are written as floats and read
/// straight into floats, never through a double with digits of its own.
using SceneJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                       std::int64_t, std::uint64_t, float>;

/// The largest scene JSON read, in bytes: a scene of 61,000 to 95,000 persons written out in full,
/// as long as their numbers are.
/// Larger scenes are kept in the binary scene file.
inline constexpr std::size_t kMaxSceneJsonBytes = 64u << 20;

/// The most values (numbers, strings, arrays, objects and the rest) a scene JSON may hold: a
/// person written out in full takes 44, so a dump holds at most 95,324 persons; one of short
/// numbers reaches this bound a little before kMaxSceneJsonBytes.
/// It keeps the parse of any text within about half a gigabyte, whatever the text nests.
inline constexpr std::size_t kMaxSceneJsonValues = 4u << 20;

/// The deepest nesting of arrays and objects read; a scene needs three levels.
inline constexpr int kMaxSceneJsonDepth = 64;

/// Bad scene JSON. The text names the place and the reason: "persons[3].InitX: expected a
/// number". Keys and strings from the text are quoted with their control characters escaped.
class SceneJsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Person `index` of the table as a JSON object: "index" first, then every field in record
/// order ("SeekPerNum" holds the person sought, from the wide column where the table has one).
SceneJson PersonToJson(const PersonTable& table, int index);

/// Why the scene is too large to be scene JSON, known before its text is made: more values than
/// kMaxSceneJsonValues, or more persons than kMaxSceneJsonBytes holds at the fewest bytes a
/// person can take. None when it may fit; only SceneToJsonText can tell for sure.
std::optional<std::string> JsonTooLargeReason(const PersonTable& table);

/// The scene as JSON text: "count", "options" where any is set, the layout's "walls", "exits"
/// and "sources" where it has them, one a line, then every record, one person a line, with its
/// "waypoints" where it has a way. Throws SceneJsonError, once the text is known to pass
/// kMaxSceneJsonBytes or kMaxSceneJsonValues, for a scene too large to be read back.
std::string SceneToJsonText(const PersonTable& table, const SceneOptions& options,
                            const SceneLayout& layout);

/// Builds a scene from scene JSON: {"count": N, "options": {...}, "persons": [...]}.
/// Without "count" the scene holds one more person than the largest index listed, and at least
/// 256. Records not listed are cleared (all zero, Unused); the fields a listed record does not
/// give are zero. Each record needs an "index" below the count, listed once. Unknown fields and
/// keys are refused, so that a misspelt name is not silently zero. "options" may hold
/// "avoid_range" (a finite number, at least 0), "avoid_norm" (finite, above 0) and "update"
/// ("sequential" or "simultaneous"), "obstacles" ("scattered" or "fixed") and "wrap" ({"x":
/// [low, high], "y": [low, high]}, either or both). "walls", "exits" and "sources" hold the
/// layout, a person's "waypoints" its way; the layout is checked whole (LayoutProblem). A
/// listed record without an "Activity" is Inactive (0), and noted in the content's
/// `withoutActivity`. Throws SceneJsonError.
SceneContent SceneFromJson(const SceneJson& scene);

/// Parses JSON text, refusing what nlohmann alone would take: a NUL byte (nlohmann would end
/// the text there), nesting deeper than kMaxSceneJsonDepth (checked while parsing, so that
/// deep text cannot exhaust the stack or the memory), more than kMaxSceneJsonValues values and
/// a key given twice in one object (nlohmann would keep the last). Anything after the top-level
/// value is refused too. The time it takes grows with the text's length alone. Throws
/// SceneJsonError.
SceneJson ParseSceneJson(std::string_view text);

/// Parses JSON text and builds the scene from it. Throws SceneJsonError.
SceneContent SceneFromJsonText(std::string_view text);

}  // namespace vandro
