/*
 * Maps the four method radio buttons to and from a method number, where button index is the method
 * minus one, and draws a radio button whose caption wraps. To clear the selection, exclusivity is
 * switched off for a moment, because an exclusive button will not uncheck itself.
 */
#include "prefs/method_buttons.h"

#include <QButtonGroup>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace korvanel {

void setSelectedMethod(const MethodButtons& buttons, int method) {
    if (method != kNoMethod) {
        // The method must be kNoMethod or 1..4; method 3 checks buttons[2], and the exclusive
        // group then unchecks whichever button was checked before.
        buttons[static_cast<std::size_t>(method - 1)]->setChecked(true);
        return;
    }
    for (QRadioButton* button : buttons) {
        if (!button->isChecked()) continue;
        QButtonGroup* group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        // Exclusivity is lifted only where it was on, and put back in reverse order afterwards, so
        // the group and the button each keep their own setting.
        if (groupExclusive) group->setExclusive(false);
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(autoExclusive);
        if (groupExclusive) group->setExclusive(true);
    }
}

int selectedMethodOf(const MethodButtons& buttons) {
    // The buttons are scanned in method order, so the first checked button gives the result.
    for (int m = 1; m <= kMethodCount; ++m) {
        if (buttons[static_cast<std::size_t>(m - 1)]->isChecked()) return m;
    }
    return kNoMethod;
}

void WrappingRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The caption is emptied so that the style paints only the indicator. The text is then drawn
    // separately with word wrap, inside the contents rectangle the style computes from the same
    // option.
    option.text.clear();
    painter.drawControl(QStyle::CE_RadioButton, option);
    const QRect textArea = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    style()->drawItemText(&painter, textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          palette(), isEnabled(), caption, QPalette::WindowText);
}

}  // namespace korvanel
