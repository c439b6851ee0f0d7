/*
 * Escapes text for a terminal by walking it one UTF-8 sequence at a time. decodeAt gives the code
 * point and length, or length 0 for bytes that form no valid sequence. A bad byte is written as
 * "\x" plus two hex digits, then the walk moves on by one byte. A valid character is escaped by
 * its class or copied as its original bytes.
 */
#include "records/terminal_text.h"

#include <cstdint>

namespace korvanel {
namespace {

constexpr const char* kHexDigits = "0123456789abcdef";

// Writes the lowest `digits` hex digits of value, most significant first: 0x1B with 2 digits gives
// "1b", and 0x202E with 4 gives "202e".
void appendHex(std::string& text, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        text += kHexDigits[(value >> (4 * i)) & 0xFu];
    }
}

// The code point of the UTF-8 sequence at `at` and its length in bytes; length 0 when the
// bytes there are no well-formed sequence (overlong forms and surrogates included).
struct Decoded {
    std::uint32_t code = 0;
    std::size_t length = 0;
};

Decoded decodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) return {lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1Fu, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0Fu, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07u, lowest = 0x10000;
    } else {
        // Continuation bytes (10xxxxxx) and bytes 0xF8 to 0xFF cannot begin a sequence.
        return {};
    }
    // A sequence cut short by the end of the text counts as malformed.
    if (text.size() - at < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // `lowest` rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it is treated
    // as two bad bytes.
    if (code < lowest || code > 0x10FFFF || surrogate) return {};
    return {code, length};
}

// Marks that change the direction of the text around them.
bool isDirectionControl(std::uint32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string terminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decodeAt(text, at);
        if (decoded.length == 0) {
            shown += "\\x";
            appendHex(shown, static_cast<unsigned char>(text[at]), 2);
            // Only the lead byte is consumed, so a valid character that follows a bad byte is
            // still decoded and kept.
            ++at;
            continue;
        }
        const std::uint32_t code = decoded.code;
        if (code == '\n') {
            shown += "\\n";
        } else if (code == '\r') {
            shown += "\\r";
        } else if (code == '\t') {
            shown += "\\t";
        } else if (code < 0x20 || code == 0x7F) {
            shown += "\\x";
            appendHex(shown, code, 2);
        } else if ((code >= 0x80 && code <= 0x9F) || isDirectionControl(code)) {
            shown += "\\u";
            appendHex(shown, code, 4);
        } else {
            shown.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return shown;
}

}  // namespace korvanel
