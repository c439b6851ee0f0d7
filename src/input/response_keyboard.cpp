#include "input/response_keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

#include "format/key_names.h"
#include "input/key_event_code.h"
#include "run/run_session.h"
#include "ui/qt_text.h"

namespace korvanel {
namespace {

// How long a window shows that it kept an answer key.
constexpr int kKeptNoticeMs = 8000;

bool isReturn(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Keys every dialog acts on: they press its default or focused button, close it, move the
// focus.
bool isDialogKey(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return true;
        default: return false;
    }
}

// A text field the operator can type into: its keys are typing, never answers.
bool isTypingField(const QObject* receiver) {
    if (const auto* line = qobject_cast<const QLineEdit*>(receiver))
        return line->isEnabled() && !line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(receiver))
        return text->isEnabled() && !text->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(receiver))
        return rich->isEnabled() && !rich->isReadOnly();
    return false;
}

// The property that marks a window whose every key is its own.
constexpr const char* kKeepsEveryKeyProperty = "korvanelKeepsEveryKey";

bool keepsEveryKey(const QWidget& window) {
    return window.property(kKeepsEveryKeyProperty).toBool();
}

}  // namespace

void ResponseKeyboard::letKeepEveryKey(QWidget* window) {
    window->setProperty(kKeepsEveryKeyProperty, true);
}

ResponseKeyboard::ResponseKeyboard(QWidget* window, QAbstractButton* start,
                                   const RunSession& session)
    : QObject(window), window_(window), start_(start), session_(session) {
    repeatWait_.setSingleShot(true);
    repeatWait_.setInterval(kRepeatWaitMs);
    connect(&repeatWait_, &QTimer::timeout, this, [this] { handOn(held_.confirm()); });
    qApp->installEventFilter(this);
    keyboards_.append(this);
}

ResponseKeyboard::~ResponseKeyboard() {
    keyboards_.removeAll(this);
}

bool ResponseKeyboard::answersIn(const QWidget* window) const {
    return window == window_ ||
           std::any_of(companions_.begin(), companions_.end(),
                       [window](const QPointer<QWidget>& c) { return c && c == window; });
}

void ResponseKeyboard::releaseWaitingKey() {
    handOn(held_.confirm());
}

bool ResponseKeyboard::isForWindow(QObject* receiver) const {
    if (!receiver->isWidgetType()) return false;
    return static_cast<QWidget*>(receiver)->window() == window_;
}

void ResponseKeyboard::addCompanion(QWidget* companion) {
    companions_.removeAll(nullptr);
    if (!companions_.contains(companion)) companions_.append(companion);
}

bool ResponseKeyboard::isForCompanion(QObject* receiver) const {
    if (!receiver->isWidgetType()) return false;
    const QWidget* window = static_cast<QWidget*>(receiver)->window();
    return window != window_ && answersIn(window);
}

bool ResponseKeyboard::answersInCompanion(QObject*, const QKeyEvent& event) const {
    if (!session_.isUnderWay() || QApplication::activeModalWidget()) return false;
    return session_.meaningOf(keyCodeOf(event)) != KeyMeaning::ignored;
}

bool ResponseKeyboard::keptInOtherWindow(QObject* receiver, const QKeyEvent& event) const {
    if (!session_.isUnderWay() || !receiver->isWidgetType()) return false;
    const QWidget* window = static_cast<QWidget*>(receiver)->window();
    // A window where some keyboard takes the answers is no dialog beside this run.
    if (std::any_of(keyboards_.begin(), keyboards_.end(),
                    [window](const ResponseKeyboard* k) { return k->answersIn(window); })) {
        return false;
    }
    // A menu's keys choose its items; every key of the key-capture dialog is the key chosen.
    if (window->windowType() == Qt::Popup || keepsEveryKey(*window)) return false;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;  // shortcuts and access keys
    if (isDialogKey(event) || isTypingField(receiver)) return false;
    return session_.meaningOf(keyCodeOf(event)) != KeyMeaning::ignored;
}

QString ResponseKeyboard::keptKeyNotice(const QString& shownKey) {
    return QStringLiteral(
               "%1 was not recorded as an answer: this window keeps the keys while it "
               "is open. Close it, then press the key again.")
        .arg(shownKey);
}

// Shown over the middle of the window that kept the key, for a few seconds.
void ResponseKeyboard::showKeptNotice(QObject* receiver, const QKeyEvent& event) {
    QWidget* window = static_cast<QWidget*>(receiver)->window();
    const QString name = qText(keyName(keyCodeOf(event)));
    const QPoint middle = window->mapToGlobal(window->rect().center());
    QToolTip::showText(middle, keptKeyNotice(QStringLiteral("\"%1\"").arg(name)), window, {},
                       kKeptNoticeMs);
}

bool ResponseKeyboard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool keyEvent =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (!keyEvent) return false;
    if (isForCompanion(watched)) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (!answersInCompanion(watched, key)) return false;
        if (type == QEvent::ShortcutOverride) {
            key.accept();  // no shortcut of the companion takes an answer key
            return true;
        }
        // A release counts only when its press was taken here (HeldKeys), so a key pressed
        // before the run began, or in a text field, is no answer when it comes up.
        if (type == QEvent::KeyPress) {
            keyPress(key);
        } else {
            keyRelease(key);
        }
        return true;
    }
    if (!isForWindow(watched)) {
        if (type == QEvent::ShortcutOverride) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!keptInOtherWindow(watched, key)) return false;
        // On the release: a tooltip hides at the next key event, the release of its own key
        // included.
        if (type == QEvent::KeyRelease && !key.isAutoRepeat()) showKeptNotice(watched, key);
        return true;
    }

    const QWidget* modal = QApplication::activeModalWidget();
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
    const HeldKeys::Outcome outcome = held_.press(event.key(), event.timestamp());
    handOn(outcome);
    if (!outcome.repeat && isReturn(event) && session_.isReady() && start_->isVisible()) {
        held_.forget(event.key());
        emit startPressed();
    }
}

void ResponseKeyboard::keyRelease(const QKeyEvent& event) {
    if (event.isAutoRepeat()) return;
    handOn(held_.release(event.key(), keyCodeOf(event), event.timestamp()));
}

// Answers go on in the order of their releases; a release still waiting starts the wait anew.
void ResponseKeyboard::handOn(const HeldKeys::Outcome& outcome) {
    if (held_.waiting()) {
        repeatWait_.start();
    } else {
        repeatWait_.stop();
    }
    for (int code : outcome.answers)
        emit keyReleased(code);
}

}  // namespace korvanel
