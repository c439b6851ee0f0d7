/*
 * Gives the main window's controls names and descriptions for assistive technology.
 * describeWindow1Controls first hands describeControls one table of object names, each with a name
 * or nullptr and a description. describeReadouts then finds each value label by object name and
 * passes describeReadout its spoken name and the captions shown before its value. Last, four
 * fields are hidden from assistive technology. Each lookup is by object name with findChild, so
 * the table entries must match the window's object names.
 */
#include "display/window1_accessibility.h"

#include <QLabel>

#include <initializer_list>

#include "ui/accessible_texts.h"

namespace korvanel {
namespace {

// The labels that show values, named by what they are and their value ("Next output: 45").
struct Readout {
    // Object name of the label, looked up with findChild after conversion from Latin-1.
    const char* control;
    // Spoken name that describeReadout pairs with the label's value.
    const char* what;
    std::initializer_list<const char*> captions;  // shown before the value
};

// Each entry searches window1's children recursively for a QLabel of that object name. A name that
// matches nothing, or that matches a widget that is not a QLabel, is skipped without error.
void describeReadouts(QWidget& window1) {
    // All ten object names here also appear in describeWindow1Controls' table. That call runs
    // first, so describeReadout is the later call on each of these labels.
    const Readout readouts[] = {
        {"StaticText4", "Next output", {}},
        {"StaticText6", "Answer keys", {}},
        {"StaticText1", "MT estimate", {"MT Estimate"}},
        {"StaticText2", "Confidence interval", {"Confidence Interval", "CI"}},
        {"StaticText7", "Guide row 1 value", {}},
        {"StaticText8", "Guide row 2 value", {}},
        {"StaticText9", "Guide row 3 value", {}},
        {"StaticText3", "Guide row 1 confidence interval", {"CI"}},
        {"StaticText23", "Guide row 2 confidence interval", {"CI"}},
        {"StaticText24", "Guide row 3 confidence interval", {"CI"}},
    };
    for (const Readout& readout : readouts) {
        // The entry's captions are passed to describeReadout unchanged. An empty list passes no
        // captions.
        if (auto* label = window1.findChild<QLabel*>(QString::fromLatin1(readout.control)))
            describeReadout(*label, readout.what, readout.captions);
    }
}

}  // namespace

// Each entry gives an object name, a name or nullptr, and a description. EditField5 gets a name
// and description here and is hidden from assistive technology further down.
void describeWindow1Controls(QWidget& window1) {
    describeControls(
        window1,
        {
            {"PushButton1", nullptr, "Starts a run with the selected method"},
            {"Canvas1", "Run graph",
             "Estimate and confidence interval after each step from step 4 on, with the guide "
             "lines of the method"},
            {"EditField2", "Trial history",
             "One line per answer, newest first: step, output, response, lower and upper bound"},
            {"StaticText4", nullptr, "Next output to try, in percent of stimulator output"},
            {"StaticText5", nullptr, "Heading of the next output to try"},
            {"StaticText6", nullptr, "Success key and failure key"},
            {"PushButton2", nullptr, "Quits Korvanel at once"},
            {"EditField5", "History heading", "The empty line above the history"},
            {"PopupMenu1", "Guide row 1 percentage",
             "Percentage of the MT estimate in guide row 1"},
            {"PopupMenu2", "Guide row 2 percentage",
             "Percentage of the MT estimate in guide row 2"},
            {"PopupMenu3", "Guide row 3 percentage",
             "Percentage of the MT estimate in guide row 3"},
            {"StaticText7", nullptr, "Guide row 1 value"},
            {"StaticText8", nullptr, "Guide row 2 value"},
            {"StaticText9", nullptr, "Guide row 3 value"},
            {"StaticText1", nullptr, "MT estimate"},
            {"StaticText2", nullptr, "Confidence interval of the MT estimate"},
            {"StaticText3", nullptr, "Guide row 1 confidence interval"},
            {"StaticText23", nullptr, "Guide row 2 confidence interval"},
            {"StaticText24", nullptr, "Guide row 3 confidence interval"},
            {"PushButton6", nullptr, "Opens the preferences: keys, volumes and default method"},
            {"PushButton3", nullptr, "Ends the run and makes ready for the next one"},
            {"PushButton4", nullptr, "Shows the run report, to print or save"},
            {"Slider3", "Click volume", "Volume of the click of each answer"},
            {"StaticText12", nullptr, "Caption of the click volume"},
            {"Slider2", "Bell volume", "Volume of the bell at each stage of the run"},
            {"StaticText11", nullptr, "Caption of the bell volume"},
            {"Slider1", "Voice volume", "Voice volume, kept in the preferences"},
            {"StaticText10", nullptr, "Caption of the voice volume"},
            {"RadioButton4", nullptr, "Method 4"},
            {"RadioButton3", nullptr, "Method 3"},
            {"RadioButton2", nullptr, "Method 2"},
            {"RadioButton1", nullptr, "Method 1"},
            {"StaticText20", nullptr, "Heading of the method choice"},
            {"WhoseRunLine", nullptr,
             "Subject and session of the run under way, or of the next run between runs"},
            {"AccuracyLine", nullptr,
             "How close the estimate typically is on the field's population after this many "
             "answers of the method, and how often its interval held the true threshold: a "
             "population figure, not this subject's"},
            {"TargetCue", nullptr,
             "The accuracy target and the answer at which the method meets it on the "
             "population"},
        });
    // This call comes after describeControls, so for the readouts it is the last call made on
    // those labels.
    describeReadouts(window1);
    // Never written (the empty field above the history) or never shown (the run parameters):
    // a screen reader would offer them as empty controls.
    for (const char* unused : {"EditField5", "EditField8", "EditField9", "EditField10"}) {
        // Any widget type matches here, not only QLabel. A name with no matching child is skipped.
        if (auto* field = window1.findChild<QWidget*>(QString::fromLatin1(unused)))
            hideFromAssistiveTechnology(*field);
    }
}

}  // namespace korvanel
