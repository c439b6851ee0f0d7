/*
 * Maps the checked radio button to a 1-based method number and back, with kNoMethod when none is
 * checked.
 */
#include "input/method_buttons.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace korvanel {

int selectedMethodOf(const MethodButtons& buttons) {
    // The first checked button wins.
    for (int m = 1; m <= kMethodCount; ++m) {
        if (buttons[static_cast<std::size_t>(m - 1)]->isChecked()) return m;
    }
    return kNoMethod;
}

void setSelectedMethod(const MethodButtons& buttons, int method) {
    if (method >= 1 && method <= kMethodCount) {
        buttons[static_cast<std::size_t>(method - 1)]->setChecked(true);
        return;
    }
    for (QRadioButton* button : buttons) {
        if (!button->isChecked()) continue;
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        // An exclusive button cannot be unchecked directly, so group and auto exclusivity are
        // switched off around setChecked(false) and then restored to their earlier state.
        if (groupExclusive) group->setExclusive(false);
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(autoExclusive);
        if (groupExclusive) group->setExclusive(true);
    }
}

}  // namespace korvanel
