#include "format/number_pattern.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace korvanel {
namespace {

struct PatternShape {
    int minIntegerDigits = 0;
    int decimals = 0;
};

PatternShape shapeOf(std::string_view pattern) {
    PatternShape shape;
    const auto point = pattern.find('.');
    const auto integerPart = pattern.substr(0, point);
    shape.minIntegerDigits =
        static_cast<int>(std::count(integerPart.begin(), integerPart.end(), '0'));
    if (point != std::string_view::npos) {
        shape.decimals = static_cast<int>(pattern.size() - point - 1);
    }
    return shape;
}

// The digits of |value| rounded half away from zero to `decimals` places, without the point.
// Rounding works on the exact decimal expansion of the double (written with 25 guard digits),
// so a value that is exactly a half rounds up and one a hair below it rounds down. The digits
// come from std::to_chars, which writes a point whatever the process locale says.
std::string roundedDigits(double magnitude, int decimals) {
    constexpr int kGuardDigits = 25;
    std::array<char, 400> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                       std::chars_format::fixed, decimals + kGuardDigits);
    std::string text(buffer.data(), written.ptr);
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    const std::size_t keep = text.size() - kGuardDigits;
    const bool roundUp = text[keep] >= '5';
    std::string digits = text.substr(0, keep);
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    return digits;
}

}  // namespace

std::string formatNumber(double value, std::string_view pattern) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    const PatternShape shape = shapeOf(pattern);
    std::string digits = roundedDigits(std::fabs(value), shape.decimals);

    std::string integerPart =
        digits.substr(0, digits.size() - static_cast<std::size_t>(shape.decimals));
    const std::string fraction = digits.substr(integerPart.size());
    const auto firstSignificant = integerPart.find_first_not_of('0');
    integerPart = firstSignificant == std::string::npos ? "" : integerPart.substr(firstSignificant);
    if (static_cast<int>(integerPart.size()) < shape.minIntegerDigits) {
        integerPart.insert(0, static_cast<std::size_t>(shape.minIntegerDigits) - integerPart.size(),
                           '0');
    }

    const bool roundsToZero = digits.find_first_not_of('0') == std::string::npos;
    std::string text = (value < 0 && !roundsToZero) ? "-" : "";
    text += integerPart;
    if (shape.decimals > 0) {
        text += '.';
        text += fraction;
    }
    return text;
}

}  // namespace korvanel
