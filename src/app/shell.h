#pragma once

namespace korvanel {

class Window1;

// Start-up once the application object exists: the main window is opened through its
// single-instance accessor and shown. Building it lays it out with its menu bar, fills its
// popups and runs its open handler, which ends by starting the one-second preferences timer.
// The splash picture and the program's icon are rendered meanwhile on another thread.
Window1* startUp();

// The whole program: --version and --help answered without a window; else the file-type set,
// the application object with its menu bar, start-up, then the event loop until a quit request.
// Returns the exit code (0 after Quit).
int runApplication(int& argc, char** argv);

}  // namespace korvanel
