#include "json/scene_json.h"

#include <array>
#include <cmath>
#include <limits>

#include "model/record_fields.h"

namespace vandro {
namespace {

constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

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
    return nullptr;
}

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
        if (n <= static_cast<std::uint64_t>(high)) return static_cast<std::int64_t>(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= low && n <= high) return n;
    }
    throw SceneJsonError(where + ": expected an integer from " + std::to_string(low) + " to " +
                         std::to_string(high));
}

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

int IndexFromJson(const SceneJson& entry, const std::string& where) {
    const auto index = entry.find("index");
    if (index == entry.end()) throw SceneJsonError(where + ".index: missing");
    return static_cast<int>(IntegerFromJson(*index, where + ".index", 0, kPersonCount - 1));
}

// A listed record starts all zero: the fields it does not give stay zero.
PersonRecord PersonFromJson(const SceneJson& entry, const std::string& where) {
    PersonRecord person{};
    for (const auto& [key, value] : entry.items()) {
        if (key == "index") continue;
        const RecordField* field = FindRecordField(key);
        if (!field) throw SceneJsonError(where + "." + key + ": unknown field");
        FieldFromJson(person, *field, value, where + "." + key);
    }
    return person;
}

const SceneJson& PersonsArray(const SceneJson& scene) {
    if (!scene.is_object()) throw SceneJsonError("expected an object with a \"persons\" array");
    for (const auto& [key, value] : scene.items()) {
        // "description" lets a scene say what it shows; JSON has no comments.
        if (key != "persons" && key != "description") {
            throw SceneJsonError(key + ": unknown key");
        }
    }
    const auto persons = scene.find("persons");
    if (persons == scene.end() || !persons->is_array()) {
        throw SceneJsonError("persons: expected an array");
    }
    return *persons;
}

}  // namespace

SceneJson PersonToJson(int index, const PersonRecord& person) {
    SceneJson object = SceneJson::object();
    object["index"] = index;
    for (const RecordField& field : RecordFields()) {
        object[std::string(field.name)] = FieldToJson(person, field);
    }
    return object;
}

std::string TableToJsonText(const PersonTable& table) {
    std::string text = "{\"persons\": [\n";
    for (int i = 0; i < kPersonCount; ++i) {
        text += "  " + PersonToJson(i, table[i]).dump();
        text += i + 1 < kPersonCount ? ",\n" : "\n";
    }
    text += "]}\n";
    return text;
}

PersonTable TableFromJson(const SceneJson& scene) {
    const SceneJson& persons = PersonsArray(scene);
    PersonTable table{};
    for (int i = 0; i < kPersonCount; ++i) ClearRecord(table, i);

    std::array<bool, kPersonCount> listed{};
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const std::string where = "persons[" + std::to_string(k) + "]";
        const SceneJson& entry = persons[k];
        if (!entry.is_object()) throw SceneJsonError(where + ": expected an object");
        const int index = IndexFromJson(entry, where);
        if (listed[static_cast<std::size_t>(index)]) {
            throw SceneJsonError(where + ".index: person " + std::to_string(index) +
                                 " is listed twice");
        }
        listed[static_cast<std::size_t>(index)] = true;
        table[index] = PersonFromJson(entry, where);
    }
    return table;
}

PersonTable TableFromJsonText(std::string_view text) {
    SceneJson scene;
    try {
        scene = SceneJson::parse(text);
    } catch (const SceneJson::exception& e) {
        // nlohmann's texts start with a tag such as "[json.exception.parse_error.101] ".
        std::string reason = e.what();
        if (const std::size_t tagEnd = reason.find("] "); tagEnd != std::string::npos) {
            reason.erase(0, tagEnd + 2);
        }
        throw SceneJsonError("not valid JSON: " + reason);
    }
    return TableFromJson(scene);
}

}  // namespace vandro
