// The scene JSON build on any text: either a clear refusal (SceneJsonError) or a scene whose
// dump builds again into the very same bytes and options, and dumps again into the very same
// text.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "json/scene_json.h"
#include "model/parameter_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Scenes larger than this are left out: a short text may ask for millions of persons, which
// would take the fuzzer's time and memory without reaching more of the code.
constexpr std::int64_t kMostPersons = 1024;

bool AsksForManyPersons(const vandro::SceneJson& scene) {
    if (!scene.is_object()) return false;
    const auto count = scene.find("count");
    if (count != scene.end() && count->is_number_integer()) {
        return count->get<std::int64_t>() > kMostPersons;
    }
    // The largest index, or a group's first and count, that a scene without a count ends at.
    const auto past = [](const vandro::SceneJson& entries, const char* key, const char* more) {
        if (!entries.is_array()) return false;
        for (const auto& entry : entries) {
            if (!entry.is_object()) continue;
            const auto at = entry.find(key);
            if (at == entry.end() || !at->is_number_integer()) continue;
            std::int64_t end = at->get<std::int64_t>();
            const auto count = more ? entry.find(more) : entry.end();
            if (count != entry.end() && count->is_number_integer()) {
                end += count->get<std::int64_t>();
            }
            if (end >= kMostPersons) return true;
        }
        return false;
    };
    const auto persons = scene.find("persons");
    const auto groups = scene.find("groups");
    return (persons != scene.end() && past(*persons, "index", nullptr)) ||
           (groups != scene.end() && past(*groups, "first", "count"));
}

bool SameRecords(const vandro::PersonTable& a, const vandro::PersonTable& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i) {
        std::array<unsigned char, vandro::kRecordBytes> x{}, y{};
        vandro::EncodeRecord(a[i], x);
        vandro::EncodeRecord(b[i], y);
        if (x != y || vandro::SeekTarget(a, i) != vandro::SeekTarget(b, i)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vandro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SceneContent built;
    try {
        const SceneJson parsed = ParseSceneJson(text);
        if (AsksForManyPersons(parsed)) return 0;
        built = SceneFromJson(parsed);
    } catch (const SceneJsonError& e) {
        FUZZ_CHECK(std::strlen(e.what()) > 0);
        return 0;
    }
    const std::string dumped = SceneToJsonText(built.table, built.options, built.layout);
    SceneContent again;
    bool builtAgain = true;
    try {
        again = SceneFromJsonText(dumped);
    } catch (const SceneJsonError&) {
        builtAgain = false;
    }
    FUZZ_CHECK(builtAgain);
    FUZZ_CHECK(SameRecords(again.table, built.table));
    FUZZ_CHECK(again.options == built.options);
    FUZZ_CHECK(again.layout == built.layout);
    FUZZ_CHECK(SceneToJsonText(again.table, again.options, again.layout) == dumped);
    return 0;
}
