/*
 * Reads the preferences file into the main window's controls and run session, and runs the
 * preferences dialog. A Messages object keeps any problem text from showing twice within one call.
 * Both entry points make a fresh Messages, go through readIntoMainWindow or afterDialog, and
 * return what was shown. afterDialog records what the dialog showed, then applies its unsaved
 * values if any. Otherwise it reads the file again with the dialog forbidden, so a file that is
 * still missing never reopens it.
 */
#include "prefs/main_window_prefs.h"

#include <algorithm>

#include "prefs/prefs_file.h"
#include "prefs/window2.h"

namespace korvanel {
namespace {

// Shows each problem message once.
class Messages {
public:
    explicit Messages(QWidget* window) : window_(window) {}

    void tell(const std::string& message) {
        // Compared by exact text: the same message from the dialog and from a later read is shown
        // only once.
        if (alreadyShown(message)) return;
        Window2::showPrefsMessage(window_, message);
        shown_.push_back(message);
    }
    // Records messages the dialog has already shown, without showing them again.
    void shownElsewhere(const std::vector<std::string>& messages) {
        shown_.insert(shown_.end(), messages.begin(), messages.end());
    }
    std::vector<std::string> shown() const { return shown_; }

private:
    bool alreadyShown(const std::string& message) const {
        return std::find(shown_.begin(), shown_.end(), message) != shown_.end();
    }

    QWidget* window_;
    std::vector<std::string> shown_;
};

// Declared ahead because it and afterDialog call each other; the false flag passed on the second
// round ends the cycle.
void readIntoMainWindow(QWidget* window, const MainWindowPrefsTargets& targets, bool mayOpenDialog,
                        Messages& messages);

void afterDialog(QWidget* window, const MainWindowPrefsTargets& targets,
                 const Window2::Outcome& outcome, Messages& messages) {
    messages.shownElsewhere(outcome.shownMessages);
    // Unsaved values win over the file, which still holds the older values after a failed save.
    if (outcome.unsavedValues) {
        applyPrefsToMainWindow(*outcome.unsavedValues, targets);
        return;
    }
    readIntoMainWindow(window, targets, false, messages);
}

void readIntoMainWindow(QWidget* window, const MainWindowPrefsTargets& targets, bool mayOpenDialog,
                        Messages& messages) {
    const PrefsLoad load = loadPrefs(prefsFilePath());
    switch (load.status) {
        case PrefsLoad::Status::missing:
            // The dialog creates the file. If it could not, it has said why; asking again
            // would only repeat the same failure.
            if (mayOpenDialog) afterDialog(window, targets, Window2::runModal(window), messages);
            break;
        // On failure the window keeps its current values; only the message is shown.
        case PrefsLoad::Status::failed: messages.tell(load.message); break;
        case PrefsLoad::Status::noSignature: break;
        case PrefsLoad::Status::read: applyPrefsToMainWindow(load.values, targets); break;
    }
}

}  // namespace

void applyPrefsToMainWindow(const PrefsValues& values, const MainWindowPrefsTargets& targets) {
    targets.voiceVolume->setValue(values.voiceVolume);
    targets.bellVolume->setValue(values.bellVolume);
    targets.clickVolume->setValue(values.clickVolume);
    targets.session->keys = {.successkey = values.successKey,
                             .failkey = values.failKey,
                             .successall = values.successAll,
                             .failall = values.failAll};
    // The response keys change even mid-run; only the method buttons wait until the run is over.
    if (!targets.session->isUnderWay()) {
        setSelectedMethod(targets.methodButtons, selectedMethod(values));
    }
}

std::vector<std::string> loadMainWindowPrefs(QWidget* window,
                                             const MainWindowPrefsTargets& targets) {
    Messages messages(window);
    readIntoMainWindow(window, targets, true, messages);
    return messages.shown();
}

std::vector<std::string> openPrefsDialog(QWidget* window, const MainWindowPrefsTargets& targets) {
    Messages messages(window);
    afterDialog(window, targets, Window2::runModal(window), messages);
    return messages.shown();
}

}  // namespace korvanel
