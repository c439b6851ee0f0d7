#pragma once

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace korvanel::testing_support {

// What every widget test shares: the C locale for numbers, and a fresh temporary working folder
// (the program reads and writes PREFS there). Build one per test function, in init().
class WidgetTestFolder {
public:
    WidgetTestFolder() : previous_(QDir::currentPath()) {
        QLocale::setDefault(QLocale::c());
        QDir::setCurrent(folder_.path());
    }
    ~WidgetTestFolder() { QDir::setCurrent(previous_); }
    WidgetTestFolder(const WidgetTestFolder&) = delete;
    WidgetTestFolder& operator=(const WidgetTestFolder&) = delete;

private:
    QString previous_;
    QTemporaryDir folder_;
};

// Call in init(): any warning the test function causes fails it, except the offscreen platform's
// notes on what it cannot do and the sound system's note that there is no sound server (the
// program's cues then stay silent).
inline void failOnAnyWarning() {
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support|PulseAudioService: ).*")));
}

// Runs `action` on the modal dialog of type Dialog as soon as one is open. The result turns true
// once the action has run; a dialog that never opens (within about five seconds) leaves it false.
template <class Dialog>
std::shared_ptr<bool> whenModalOpens(std::function<void(Dialog*)> action) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto attempts = std::make_shared<int>(500);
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

}  // namespace korvanel::testing_support
