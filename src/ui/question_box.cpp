#include "ui/question_box.h"

#include <QPushButton>

namespace korvanel {

std::size_t askQuestion(QWidget* parent, const Question& question) {
    QMessageBox box(QMessageBox::Question, question.title, question.text, QMessageBox::NoButton,
                    parent);
    box.setObjectName(question.objectName);
    std::vector<QPushButton*> buttons;
    for (const QuestionButton& wanted : question.buttons) {
        QPushButton* button = wanted.standard != QMessageBox::NoButton
                                  ? box.addButton(wanted.standard)
                                  : box.addButton(wanted.caption, wanted.role);
        if (!wanted.objectName.isEmpty()) button->setObjectName(wanted.objectName);
        button->setAccessibleDescription(wanted.description);
        buttons.push_back(button);
    }
    box.setDefaultButton(buttons.at(question.defaultButton));
    box.setEscapeButton(buttons.at(question.escapeButton));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return i;
    }
    // Escape and the title bar's close button click the escape button; a box that ends with
    // no button clicked was closed by the program ending.
    return kNoAnswer;
}

}  // namespace korvanel
