#include "base/message_text.h"

#include <gtest/gtest.h>

namespace vandro {
namespace {

struct EscapeCase {
    std::string_view text;
    const char* escaped;
};

TEST(MessageText, EscapesWhatWouldActOnTheTerminalAndKeepsPrintableText) {
    using namespace std::string_view_literals;
    const EscapeCase cases[] = {
        {"scene.json", "scene.json"},
        {"Müller/Ärger.per", "Müller/Ärger.per"},  // UTF-8 is kept
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"\x1b[31mred", "\\x1B[31mred"},  // an escape sequence
        {"nul\0x"sv, "nul\\x00x"},
        {"del\x7f", "del\\x7F"},
        {"\xc2\x9b"
         "2J",
         "\\u009B2J"},  // the C1 control CSI
        {"\xe2\x80\xae"
         "txt",
         "\\u202Etxt"},  // right-to-left override
        {"\xe2\x81\xa6"
         "a\xe2\x81\xa7"
         "b\xe2\x81\xa8"
         "c\xe2\x81\xa9",
         "\\u2066a\\u2067b\\u2068c\\u2069"},  // the isolates and their end
        {"\xff\xfe", "\\xFF\\xFE"},           // not UTF-8
        {"\xc0\xaf", "\\xC0\\xAF"},           // overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"cut \xe2\x82", "cut \\xE2\\x82"},   // a sequence cut short
        {"back\\slash \"q\"", "back\\slash \"q\""},
    };
    for (const EscapeCase& c : cases) EXPECT_EQ(EscapeControls(c.text), c.escaped) << c.escaped;
}

TEST(MessageText, QuotedEscapesQuotesAndBackslashesToo) {
    EXPECT_EQ(Quoted("persons"), "\"persons\"");
    EXPECT_EQ(Quoted("a\"b\\c\x1b"), "\"a\\\"b\\\\c\\x1B\"");
}

}  // namespace
}  // namespace vandro
