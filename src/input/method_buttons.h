#pragma once

#include <array>

#include "engine/methods.h"

class QRadioButton;

namespace korvanel {

// The four method radio buttons of a window, RadioButton1..RadioButton4, in method order. The
// main window and the preferences dialog both read and set their method choice through these
// two functions.
using MethodButtons = std::array<QRadioButton*, kMethodCount>;

// The selected method: the first selected button, tested in method order; kNoMethod when none
// is selected.
int selectedMethodOf(const MethodButtons& buttons);

// Selects method 1..4 and deselects the others; kNoMethod deselects all four, which an exclusive
// group refuses, so exclusivity is lifted for that moment and restored.
void setSelectedMethod(const MethodButtons& buttons, int method);

}  // namespace korvanel
