/*
 * Shortens an over-long name to a prefix, a separator and the hexadecimal FNV-1a hash of the whole
 * name.
 */
#include "format/short_name.h"

#include <cstdint>

namespace korvanel {
namespace {

constexpr std::size_t kHashDigits = 8;

std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

std::string cutWithHash(std::string_view name, std::size_t maxLength, std::string_view separator) {
    if (name.size() <= maxLength) return std::string(name);
    const std::size_t suffix = separator.size() + kHashDigits;
    // When maxLength leaves no room beyond the separator and the digits, no bytes of the name are
    // kept.
    std::string cut(name.substr(0, maxLength > suffix ? maxLength - suffix : 0));
    cut += separator;
    const std::uint32_t hash = fnv1a(name);
    // i runs from 7 down to 0, so the highest nibble is written first.
    for (std::size_t i = kHashDigits; i-- > 0;) {
        cut += "0123456789abcdef"[(hash >> (4 * i)) & 0xFu];
    }
    return cut;
}

}  // namespace korvanel
