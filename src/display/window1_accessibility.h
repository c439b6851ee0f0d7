#pragma once

class QWidget;

namespace korvanel {

// Tells assistive technology what each control of the main window is for, so a screen reader
// can follow a run: the next output, the estimate and its interval, the history, the keys. The
// readouts are named by what they are and carry their value ("Next output: 45", "MT estimate:
// 54.64"); the fields that are never written or never shown are left out.
void describeWindow1Controls(QWidget& window1);

}  // namespace korvanel
