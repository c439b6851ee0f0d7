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
}  // namespace keycode

// The name an operator sees for a key code: "ENTER", "TAB", "SPACE", "DELETE" (Backspace and
// Delete alike), "LEFT", "RIGHT", "UP", "DOWN"; any other code is the one character with that
// code, in UTF-8. A code that is no character (0, negative, beyond Unicode) has an empty name.
std::string keyName(int code);

// The one character with that code, in UTF-8 (empty when the code is no character).
std::string characterOf(int code);

}  // namespace korvanel
