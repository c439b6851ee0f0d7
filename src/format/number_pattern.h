#pragma once

#include <string>
#include <string_view>

namespace korvanel {

// Decimal number patterns: "0" is a digit that is always written, "#" a digit written only
// when significant, "." the decimal point. The number is rounded (halves away from zero) to
// the pattern's decimals; an integer part wider than the pattern is written in full; a
// negative number gets a leading minus sign unless it rounds to zero.
//   formatNumber(7, "##0") == "7", formatNumber(4, "00") == "04",
//   formatNumber(45.5, "000.00") == "045.50", formatNumber(105, "#00.00") == "105.00"
std::string formatNumber(double value, std::string_view pattern);

}  // namespace korvanel
