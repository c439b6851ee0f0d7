/*
 * Gives assistive technology its own views of marked widgets through an installed factory.
 * describeReadout marks a QLabel, and its interface names it by what it shows plus its value
 * without captions or placeholders. hideFromAssistiveTechnology marks a control and its parent,
 * and the parent's interface leaves that control out of its children. Qt keeps interfaces once
 * made, so forgetInterface deletes one made before marking so the next query reaches the factory.
 * describeControls sets names and descriptions of children found by object name.
 */
#include "ui/accessible_texts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <mutex>

namespace korvanel {
namespace {

// Dynamic properties that mark what the factory below gives an interface of its own.
constexpr const char* kReadoutWhat = "korvanelReadoutWhat";
constexpr const char* kReadoutCaptions = "korvanelReadoutCaptions";
constexpr const char* kUnexposed = "korvanelUnexposed";
constexpr const char* kHidesChildren = "korvanelHidesChildren";

// Texts a readout shows before it has a value.
bool isPlaceholder(const QString& text) {
    // A placeholder counts as no value, so the readout is named by what it shows alone.
    return text.isEmpty() || text == QStringLiteral("XX") || text == QStringLiteral("--");
}

// For example, what "Threshold" with value "42" gives "Threshold: 42"; with no value the name is
// just "Threshold".
QString readoutName(const QLabel& label) {
    const QString what = readoutWhat(label);
    const QString value = readoutValue(label);
    return value.isEmpty() ? what : what + QStringLiteral(": ") + value;
}

// A readout: named by what it is and its value, the value also as its accessible value.
class ReadoutInterface : public QAccessibleWidget {
public:
    explicit ReadoutInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const QLabel*>(widget());
        switch (t) {
            case QAccessible::Name: return readoutName(*label);
            case QAccessible::Value: return readoutValue(*label);
            default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A readout is only shown, never edited, so it is reported as read-only on top of the
        // widget's own state.
        s.readOnly = true;
        return s;
    }
};

// A container that leaves out of its children the controls hidden from assistive technology.
class ContainerInterface : public QAccessibleWidget {
public:
    explicit ContainerInterface(QWidget* container) : QAccessibleWidget(container) {}

    // childCount, child and indexOfChild all recompute shownChildren, so their indices agree. A
    // hidden child gets -1 from indexOfChild.
    int childCount() const override { return static_cast<int>(shownChildren().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = shownChildren();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // A child that is not a widget cannot be among shownChildren.
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return static_cast<int>(shownChildren().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // The children assistive technology sees, as Qt lists them (no windows, menus or focus
    // frames), without the hidden ones.
    QList<QWidget*> shownChildren() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || qobject_cast<QMenu*>(child) ||
                qobject_cast<QFocusFrame*>(child) || child->property(kUnexposed).toBool()) {
                continue;
            }
            shown.append(child);
        }
        return shown;
    }
};

QAccessibleInterface* interfaceFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Asked once per class of the object's hierarchy, most derived first: answer for that one.
    if (className != QString::fromLatin1(object->metaObject()->className())) return nullptr;
    // The property only needs to be set, whatever its value, for the label to count as a readout.
    if (auto* label = qobject_cast<QLabel*>(widget);
        label && label->property(kReadoutWhat).isValid()) {
        return new ReadoutInterface(label);
    }
    if (widget->property(kHidesChildren).toBool()) return new ContainerInterface(widget);
    return nullptr;
}

void installInterfaceFactory() {
    static std::once_flag installed;
    // call_once installs the factory a single time, however many widgets are marked.
    std::call_once(installed, [] { QAccessible::installFactory(interfaceFactory); });
}

// An interface made for `widget` before it was marked is forgotten, so that the next query
// makes the marked one.
void forgetInterface(QWidget& widget) {
    installInterfaceFactory();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
    // Interfaces already of the custom kinds are kept. Deleting them would gain nothing.
    const bool marked =
        dynamic_cast<ReadoutInterface*>(face) || dynamic_cast<ContainerInterface*>(face);
    if (face && !marked) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

}  // namespace

void describeControls(QWidget& window, std::initializer_list<AccessibleText> table) {
    for (const AccessibleText& entry : table) {
        // findChild searches the window's children recursively by object name. A missing control
        // is warned about and skipped.
        auto* control = window.findChild<QWidget*>(QString::fromUtf8(entry.control));
        if (control == nullptr) {
            qWarning("describeControls: %s has no control %s", qPrintable(window.objectName()),
                     entry.control);
            continue;
        }
        // A null name leaves the control's existing accessible name in place.
        if (entry.name != nullptr) control->setAccessibleName(QString::fromUtf8(entry.name));
        control->setAccessibleDescription(QString::fromUtf8(entry.description));
    }
}

void describeReadout(QLabel& label, const char* what, std::initializer_list<const char*> captions) {
    QStringList shownBefore;
    for (const char* caption : captions)
        shownBefore.append(QString::fromUtf8(caption));
    label.setProperty(kReadoutWhat, QString::fromUtf8(what));
    label.setProperty(kReadoutCaptions, shownBefore);
    forgetInterface(label);
}

QString readoutWhat(const QLabel& label) {
    return label.property(kReadoutWhat).toString();
}

QString readoutValue(const QLabel& label) {
    QString value = label.text().trimmed();
    // Only the first caption that starts the text is removed, along with an optional colon. For
    // example, text "Threshold: 42 %" with caption "Threshold" gives "42 %".
    for (const QString& caption : label.property(kReadoutCaptions).toStringList()) {
        if (!value.startsWith(caption)) continue;
        value = value.mid(caption.size()).trimmed();
        if (value.startsWith(QLatin1Char(':'))) value = value.mid(1).trimmed();
        break;
    }
    return isPlaceholder(value) ? QString() : value;
}

void announceReadout(QLabel& label) {
    // A name-change event lets screen readers re-read the readout, whose name includes its value.
    QAccessibleEvent changed(&label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void hideFromAssistiveTechnology(QWidget& control) {
    control.setProperty(kUnexposed, true);
    // The flag goes on the parent, whose container interface does the filtering. A control without
    // a parent widget only gets its own property set.
    if (QWidget* parent = control.parentWidget()) {
        parent->setProperty(kHidesChildren, true);
        forgetInterface(*parent);
    }
}

}  // namespace korvanel
