#pragma once

// A question the operator answers with one of a few buttons, each named for tests and described
// for assistive technology: Return clicks the default button, Escape the escape button.

#include <QMessageBox>
#include <QString>

#include <cstddef>
#include <vector>

class QWidget;

namespace korvanel {

struct QuestionButton {
    QString caption = {};     // with its access key, "&Continue"; unused for a standard button
    QString objectName = {};  // empty: none
    QString description = {};
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    // A standard button (its own caption and role) instead of caption and role.
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
};

struct Question {
    QString title = {};
    QString text = {};
    QString objectName = {};
    std::vector<QuestionButton> buttons = {};
    std::size_t defaultButton = 0;
    std::size_t escapeButton = 1;
};

// What askQuestion returns when the box closed without an answer: the program is ending (a
// logout) and took the box down with it.
inline constexpr std::size_t kNoAnswer = static_cast<std::size_t>(-1);

// Shows the question as a modal box over `parent` and returns the index of the button clicked
// (the escape button's when the operator closes the box otherwise), or kNoAnswer.
std::size_t askQuestion(QWidget* parent, const Question& question);

}  // namespace korvanel
