#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "run/held_keys.h"

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace korvanel {

class RunSession;

// The keyboard of the main window belongs to the responses. Every key press and release meant
// for the window or one of its controls is taken here, before any control sees it, so no key
// clicks a button, moves a slider, changes a popup or radio button, or moves the focus: an
// operator whose success key is SPACE or TAB cannot press Quit or Reset by answering.
//
// - Return (and Enter) presses the start button, and only while the session is ready for a run
//   (the button is enabled then): it asks for it with startPressed(), and the window clicks the
//   button in its turn, behind the answers still waiting. The release of that Return is no
//   answer.
// - Every other key counts on its release, once, however long it was held: repeats are
//   dropped, those the platform marks and those X sends as unmarked release and press pairs
//   (HeldKeys), and a release counts only when its own press reached the window, so the Return
//   that closed a dialog, or a key pressed in another window, is no answer. A release is
//   handed on once the next key event shows it was no repeat, or after kRepeatWaitMs without
//   one.
// - Shortcuts (Quit, the Edit commands) are matched before a key press is delivered and keep
//   working; a key press that a shortcut took never reaches the window, so its release is no
//   answer either.
// - While a modal dialog is open the window takes no keys at all.
//
// Other windows of the program (the run browser, the output window) may be companions: while a
// run is under way, a key that counts as an answer (with the keys of now) pressed and released
// in a companion is an answer too, taken the same way, also in a text field (the output
// window's report): the companion says so in a line of its own. Every other key works there as
// usual, and before START and after Reset a companion keeps all its keys.
//
// Every other window of the program that is open during a run (a dialog, a question, the
// preferences) keeps the answer keys for itself: an answer key pressed there, other than one a
// dialog acts on (Return, Enter, Escape, Space, Tab) or one typed into a text field, is no
// answer and does nothing in the dialog either, and the window shows a notice saying that the
// key was not recorded. The key-capture dialog, whose every key is the key chosen, and menus
// keep their keys as usual. So a key pressed during a run is an answer, or visibly belongs to
// the window it was pressed in.
class ResponseKeyboard : public QObject {
    Q_OBJECT
public:
    // How long a release waits for the press that would make it a repeat. X sends that press
    // right behind its release; the wait only covers a slow delivery on a loaded machine.
    static constexpr int kRepeatWaitMs = 150;

    // Watches the keys of `window`, whose start button is `start` and whose run is `session`.
    ResponseKeyboard(QWidget* window, QAbstractButton* start, const RunSession& session);
    ~ResponseKeyboard() override;

    // Hands on the release still waiting, if any, at once (the program is ending).
    void releaseWaitingKey();

    // Another window whose answer keys count during a run; forgotten when it is destroyed.
    void addCompanion(QWidget* companion);

    // Marks `window` as one whose every key is its own (the key-capture dialog): no key pressed
    // there is an answer or kept with a notice.
    static void letKeepEveryKey(QWidget* window);

    // What the notice says when a window kept an answer key (`shownKey` as the key line names
    // it).
    static QString keptKeyNotice(const QString& shownKey);

signals:
    // A key whose press reached the window was released; `keyCode` as keyCodeOf() gives it.
    void keyReleased(int keyCode);
    // Return (or Enter) was pressed while the session was ready for a run.
    void startPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isForWindow(QObject* receiver) const;
    bool isForCompanion(QObject* receiver) const;
    // Whether a key event in a companion is an answer of the run under way.
    bool answersInCompanion(QObject* receiver, const QKeyEvent& event) const;
    // Whether another window of the program keeps this key event (see the class comment).
    bool keptInOtherWindow(QObject* receiver, const QKeyEvent& event) const;
    void showKeptNotice(QObject* receiver, const QKeyEvent& event);
    void keyPress(const QKeyEvent& event);
    void keyRelease(const QKeyEvent& event);
    void handOn(const HeldKeys::Outcome& outcome);

    QWidget* window_;
    QAbstractButton* start_;
    const RunSession& session_;
    HeldKeys held_;
    QTimer repeatWait_;
    QList<QPointer<QWidget>> companions_;
    // The windows whose keys a keyboard takes (with their companions): none of them keeps
    // another keyboard's answer keys.
    static inline QList<const ResponseKeyboard*> keyboards_;
    bool answersIn(const QWidget* window) const;
};

}  // namespace korvanel
