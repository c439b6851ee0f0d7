#pragma once

// Shared by the preferences widget tests: a driver for modal dialogs, a fresh working folder per
// test, and the file PREFS in it.
//
// The driver drives modal dialogs from the outside while the code under test waits in them.
//
// Every few milliseconds the driver looks at the active modal widget. A message box is answered
// with a click on OK and its text is kept. Any other modal widget is handed to the next queued
// step that expects its type. A watchdog closes whatever is still open after a deadline, so a
// test that would hang fails instead.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace korvanel::testing_support {

class ModalDriver : public QObject {
public:
    explicit ModalDriver(int deadlineMs = 20000) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
        poll_.start();
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, this, [this] { giveUp(); });
        watchdog_.start(deadlineMs);
    }

    // Queues an action for the next active modal widget of type W.
    template <class W>
    void then(std::function<void(W*)> action) {
        steps_.push_back({[](QWidget* widget) { return qobject_cast<W*>(widget) != nullptr; },
                          [action](QWidget* widget) { action(qobject_cast<W*>(widget)); }});
    }

    QStringList messages;      // texts of the message boxes answered, in order
    bool timedOut = false;     // the watchdog had to close something
    int modalWidgetsSeen = 0;  // modal widgets (not message boxes) handed to steps

    bool allStepsDone() const { return steps_.empty() && busy_.isEmpty(); }

private:
    void poll() {
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget || !widget->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            if (box == answering_) return;
            answering_ = box;
            messages << box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return;
        }
        if (steps_.empty() || busy_.contains(widget) || !steps_.front().matches(widget)) return;
        const Step step = steps_.front();
        steps_.pop_front();
        ++modalWidgetsSeen;
        busy_.insert(widget);
        // Run outside this timer's slot: an action may wait in a further modal widget, and the
        // timer must keep firing meanwhile (Qt does not re-enter a timer's own slot).
        QPointer<QWidget> target = widget;
        QTimer::singleShot(0, this, [this, step, target, widget] {
            if (target) step.run(target);
            busy_.remove(widget);
        });
    }

    void giveUp() {
        timedOut = true;
        poll_.stop();
        for (int i = 0; i < 10; ++i) {
            if (QWidget* widget = QApplication::activeModalWidget()) widget->close();
        }
    }

    QTimer poll_;
    QTimer watchdog_;
    struct Step {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> run;
    };
    std::deque<Step> steps_;
    QSet<QWidget*> busy_;  // widgets whose action is still running
    QPointer<QMessageBox> answering_;
};

// A fresh, empty working folder for each test: PREFS is read from the working folder.
class WorkingFolder {
public:
    WorkingFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    QString path() const { return folder_.path(); }
    QString prefsPath() const { return folder_.filePath("PREFS"); }

private:
    QString previous_;
    QTemporaryDir folder_;
};

inline const QByteArray kNewPrefsFile =
    "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE";

inline void putPrefs(const QByteArray& bytes) {
    QFile file("PREFS");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The bytes of PREFS in the working folder, or a null array when there is no such file.
inline QByteArray prefsBytes() {
    QFile file("PREFS");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace korvanel::testing_support
