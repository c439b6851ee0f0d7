#pragma once

#include <initializer_list>

class QLabel;
class QString;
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

// A label that shows a value, a readout (the next output, the MT estimate): assistive
// technology names it by what it is followed by its value ("Next output: 45"), and its value
// is also its accessible value. Each change of the text changes the name, and is announced
// as a change of the name. `captions` are texts the label shows before its value ("MT
// Estimate", "CI"), which the value leaves out; a readout that shows nothing, a placeholder
// ("XX", "--") or only its caption has no value and is named by what it is alone.
void describeReadout(QLabel& label, const char* what,
                     std::initializer_list<const char*> captions = {});

// The value a readout's name carries, from the text it shows now (empty: none).
QString readoutValue(const QLabel& label);

// What a readout is ("Next output"); empty for a label that is no readout.
QString readoutWhat(const QLabel& label);

// Tells assistive technology the readout's value once more, also when the text stayed the
// same (a step that left the next output where it was is still news).
void announceReadout(QLabel& label);

// Keeps a control out of what assistive technology sees of its window: a field that is never
// written or never shown, which a screen reader would otherwise offer as an empty control.
void hideFromAssistiveTechnology(QWidget& control);

}  // namespace korvanel
