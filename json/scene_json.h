#pragma once
// A person table as JSON, for reading and writing scenes by hand:
// {"persons": [{"index": 0, "InitX": -450.0, ..., "Heading": 0.0}, ...]}.
// Every field goes by its record name. Reals are written in the shortest form that reads back
// as the same single-precision value (-0.0 included); NaN and the infinities, which JSON
// cannot hold as numbers, are the strings "NaN", "Infinity" and "-Infinity". The reserved
// bytes are one integer, first byte + 256 * second byte.

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/person_table.h"

namespace vandro {

/// JSON whose reals are single precision: a record's reals are written as floats and read
/// straight into floats, never through a double with digits of its own.
using SceneJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                       std::int64_t, std::uint64_t, float>;

/// The largest scene JSON read, in bytes. A full table of 256 persons is about 170 KB; the
/// bound leaves room for descriptions while a parse stays below about half a gigabyte.
inline constexpr std::size_t kMaxSceneJsonBytes = 16u << 20;

/// The deepest nesting of arrays and objects read; a scene needs three levels.
inline constexpr int kMaxSceneJsonDepth = 64;

/// Bad scene JSON. The text names the place and the reason: "persons[3].InitX: expected a
/// number". Keys and strings from the text are quoted with their control characters escaped.
class SceneJsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// One record as a JSON object: "index" first, then every field in record order.
SceneJson PersonToJson(int index, const PersonRecord& person);

/// The whole table, all 256 records, as JSON text with one person a line.
std::string TableToJsonText(const PersonTable& table);

/// Builds a table from scene JSON. Records not listed are cleared (all zero, Unused); the
/// fields a listed record does not give are zero. Each record needs an "index" from 0 to 255,
/// listed once. Unknown fields are refused, so that a misspelt name is not silently zero.
/// Throws SceneJsonError.
PersonTable TableFromJson(const SceneJson& scene);

/// Parses JSON text, refusing what nlohmann alone would take: a NUL byte (nlohmann would end
/// the text there), nesting deeper than kMaxSceneJsonDepth (checked while parsing, so that
/// deep text cannot exhaust the stack or the memory) and a key given twice in one object
/// (nlohmann would keep the last). Anything after the top-level value is refused too.
/// Throws SceneJsonError.
SceneJson ParseSceneJson(std::string_view text);

/// Parses JSON text and builds the table from it. Throws SceneJsonError.
PersonTable TableFromJsonText(std::string_view text);

}  // namespace vandro
