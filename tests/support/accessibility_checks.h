#pragma once

// What assistive technology learns about a window's controls, read the way a screen reader
// reads it: through the controls' accessible interfaces.

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QWidget>
#include <QtTest>

#include "ui/accessible_texts.h"

namespace korvanel::testing_support {

inline QString accessibleText(QWidget* control, QAccessible::Text which) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(which) : QString();
}

inline QString accessibleName(QWidget* control) {
    return accessibleText(control, QAccessible::Name);
}

inline QString accessibleDescription(QWidget* control) {
    return accessibleText(control, QAccessible::Description);
}

// Labels, buttons and group boxes show text of their own; every other control (a slider, a
// text field or area, a popup, a canvas) shows none, and so needs a name.
inline bool showsText(const QWidget* control) {
    return qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control) ||
           qobject_cast<const QGroupBox*>(control);
}

// The controls a person meets in a window of a few controls: the widgets placed in the window
// itself or in one of its group boxes that show with it (not the parts a control builds inside
// itself, such as the scroll bars of a text area).
inline QList<QWidget*> windowControls(QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        QWidget* holder = child->parentWidget();
        const bool placed = holder == &window || qobject_cast<QGroupBox*>(holder);
        if (placed && !child->isWindow() && child->isVisibleTo(&window)) controls.append(child);
    }
    return controls;
}

// The text a label shows: a label that gives the access key of its control shows "&Subject"
// as "Subject" with the S underlined ("&&" shows one "&").
inline QString shownText(const QLabel* label) {
    if (!label->buddy()) return label->text();
    QString shown;
    const QString text = label->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// The label that assistive technology reads as the name of `control` (its label relation, as
// a label whose buddy the control is gives it), or nullptr.
inline QObject* labelOf(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    if (!face) return nullptr;
    const auto relations = face->relations(QAccessible::Label);
    return relations.isEmpty() ? nullptr : relations.first().first->object();
}

// Every control says what it is for; a control that shows no text has a name; a label that
// shows text is named by it (an empty one takes the title of its group box), and a readout by
// what it is and the value it shows; and controls with the same name (the same caption) are
// told apart by their descriptions.
inline void checkControlsSayWhatTheyAreFor(const QList<QWidget*>& controls) {
    for (QWidget* control : controls) {
        const QByteArray bytes = control->objectName().toUtf8();
        const char* name = bytes.constData();
        QVERIFY2(!accessibleDescription(control).isEmpty(), name);
        if (!showsText(control)) QVERIFY2(!accessibleName(control).isEmpty(), name);
        auto* label = qobject_cast<QLabel*>(control);
        if (label && !readoutWhat(*label).isEmpty()) {
            // A readout is named by what it is, then its value, which is part of what it shows.
            QVERIFY2(accessibleName(label).startsWith(readoutWhat(*label)), name);
            QVERIFY2(label->text().contains(accessibleText(label, QAccessible::Value)), name);
        } else if (label && !label->text().isEmpty()) {
            QCOMPARE(accessibleName(label), shownText(label));
        }
        for (QWidget* other : controls) {
            if (other == control || accessibleName(other) != accessibleName(control)) continue;
            QVERIFY2(accessibleDescription(other) != accessibleDescription(control), name);
        }
    }
}

}  // namespace korvanel::testing_support
