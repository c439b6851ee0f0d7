#include "app/end_requests.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include "platform/signals.h"

namespace korvanel {

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
    const std::optional<platform::NativeHandle> handle = platform::catchEndRequests();
    if (!handle) return;
#ifdef Q_OS_WIN
    auto* notifier = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(*handle), this);
    connect(notifier, &QWinEventNotifier::activated, this, [this, notifier] {
        notifier->setEnabled(false);
        quitAsRequested();
    });
#else
    auto* notifier =
        new QSocketNotifier(static_cast<qintptr>(*handle), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
        notifier->setEnabled(false);  // one request ends the program; a second ends it at once
        quitAsRequested();
    });
#endif
}

void EndRequests::quitAsRequested() {
    platform::takeEndRequest();
    // As the Quit button does. Dialogs open at that moment (their event loops) close with no
    // answer given; the run's ending then follows once the main event loop has ended.
    QCoreApplication::exit(0);
}

}  // namespace korvanel
