/*
 * Feeds short texts to the integer parser and compares the result with the expected number, or
 * with no value where the text has to be refused. One parameterized test serves three tables of
 * cases: decimal, hexadecimal and refused texts. It also asks the separate yes-or-no check about
 * the same text, so the two functions have to agree on each case listed.
 */
#include "editing/integer_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace vandro {
namespace {

// An empty value means that the text has to be refused, which keeps a refusal apart from a parsed
// 0.
struct TextCase {
    std::string_view text;
    std::optional<std::int32_t> value;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
    return out << '"' << c.text << '"';
}

// Test names from the text: letters and digits kept, everything else spelled out, so that a
// failing case is found by its name.
std::string CaseName(const ::testing::TestParamInfo<TextCase>& info) {
    // The index makes the names unique, which GoogleTest requires, even where two texts spell out
    // alike. It also gives the empty text a usable name. "$1F" at index 0 becomes "t0_Dollar1F".
    std::string name = "t" + std::to_string(info.index) + "_";
    for (char c : info.param.text) {
        // The cast is needed because isalnum is undefined for a negative char other than EOF.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (c == ' ')
            name += "Blank";
        else if (c == '-')
            name += "Minus";
        else if (c == '+')
            name += "Plus";
        else if (c == '$')
            name += "Dollar";
        else if (c == '.')
            name += "Point";
        else
            name += "Other";
    }
    return name;
}

class IntegerTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(IntegerTextCases, ParsesOrRefuses) {
    const TextCase& c = GetParam();
    EXPECT_EQ(ParseIntegerText(c.text), c.value);
    EXPECT_EQ(IsIntegerText(c.text), c.value.has_value());
}

// Leading blanks, a sign and any leading zeros are accepted; the value decides whether a decimal
// text fits, not its length. Both ends of the 32-bit range are included.
INSTANTIATE_TEST_SUITE_P(Decimal, IntegerTextCases,
                         ::testing::Values(TextCase{" -12", -12}, TextCase{"+7", 7},
                                           TextCase{"0", 0}, TextCase{"   42", 42},
                                           TextCase{"00012", 12},
                                           TextCase{"2147483647", 2147483647},
                                           TextCase{"-2147483648", INT32_MIN},
                                           TextCase{"000000000002147483647", 2147483647}),
                         CaseName);

// The prefixes are $, x and 0x, the letter in either case. The digits are taken as a bit pattern
// and not as a magnitude, so $FFFFFFFF is -1 and not an overflow.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, IntegerTextCases,
    ::testing::Values(TextCase{"$1F", 31}, TextCase{"0x10", 16}, TextCase{"x7", 7},
                      TextCase{"X7", 7}, TextCase{"0X1f", 31}, TextCase{" $a", 10},
                      TextCase{"$7FFFFFFF", 2147483647},
                      // eight digits fill the 32 bits, the top one carrying the sign
                      TextCase{"$FFFFFFFF", -1}, TextCase{"0x80000000", INT32_MIN},
                      TextCase{"$00000001", 1}),
    CaseName);

// Blanks may lead but not follow, and a tab does not count as a blank. A sign and a hexadecimal
// prefix exclude each other in either order. Decimals fail one step beyond each end of the range,
// while hexadecimal texts fail by their digit count, so leading zeros that a decimal may have make
// $000000001 too long.
INSTANTIATE_TEST_SUITE_P(
    Refused, IntegerTextCases,
    ::testing::Values(TextCase{"", std::nullopt}, TextCase{" ", std::nullopt},
                      TextCase{"-", std::nullopt}, TextCase{"+", std::nullopt},
                      TextCase{"12 ", std::nullopt}, TextCase{"1.5", std::nullopt},
                      TextCase{"99999999999", std::nullopt}, TextCase{"2147483648", std::nullopt},
                      TextCase{"-2147483649", std::nullopt}, TextCase{"$", std::nullopt},
                      TextCase{"0x", std::nullopt}, TextCase{"x", std::nullopt},
                      TextCase{"$100000000", std::nullopt},
                      TextCase{"$000000001", std::nullopt},  // nine digits, though small
                      TextCase{"-$10", std::nullopt}, TextCase{"$-1", std::nullopt},
                      TextCase{"+-1", std::nullopt}, TextCase{"$1G", std::nullopt},
                      TextCase{"1e3", std::nullopt}, TextCase{"12a", std::nullopt},
                      TextCase{"\t5", std::nullopt}, TextCase{"0x1F ", std::nullopt}),
    CaseName);

}  // namespace
}  // namespace vandro
