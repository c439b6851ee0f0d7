/*
 * Builds a font from a Latin-1 family name, a pixel size and a weight.
 */
#include "app/layout_font.h"

namespace korvanel {

QFont layoutFont(const char* family, int pixels, bool bold) {
    QFont font{QString::fromLatin1(family)};
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace korvanel
