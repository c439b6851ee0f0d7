/*
 * Turns key codes into the names an operator sees and decides which codes a key could ever send.
 * keyName checks the named control codes first, then tries the code as a Unicode character through
 * characterOf, and only when that gives nothing looks among the function keys and the table of
 * keys without a character. namesAKey builds on keyName and then rejects noncharacters.
 */
#include "format/key_names.h"

#include <array>

namespace korvanel {
namespace {

struct NamedKey {
    int code;
    const char* name;
};

// The keys that type no character, other than the function keys.
constexpr std::array<NamedKey, 9> kKeysWithoutCharacter = {{
    {keycode::kInsert, "INSERT"},
    {keycode::kHome, "HOME"},
    {keycode::kEnd, "END"},
    {keycode::kPageUp, "PAGE UP"},
    {keycode::kPageDown, "PAGE DOWN"},
    {keycode::kClear, "CLEAR"},
    {keycode::kPause, "PAUSE"},
    {keycode::kPrint, "PRINT"},
    {keycode::kMenu, "MENU"},
}};

std::string nameOfKeyWithoutCharacter(int code) {
    // Any 32-bit code may come from a preferences file: compare before subtracting.
    if (code >= keycode::kF1 && code < keycode::kF1 + keycode::kFunctionKeyCount) {
        // For code kF1 + 11, code - kF1 + 1 is 12, so the name is "F12".
        std::string name = "F";
        name += std::to_string(code - keycode::kF1 + 1);
        return name;
    }
    for (const NamedKey& key : kKeysWithoutCharacter) {
        if (key.code == code) return key.name;
    }
    return {};
}

// U+FDD0..U+FDEF and the last two code points of every plane are never characters.
bool isNoncharacter(int code) {
    // The mask matches any code whose low 16 bits are FFFE or FFFF, in any plane.
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string characterOf(int code) {
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code <= 0 || code > 0x10FFFF || surrogate) return {};
    const auto c = static_cast<unsigned>(code);
    std::string text;
    // UTF-8 takes one byte below 0x80, two below 0x800, three below 0x10000, else four; U+00E9
    // gives 0xC3 0xA9.
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

bool namesAKey(int code) {
    if (keyName(code).empty()) return false;
    // The mask test would also match codes beyond Unicode, so those count by their name alone.
    return code > 0x10FFFF || !isNoncharacter(code);
}

std::string keyName(int code) {
    switch (code) {
        case keycode::kReturn: return "ENTER";
        case keycode::kTab: return "TAB";
        case keycode::kSpace: return "SPACE";
        // Backspace and Delete share one name, and the arrows take codes 28..31 here before
        // characterOf could turn them into control characters.
        case keycode::kBackspace:
        case keycode::kDelete: return "DELETE";
        case keycode::kRight: return "RIGHT";
        case keycode::kLeft: return "LEFT";
        case keycode::kUp: return "UP";
        case keycode::kDown: return "DOWN";
        default: {
            const std::string character = characterOf(code);
            return character.empty() ? nameOfKeyWithoutCharacter(code) : character;
        }
    }
}

}  // namespace korvanel
