#include "ui/accessible_texts.h"

#include <QWidget>
#include <QtGlobal>

namespace korvanel {

void describeControls(QWidget& window, std::initializer_list<AccessibleText> table) {
    for (const AccessibleText& entry : table) {
        auto* control = window.findChild<QWidget*>(QString::fromUtf8(entry.control));
        if (control == nullptr) {
            qWarning("describeControls: %s has no control %s", qPrintable(window.objectName()),
                     entry.control);
            continue;
        }
        if (entry.name != nullptr) control->setAccessibleName(QString::fromUtf8(entry.name));
        control->setAccessibleDescription(QString::fromUtf8(entry.description));
    }
}

}  // namespace korvanel
