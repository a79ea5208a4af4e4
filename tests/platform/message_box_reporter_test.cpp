/*
 * Checks that WithFullStop appends a full stop to a text without one and leaves an existing one
 * alone, so the empty text becomes a lone full stop.
 */
#include "platform/message_box_reporter.h"

#include <gtest/gtest.h>

namespace vandro {
namespace {

TEST(MessageBoxReporter, AddsAFullStopUnlessTheTextEndsInOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cannot create file buttons.txt", "Cannot create file buttons.txt."},
        {"Disk full.", "Disk full."},
        {"", "."},
        {"I/O error 5", "I/O error 5."},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(WithFullStop(text), shown) << text;
}

}  // namespace
}  // namespace vandro
