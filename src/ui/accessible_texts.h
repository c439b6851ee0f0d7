#pragma once

#include <initializer_list>

class QWidget;

namespace korvanel {

// What assistive technology says about one control of a window, found by its object name.
// `name` is given only for controls that show no text of their own (sliders, text areas, the
// graph, popups); a control that shows text is named by that text, so a value label keeps
// announcing its current value as it changes. `description` says what the control is for.
struct AccessibleText {
    const char* control;
    const char* name;  // nullptr: the control's own text names it
    const char* description;
};

// Applies a window's table. A control named in the table but missing from the window is a
// programming error and is reported with qWarning.
void describeControls(QWidget& window, std::initializer_list<AccessibleText> table);

}  // namespace korvanel
