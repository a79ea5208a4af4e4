// The scene JSON build on any text: either a clear refusal (SceneJsonError) or a table whose
// dump builds again into the very same bytes, and dumps again into the very same text.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "json/scene_json.h"
#include "model/parameter_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::array<unsigned char, vandro::kTableBytes> FileBytes(const vandro::PersonTable& table) {
    std::array<unsigned char, vandro::kTableBytes> bytes{};
    vandro::EncodeTable(table, bytes);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vandro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PersonTable built{};
    try {
        built = TableFromJsonText(text);
    } catch (const SceneJsonError& e) {
        FUZZ_CHECK(std::strlen(e.what()) > 0);
        return 0;
    }
    const std::string dumped = TableToJsonText(built);
    PersonTable again{};
    bool builtAgain = true;
    try {
        again = TableFromJsonText(dumped);
    } catch (const SceneJsonError&) {
        builtAgain = false;
    }
    FUZZ_CHECK(builtAgain);
    FUZZ_CHECK(FileBytes(again) == FileBytes(built));
    FUZZ_CHECK(TableToJsonText(again) == dumped);
    return 0;
}
