#pragma once

// The preferences dialog "Preferences": the default method, the three default volumes and the
// success and failure keys with their "OR use all other keys" boxes.
//
// It keeps nothing of its own. Opening it (Event_Open) reads the file PREFS into its controls,
// writing a new file first when there is none; "OK" writes the controls back (saveprefs) and
// closes; "Cancel" closes. The opener then reads the file again (main_window_prefs.h).
//
// A key is chosen in the key-capture dialog Window3; a key that already stands for the other
// response is refused with a message, as both "OR use all other keys" boxes are, and the
// operator chooses again. A file that holds the same key for both is read as it is.
//
// Problems with the file are told to the operator once, in a message box naming the file and
// the reason (the same message is never shown twice in one opening), and the dialog goes on
// with the values it has:
//   - the file cannot be read as the dialog opens: the dialog shows its initial values;
//   - a missing file cannot be created: the dialog shows its initial values, and it does not
//     try again until the operator presses "OK";
//   - "OK" cannot save: the dialog still closes, and hands its values to the opener in
//     Outcome::unsavedValues so that they apply until the program quits.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "input/method_buttons.h"
#include "prefs/prefs_codec.h"
#include "prefs/wrapping_radio_button.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace korvanel {

class Window2 : public QDialog {
    Q_OBJECT

public:
    // How the dialog ended, for its opener.
    struct Outcome {
        bool saved = false;  // "OK" wrote the file
        // "OK" was pressed but the file could not be written: these are the operator's choices,
        // to be used instead of the file's.
        std::optional<PrefsValues> unsavedValues;
        // The problem messages the operator has already seen in this dialog.
        std::vector<std::string> shownMessages;
    };

    explicit Window2(QWidget* parent = nullptr);

    // Creates the dialog, opens it (Event_Open), shows it modally and returns once it has
    // closed, by "OK" or "Cancel".
    static Outcome runModal(QWidget* parent);

    // A problem with the preferences file, in a message box with OK that waits until dismissed.
    static void showPrefsMessage(QWidget* parent, const std::string& message);

    void Event_Open();
    void loadprefsfromfile();
    bool saveprefs();  // true when the file was written; a failure has been shown

    void PushButton1_Action();  // Reset Defaults
    void PushButton2_Action();  // choose the success key
    void PushButton3_Action();  // choose the failure key
    void PushButton4_Action();  // OK
    void PushButton5_Action();  // Cancel
    void CheckBox1_Action();
    void CheckBox2_Action();

    // What "OK" would write now.
    PrefsValues currentValues() const;
    const Outcome& outcome() const { return outcome_; }

    int selectedkey = 0;  // the code the key-capture dialog captured last
    int tempsuccesskey = 0;
    int tempfailkey = 0;

    QPushButton* PushButton1;
    QSlider* Slider1;
    QLabel* StaticText4;
    QGroupBox* GroupBox3;
    QPushButton* PushButton2;
    QCheckBox* CheckBox1;
    QLabel* StaticText5;
    QGroupBox* GroupBox4;
    QPushButton* PushButton3;
    QCheckBox* CheckBox2;
    QLabel* StaticText6;
    QPushButton* PushButton4;
    QPushButton* PushButton5;
    QSlider* Slider2;
    QLabel* StaticText7;
    QSlider* Slider3;
    QLabel* StaticText8;
    QGroupBox* GroupBox2;
    WrappingRadioButton* RadioButton1;
    WrappingRadioButton* RadioButton2;
    WrappingRadioButton* RadioButton3;
    WrappingRadioButton* RadioButton4;

protected:
    // Escape does not close the dialog; only "OK" and "Cancel" do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    MethodButtons methodButtons() const;
    void loadFromFile(bool mayCreate);
    void applyValues(const PrefsValues& values);
    void chooseKey(int& key, int otherKey, QLabel* caption);
    void refuseBothAllKeys(QCheckBox* box, const QCheckBox* other, QLabel* caption);
    void refuse(const char* message);
    void tellProblem(const std::string& message);

    Outcome outcome_;
};

}  // namespace korvanel
