#pragma once
// Checks of vandro-sim's arguments that CLI11 would make otherwise than the program means
// them, for the options of every sub-command.

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace vandro {

/// A whole number from `low` to `high` in decimal digits only, whatever CLI11 would make of
/// it: it reads "010" as octal and "0x10" as hexadecimal, wraps "-5" into a huge unsigned value
/// and clamps one that is too big. None for anything else.
template <class Number>
std::optional<Number> ParseDecimal(std::string_view text, Number low, Number high) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || text.front() == '-' || error != std::errc{} || last != end) {
        return std::nullopt;
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

/// The check of an option read by ParseDecimal once the command line is parsed.
template <class Number>
CLI::Validator DecimalNumber(Number low, Number high) {
    return CLI::Validator(
        [low, high](const std::string& text) -> std::string {
            if (ParseDecimal(text, low, high)) return {};
            return "expected a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not " + text;
        },
        "");
}

/// A finite real above 0 in decimal ("0.04", "1e-2"); none for anything else, a sign, "inf"
/// and "nan" among them.
inline std::optional<double> ParseScale(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || last != end) return std::nullopt;
    if (!std::isfinite(value) || !(value > 0.0) || !std::isfinite(1.0 / value)) return std::nullopt;
    return value;
}

/// The check of an option read by ParseScale once the command line is parsed.
inline CLI::Validator Scale() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            if (ParseScale(text)) return {};
            return "expected a finite number above 0, not " + text;
        },
        "");
}

/// The check of an output's name: an empty text would silently be no output at all.
inline CLI::Validator FileName() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            return text.empty() ? "the file name is empty" : "";
        },
        "");
}

/// Refuses an empty value of every option of `app` and its sub-commands that takes one, after
/// the checks the option has: the commands take an empty text as the option not given, so that
/// --seed-list '' would run seed 1 and --shard '' the whole sweep.
inline void RefuseEmptyValues(CLI::App& app) {
    const CLI::Validator nonEmpty(
        [](const std::string& text) -> std::string {
            return text.empty() ? "the value is empty" : "";
        },
        "");
    for (CLI::Option* option : app.get_options()) {
        if (option->get_type_size_max() > 0) option->check(nonEmpty);  // not a flag
    }
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        RefuseEmptyValues(*command);
    }
}

}  // namespace vandro
