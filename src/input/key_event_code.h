#pragma once

class QKeyEvent;

namespace korvanel {

// The character code of a key event, as the response keys and the key names use it: the code of
// the character the key types (121 for y, 89 for Y, 13 for Return, 9 for Tab, 32 for the space
// bar, 8 for Backspace, 127 for Delete). The arrow keys, which type no character, give 28 (left),
// 29 (right), 30 (up) and 31 (down); the other keys that type no character but that a foot
// switch or a clicker may send (Page Up/Down, Home, End, Insert, F1..F24, the keypad's keys
// with Num Lock off ...) give their codes of format/key_names.h. Any other key (a modifier
// alone: Shift, Control, Alt, Meta, Caps Lock ...) gives 0, which never answers a pulse.
int keyCodeOf(const QKeyEvent& event);

}  // namespace korvanel
