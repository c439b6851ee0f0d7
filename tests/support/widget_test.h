#pragma once

// What every widget test shares: the fixture each test function starts from, helpers that drive
// modal dialogs from the outside while the code under test waits in them, and the file PREFS of
// the working folder.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>

#include "support/process_locale.h"
#include "support/warnings.h"

namespace korvanel::testing_support {

// The start of every widget test function: a fresh temporary folder as the working folder (the
// program reads and writes PREFS there), and warnings that fail the test. setUp() in init(),
// tearDown() in cleanup(). The locale is the one the environment gives, as for the program:
// some tests run again under a decimal-comma locale and must show the same.
class WidgetFixture {
public:
    // False when no temporary folder could be made.
    bool setUp() {
        folder_ = std::make_unique<QTemporaryDir>();
        if (!folder_->isValid()) return false;
        previous_ = QDir::currentPath();
        QDir::setCurrent(folder_->path());
        failOnAnyWarning();
        return true;
    }
    void tearDown() {
        if (!folder_) return;
        if (!previous_.isEmpty()) QDir::setCurrent(previous_);
        folder_.reset();
    }

    // The working folder, and names in it.
    QString path() const { return folder_->path(); }
    QString filePath(const QString& name) const { return folder_->filePath(name); }
    QString prefsPath() const { return filePath(QStringLiteral("PREFS")); }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString previous_;
};

// Runs `action` on the modal dialog of type Dialog as soon as one is open. The result turns true
// once the action has run; a dialog that never opens (within about ten seconds) leaves it false.
template <class Dialog>
std::shared_ptr<bool> whenModalOpens(std::function<void(Dialog*)> action) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto attempts = std::make_shared<int>(1000);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, ran, attempts] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && --*attempts > 0) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) return;
        *ran = true;
        action(dialog);
    });
    timer->start();
    return ran;
}

// Drives a series of modal dialogs while the code under test waits in them.
//
// Every few milliseconds the driver looks at the active modal widget. A message box is answered
// with a click on OK and its text is kept. Any other modal widget is handed to the next queued
// step that expects its type. A watchdog closes whatever is still open after a deadline, so a
// test that would hang fails instead.
//
// When the driver goes out of scope, the test function fails if a step never ran (the dialog
// it waits for never opened, or opened without being modal) or if the watchdog had to step in.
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
    ~ModalDriver() override {
        if (!allStepsDone()) {
            const QString left = QStringLiteral(
                                     "ModalDriver: %1 step(s) never ran; the dialog "
                                     "they wait for never opened modally")
                                     .arg(steps_.size() + std::size_t(busy_.size()));
            QTest::qFail(qPrintable(left), __FILE__, __LINE__);
        }
        if (timedOut) {
            QTest::qFail("ModalDriver: a modal widget was still open at the deadline", __FILE__,
                         __LINE__);
        }
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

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

// The 49 bytes of a new preferences file.
inline const QByteArray kNewPrefsFile =
    "PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE";

// Puts PREFS with these bytes into the working folder.
inline void putPrefs(const QByteArray& bytes) {
    QFile file("PREFS");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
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
