// The parameter file's load, then the count of used persons, on any bytes as a file: a load
// reads the first 40960 bytes exactly as they are, and nothing of a shorter file.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "model/parameter_file.h"
#include "model/person_table.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vandro;
    static const fuzz::MemoryFile file("scene.per");
    file.Hold(data, size);

    PersonTable table{};
    ClearRecord(table, 7);  // a mark that a load which reads nothing must leave
    const PersonTable before = table;
    const LoadResult result = ReadParameterFile(file.path, table);
    FUZZ_CHECK(result.fileSize == size);
    if (size < kTableBytes) {
        FUZZ_CHECK(result.status == LoadStatus::TooShort);
        FUZZ_CHECK(std::memcmp(table.Records().data(), before.Records().data(), kTableBytes) == 0);
        return 0;
    }
    FUZZ_CHECK(result.Loaded());
    std::array<unsigned char, kTableBytes> again{};
    EncodeTable(table, again);
    FUZZ_CHECK(std::memcmp(again.data(), data, kTableBytes) == 0);  // every byte carried

    const std::int32_t used = CountUsed(table);
    FUZZ_CHECK(used >= 0 && used <= kFilePersonCount);
    return 0;
}
