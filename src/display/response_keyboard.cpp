/*
 * Catches every key event aimed at one window before any of its controls sees it, using a filter
 * on the whole application. Each such event is consumed. A press records its key in pressed_, and
 * keyReleased fires only for a release whose press was recorded. Return pressed while the session
 * is ready and START is visible emits startPressed instead.
 */
#include "display/response_keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "run/key_event_code.h"
#include "run/run_session.h"

namespace korvanel {
namespace {

bool isReturn(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

ResponseKeyboard::ResponseKeyboard(QWidget* window, QAbstractButton* start,
                                   const RunSession& session)
    : QObject(window), window_(window), start_(start), session_(session) {
    qApp->installEventFilter(this);
}

bool ResponseKeyboard::isForWindow(QObject* receiver) const {
    // Receivers that are not widgets are let through untouched.
    if (!receiver->isWidgetType()) return false;
    return static_cast<QWidget*>(receiver)->window() == window_;
}

bool ResponseKeyboard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool keyEvent =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (!keyEvent || !isForWindow(watched)) return false;

    const QWidget* modal = QApplication::activeModalWidget();
    // While another modal window is up, this window's keys are swallowed and never become answers.
    if (modal && modal != window_) return true;

    // A control that accepted the override would take the key for itself instead of the
    // shortcut; left unaccepted, the shortcut map decides, and a key without a shortcut arrives
    // as a key press, taken below.
    if (type == QEvent::ShortcutOverride) return true;

    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (type == QEvent::KeyPress) {
        keyPress(key);
    } else {
        keyRelease(key);
    }
    return true;
}

void ResponseKeyboard::keyPress(const QKeyEvent& event) {
    if (event.isAutoRepeat()) return;
    if (isReturn(event) && session_.isReady() && start_->isVisible()) {
        pressed_.erase(event.key());
        emit startPressed();
        return;
    }
    pressed_.insert(event.key());
}

void ResponseKeyboard::keyRelease(const QKeyEvent& event) {
    if (event.isAutoRepeat()) return;
    // A release without a recorded press emits nothing. This covers Return that pressed START,
    // whose key was erased at its press.
    if (pressed_.erase(event.key()) == 0) return;
    emit keyReleased(keyCodeOf(event));
}

}  // namespace korvanel
