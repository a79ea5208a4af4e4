// The binary scene file's reader on any bytes, from memory and through a file's path: either a
// clear refusal (SceneFileError) or a scene that is written back into a file the reader takes
// again, giving the same persons and options. A file without sections to skip is written back
// byte for byte, and nothing is reserved for more persons than the file's size can hold.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/parameter_file.h"
#include "model/scene_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_file.h"

namespace {

bool SameScene(const vandro::SceneContent& a, const vandro::SceneContent& b) {
    const auto records = a.table.Records(), others = b.table.Records();
    if (records.size() != others.size() || !(a.options == b.options) || !(a.layout == b.layout)) {
        return false;
    }
    if (std::memcmp(records.data(), others.data(), records.size_bytes()) != 0) return false;
    const auto targets = a.table.WideTargets(), otherTargets = b.table.WideTargets();
    return std::equal(targets.begin(), targets.end(), otherTargets.begin(), otherTargets.end());
}

std::optional<vandro::SceneContent> Read(const std::function<vandro::SceneContent()>& read) {
    try {
        return read();
    } catch (const vandro::SceneFileError& e) {
        FUZZ_CHECK(e.What() == vandro::SceneFileError::Kind::Invalid);
        FUZZ_CHECK(std::strlen(e.what()) > 0);
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vandro;
    static const fuzz::MemoryFile file("scene.vsc");
    file.Hold(data, size);
    const std::span<const unsigned char> bytes(data, size);

    const std::optional<SceneContent> fromMemory = Read([&] { return DecodeSceneFile(bytes); });
    const std::optional<SceneContent> fromFile = Read([&] { return ReadSceneFile(file.path); });
    FUZZ_CHECK(fromMemory.has_value() == fromFile.has_value());
    if (!fromMemory) return 0;
    FUZZ_CHECK(SameScene(*fromMemory, *fromFile));
    FUZZ_CHECK(SceneFileSize(fromMemory->table.Count()) <= size);

    const std::vector<unsigned char> again =
        SceneFileBytes(fromMemory->table, fromMemory->options, fromMemory->layout);
    FUZZ_CHECK(SameScene(DecodeSceneFile(again), *fromMemory));
    // Only sections that are skipped make a file longer than the one written back. The
    // sections may come in another order; the header and the records are as written.
    if (again.size() == size) {
        const std::size_t fixed = 64 + fromMemory->table.Records().size_bytes();
        FUZZ_CHECK(
            std::equal(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(fixed), data));
    }
    return 0;
}
