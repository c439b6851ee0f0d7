/*
 * Both give the caption text for a key code: the text "KEY =" and blanks before the key's name,
 * one blank more for a reset.
 */
#include "prefs/key_caption.h"

#include "format/key_names.h"

namespace korvanel {

std::string keyCaption(int code) {
    return "KEY =     " + keyName(code);
}

std::string resetKeyCaption(int code) {
    return "KEY =      " + keyName(code);
}

}  // namespace korvanel
