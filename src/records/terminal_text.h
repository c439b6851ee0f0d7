#pragma once

#include <string>
#include <string_view>

namespace korvanel {

// Text from a file as a terminal may be given it: nothing in it can move the cursor, set the
// title or colours, break a row or turn the line's direction. Control characters are written
// as escapes ("\n", "\r", "\t", "\x1b", C1 controls as "\u009b"), bidirectional embeddings,
// overrides, isolates and marks as "\u202e", and bytes that are no UTF-8 as "\xff"; every
// other character stands as it is.
std::string terminalText(std::string_view text);

}  // namespace korvanel
