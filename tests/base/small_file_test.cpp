/*
 * Checks ReadSmallFile at and around its size limit, where a file that is too large must give no
 * bytes at all, not its first part.
 */
#include "base/small_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temporary_folder.h"

namespace vandro {
namespace {

TEST(SmallFile, AFileUpToTheLimitIsReadWholeAndOneByteMoreIsRefused) {
    testing::TemporaryFolder folder;
    constexpr std::size_t kLimit = 100;
    struct Case {
        std::size_t size;
        SmallFileStatus status;
    };
    const Case cases[] = {
        {0, SmallFileStatus::Read},
        {kLimit - 1, SmallFileStatus::Read},
        {kLimit, SmallFileStatus::Read},  // exactly the limit
        {kLimit + 1, SmallFileStatus::TooLarge},
        {100 * kLimit, SmallFileStatus::TooLarge},
    };
    for (const Case& c : cases) {
        const std::string bytes(c.size, 'x');
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // it is read; trunc drops what the case before wrote.
        std::ofstream(folder.In("file.txt"), std::ios::binary | std::ios::trunc) << bytes;
        const SmallFile file = ReadSmallFile(folder.In("file.txt"), kLimit);
        EXPECT_EQ(file.status, c.status) << c.size;
        EXPECT_EQ(file.bytes, c.status == SmallFileStatus::Read ? bytes : "") << c.size;
    }
}

}  // namespace
}  // namespace vandro
