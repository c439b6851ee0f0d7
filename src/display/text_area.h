#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace korvanel {

// A multi-line text area that keeps its text exactly as it was given. On screen a lone carriage
// return (13) ends a line like a newline does; text() gives the carriage return back, where
// toPlainText() would have turned every line end into a newline. Text the operator types or
// deletes becomes the new text.
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Puts `lines` in front of the text, as setText(lines + text()) would show it, without
    // replacing what is there: assistive technology hears the new lines inserted, not the
    // whole text removed and written again.
    void insertAtStart(const QString& lines);

private:
    QString text_;
    bool settingText_ = false;
};

}  // namespace korvanel
