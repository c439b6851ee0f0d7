#pragma once

// The main window's side of the preferences: reading PREFS into its sliders, method buttons and
// the response keys of its run session (its `loadprefs`), and the "Prefs" button.
//
// The main window calls loadMainWindowPrefs from its `loadprefs` (run by Timer5, once, a second
// after it opens) and openPrefsDialog from its "Prefs" button, both with its own targets.
//
// What they do:
//   loadMainWindowPrefs: reads the file once. Read: the values apply (applyPrefsToMainWindow).
//     No signature: nothing changes, nothing is said. Missing: the preferences dialog opens
//     (it writes a new file before it shows); when it has closed, the file is read once more,
//     and if it is still missing nothing more happens: no second dialog, ever. Unreadable: one
//     message box naming the file and the reason; the window keeps its values.
//   openPrefsDialog: shows the preferences dialog; once it has closed, by "OK" or "Cancel",
//     reads the file as above (without ever opening the dialog again). If "OK" could not save,
//     the dialog has told the operator, and its values apply instead of the file's, until the
//     program quits.
// Each problem is shown once: a message the dialog has just shown is not repeated here. Both
// functions return the messages the operator was shown, in order (empty when all went well).
// A caller that wants to show problems its own way reads with loadPrefs (prefs_file.h), which
// returns the message instead of showing it.

#include <QSlider>

#include <string>
#include <vector>

#include "input/method_buttons.h"
#include "prefs/prefs_codec.h"
#include "run/run_session.h"

class QWidget;

namespace korvanel {

// The main window's controls and its run, which the preferences set.
struct MainWindowPrefsTargets {
    QSlider* voiceVolume;         // Slider1
    QSlider* bellVolume;          // Slider2
    QSlider* clickVolume;         // Slider3
    MethodButtons methodButtons;  // RadioButton1..RadioButton4
    // Takes the response keys (successkey, failkey, successall, failall). While its run is
    // under way the method buttons are left alone: the running method's tables, stages and
    // report line must not change midway.
    RunSession* session;
};

// Applies read values in field order: the three sliders (also when disabled; a slider keeps a
// value outside 0..100 at its nearest end), both keys and both all-keys flags as they are (both
// flags may be set, the keys may be equal), and the method: the last set method flag wins, none
// set leaves no method selected, and while a run is under way the buttons stay as they are.
void applyPrefsToMainWindow(const PrefsValues& values, const MainWindowPrefsTargets& targets);

// The main window's `loadprefs`.
std::vector<std::string> loadMainWindowPrefs(QWidget* window,
                                             const MainWindowPrefsTargets& targets);

// The "Prefs" button's action.
std::vector<std::string> openPrefsDialog(QWidget* window, const MainWindowPrefsTargets& targets);

}  // namespace korvanel
