#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvanel {

// The plain text form of a number: the shortest decimal text that reads back as the same
// double, never with an exponent or trailing zeros (54.64, 37, 49.75, -5).
std::string numberText(double value);

// Reads typed text as a number: blanks around it are allowed and a decimal comma reads like a
// point ("47", "47.5" and " 47,5 " alike). Anything else, including text that names no finite
// number, gives nothing.
std::optional<double> parseNumber(std::string_view text);

// The lenient reading used for values the program wrote itself or that carry no meaning when
// absent: empty or unreadable text is 0.
double numberOrZero(std::string_view text);

// A whole number with at least `digits` digits, zeros in front: "0042" for 42 and 4, "-07" for
// -7 and 2. Dates and times are written with it in every locale.
std::string paddedNumber(long long value, int digits);

}  // namespace korvanel
