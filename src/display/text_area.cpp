#include "display/text_area.h"

namespace korvanel {

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) text_ = toPlainText();
    });
}

void TextArea::setText(const QString& text) {
    text_ = text;
    settingText_ = true;
    setPlainText(text);
    settingText_ = false;
}

}  // namespace korvanel
