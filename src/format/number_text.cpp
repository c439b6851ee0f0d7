/*
 * Converts between doubles and text with std::to_chars and std::from_chars, which ignore the
 * process locale. numberText writes, parseNumber reads strictly, numberOrZero falls back to 0, and
 * paddedNumber writes whole numbers with leading zeros.
 */
#include "format/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace korvanel {

std::string numberText(double value) {
    if (value == 0) return "0";  // also turns -0 into "0"
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

std::optional<double> parseNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string trimmed(text.substr(first, last - first + 1));
    for (char& c : trimmed) {
        if (c == ',') c = '.';
    }
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    // A lone "+" leaves begin at end, and from_chars then reports an error.
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0;
    // Fixed format takes no exponent, so "1e3" stops at the 'e' and fails the end check below.
    const auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double numberOrZero(std::string_view text) {
    return parseNumber(text).value_or(0.0);
}

std::string paddedNumber(long long value, int digits) {
    std::array<char, 24> buffer{};
    // Negating in unsigned arithmetic keeps the lowest long long from overflowing.
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude).ptr;
    std::string text(buffer.data(), end);
    // The minus sign is not counted: -7 with 2 digits pads "7" to "07", then gives "-07".
    if (digits > static_cast<int>(text.size()))
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return value < 0 ? "-" + text : text;
}

}  // namespace korvanel
