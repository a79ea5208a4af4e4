// The integer text parser of the editor's boxes on any text: it agrees with the standard
// library's reading of the decimal texts it takes, and every value it gives reads back from
// its own decimal text.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "editing/integer_text.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vandro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> value = ParseIntegerText(text);
    FUZZ_CHECK(IsIntegerText(text) == value.has_value());

    // A decimal text: leading blanks, then "+" or "-" or no sign, then digits only. The
    // standard library reads the same number once the blanks and a "+" are taken off.
    const std::string_view rest = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    std::string_view number = rest;
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    std::string_view digits = number;
    if (number.data() == rest.data() && !digits.empty() && digits.front() == '-') {
        digits.remove_prefix(1);
    }
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        std::int32_t expected = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), expected);
        const bool fits = error == std::errc{} && end == number.data() + number.size();
        FUZZ_CHECK(value.has_value() == fits);
        if (fits) FUZZ_CHECK(*value == expected);
    }
    if (value) FUZZ_CHECK(ParseIntegerText(std::to_string(*value)) == value);
    return 0;
}
