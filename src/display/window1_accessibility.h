#pragma once

class QWidget;

namespace korvanel {

// Tells assistive technology what each control of the main window is for, so a screen reader
// can follow a run: the next output, the estimate and its interval, the history, the keys.
void describeWindow1Controls(QWidget& window1);

}  // namespace korvanel
