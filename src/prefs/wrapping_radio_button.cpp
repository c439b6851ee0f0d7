/*
 * Paints a radio button whose caption wraps onto several lines.
 */
#include "prefs/wrapping_radio_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace korvanel {

void WrappingRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The caption is cleared so that drawControl paints only the indicator; the saved caption is
    // then drawn with word wrap inside the style's contents rectangle.
    option.text.clear();
    painter.drawControl(QStyle::CE_RadioButton, option);
    const QRect textArea = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    style()->drawItemText(&painter, textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          palette(), isEnabled(), caption, QPalette::WindowText);
}

}  // namespace korvanel
