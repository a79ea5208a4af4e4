// A scene file that asks for more memory than the program can have is refused like any bad
// file, naming the place, instead of ending the program. This test binary's operator new
// refuses every single allocation over 256 MiB, as a machine with little memory would.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "json/scene_files.h"
#include "model/scene_file.h"
#include "tests/support/temporary_folder.h"

namespace {

constexpr std::size_t kLargestAllocation = std::size_t{256} << 20;

void* Allocate(std::size_t size) {
    void* p = size > kLargestAllocation ? nullptr : std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vandro {
namespace {

// A binary scene file of `persons` default records, all zero but for its header: written
// sparse, so that it takes next to nothing on the disk.
void WriteEmptySceneFile(const std::string& path, int persons) {
    std::vector<unsigned char> header = SceneFileBytes(PersonTable(1), {}, {});
    header.resize(kSceneFileHeaderBytes);
    const std::uint64_t size = SceneFileSize(persons);
    for (int b = 0; b < 4; ++b) header[12 + b] = static_cast<unsigned char>(persons >> (8 * b));
    for (int b = 0; b < 8; ++b) header[16 + b] = static_cast<unsigned char>(size >> (8 * b));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), kSceneFileHeaderBytes);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

TEST(SceneMemory, AFileWhoseTableCannotBeHadIsRefusedAtItsCount) {
    const testing::TemporaryFolder folder;
    std::ofstream(folder.In("counted.json")) << R"({"count": 16777216, "persons": []})";
    std::ofstream(folder.In("grouped.json"))
        << R"({"groups": [{"first": 0, "count": 16777216, "template": {},
                           "place": {"circle": [0, 0, 10], "seed": 1}}]})";
    WriteEmptySceneFile(folder.In("large.vsc"), 2'000'000);  // 320 MB of records
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"counted.json", "count: 16777216 persons need more memory than this program can have"},
        {"grouped.json",
         "the scene's 16777216 persons need more memory than this program can have"},
        {"large.vsc", "header: 2000000 persons need more memory than this program can have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            LoadSceneFile(folder.In(c.file));
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadError& e) {
            EXPECT_EQ(e.What(), SceneLoadError::Kind::Invalid);
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
    // The same file of a size the program can have loads.
    WriteEmptySceneFile(folder.In("small.vsc"), 1000);
    EXPECT_EQ(LoadSceneFile(folder.In("small.vsc")).table.Count(), 1000);
}

}  // namespace
}  // namespace vandro
