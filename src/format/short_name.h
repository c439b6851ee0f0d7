#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvanel {

// A name that must fit a limit (a file name, a dataset label), told apart from others that
// begin alike: `name` itself when it has at most `maxLength` bytes (ASCII), else its first
// bytes, then `separator`, then 8 lowercase hexadecimal digits of a hash (FNV-1a, 32 bits) of
// the whole name, `maxLength` bytes in all.
//   cutWithHash("S014", 12, "-") == "S014"
//   cutWithHash("ABCDEFGHIJKLMNOP", 12, "-") == "ABC-" + 8 digits
std::string cutWithHash(std::string_view name, std::size_t maxLength, std::string_view separator);

}  // namespace korvanel
