#pragma once

#include <QRadioButton>

namespace korvanel {

// A radio button whose caption wraps onto further lines within its width, for the long method
// captions in a narrow group box. It behaves like any QRadioButton.
class WrappingRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvanel
