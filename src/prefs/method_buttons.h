#pragma once

#include <QRadioButton>

#include <array>

#include "prefs/prefs_codec.h"

namespace korvanel {

// The four method radio buttons, RadioButton1..RadioButton4, in method order.
using MethodButtons = std::array<QRadioButton*, kMethodCount>;

// Selects method 1..4 and deselects the others; kNoMethod deselects all four, which a plain
// exclusive group refuses, so exclusivity is lifted for that moment and restored.
void setSelectedMethod(const MethodButtons& buttons, int method);

// The selected method, kNoMethod when none is.
int selectedMethodOf(const MethodButtons& buttons);

// A radio button whose caption wraps onto further lines within its width, for the long method
// captions in a narrow group box. It behaves like any QRadioButton.
class WrappingRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvanel
