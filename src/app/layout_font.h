#pragma once

#include <QFont>

namespace korvanel {

// A font of the windows' layouts. Its size is in pixels, as the layouts' coordinates are: the
// layouts are drawn on a grid where a point is a pixel, so "Times 12" is 12 pixels high on
// every screen, in every window.
QFont layoutFont(const char* family, int pixels, bool bold = false);

}  // namespace korvanel
