#pragma once

#include "journal/run_details.h"

namespace korvanel::testing_support {

// Every detail set, with what a writer of journals, settings and reports must take care of:
// commas, double quotes, a backslash before an "n", line breaks of every kind and non-ASCII
// letters and signs.
inline RunDetails everyDetailSet() {
    RunDetails details;
    details.subject = "S014";
    details.session = "week 3, visit 2";
    details.muscle = "FDI";
    details.hemisphere = "left";
    details.criterion = "MEP ≥ 50 µV peak-to-peak";
    details.stimulator = "stimulator \"A\"";
    details.coil = "figure-of-8, 70 mm";
    details.operatorName = "Zoë Ångström";
    details.notes = "first line\nsecond line\r\nthird, with a \\n that is no break\rlast";
    return details;
}

// What was measured: the subject and session, the muscle and its state (and a coil when given).
inline RunDetails measured(const char* subject, const char* session, const char* muscle,
                           const char* state, const char* coil = "") {
    RunDetails details;
    details.subject = subject;
    details.session = session;
    details.muscle = muscle;
    details.muscleState = state;
    details.coil = coil;
    return details;
}

}  // namespace korvanel::testing_support
