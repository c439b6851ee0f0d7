#include "display/text_area.h"

#include <QTextCursor>

namespace korvanel {

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) text_ = toPlainText();
    });
}

void TextArea::insertAtStart(const QString& lines) {
    text_ = lines + text_;
    settingText_ = true;
    QTextCursor start(document());
    start.insertText(lines);  // a carriage return starts a new line here as in setPlainText
    settingText_ = false;
    moveCursor(QTextCursor::Start);  // shown from the top, as setText shows it
}

void TextArea::setText(const QString& text) {
    text_ = text;
    settingText_ = true;
    setPlainText(text);
    settingText_ = false;
}

}  // namespace korvanel
