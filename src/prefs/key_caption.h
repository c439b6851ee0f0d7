#pragma once

#include <string>

namespace korvanel {

// How the preferences dialog shows a key: "KEY =     " (five blanks) and the key's name, so
// 32 shows as "KEY =     SPACE".
std::string keyCaption(int code);

// The caption "Reset Defaults" writes: one blank more than a key caption ("KEY =      y").
std::string resetKeyCaption(int code);

}  // namespace korvanel
