#pragma once

#include <string>

namespace korvanel {

// Character codes of the keys that have a name of their own.
namespace keycode {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kReturn = 13;
inline constexpr int kLeft = 28;
inline constexpr int kRight = 29;
inline constexpr int kUp = 30;
inline constexpr int kDown = 31;
inline constexpr int kSpace = 32;
inline constexpr int kDelete = 127;

// Keys that type no character, as foot switches and presentation clickers send them. Their
// codes lie above the last character of Unicode (0x10FFFF = 1114111), so no typed character can
// ever have one of them, and they are plain decimal numbers in the preferences file.
inline constexpr int kF1 = 1200001;  // F1 .. F24 are kF1 .. kF1 + 23
inline constexpr int kFunctionKeyCount = 24;
inline constexpr int kInsert = 1200101;
inline constexpr int kHome = 1200102;
inline constexpr int kEnd = 1200103;
inline constexpr int kPageUp = 1200104;
inline constexpr int kPageDown = 1200105;
inline constexpr int kClear = 1200106;  // keypad 5 with Num Lock off
inline constexpr int kPause = 1200107;
inline constexpr int kPrint = 1200108;
inline constexpr int kMenu = 1200109;

// The code of function key Fn, n from 1 to kFunctionKeyCount.
constexpr int functionKey(int n) {
    return kF1 + n - 1;
}
}  // namespace keycode

// The name an operator sees for a key code: "ENTER", "TAB", "SPACE", "DELETE" (Backspace and
// Delete alike), "LEFT", "RIGHT", "UP", "DOWN"; the keys that type no character by their
// names ("PAGE UP", "PAGE DOWN", "HOME", "END", "INSERT", "CLEAR", "PAUSE", "PRINT", "MENU",
// "F1" .. "F24"); any other code is the one character with that code, in UTF-8. A code that is
// none of these (0, negative, beyond Unicode) has an empty name.
std::string keyName(int code);

// The one character with that code, in UTF-8 (empty when the code is no character).
std::string characterOf(int code);

// Whether a key could ever send this code: a key with a name of its own, or a character that
// Unicode assigns or may assign. Codes of no key (0, negatives, codes beyond Unicode that name
// no key, surrogates and the noncharacters such as U+FFFF and U+10FFFF) are no key at all,
// so a response key with such a code could never be pressed.
bool namesAKey(int code);

}  // namespace korvanel
