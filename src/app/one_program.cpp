/*
 * Decides through a rendezvous in the user's meeting folder whether this start is the only running
 * copy. If it is, the rendezvous's listening handle is watched, and each knock a later start
 * leaves there becomes one comeForward signal. The meeting folder is derived from the folder of
 * the run journals. The object owns the rendezvous for its whole life, and the notifier has to be
 * deleted before the rendezvous.
 */
#include "app/one_program.h"

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include <cstdlib>

#include "journal/run_journal.h"
#include "platform/rendezvous.h"
#include "ui/qt_text.h"

namespace korvanel {

std::filesystem::path programMeetingFolder() {
    const std::filesystem::path journals =
        journalFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // Without a journal folder there is no meeting place, and the empty path says so.
    if (journals.empty()) return {};
    return journals.parent_path() / "running";
}

OneProgram::OneProgram(const std::filesystem::path& meetingFolder, QObject* parent)
    : QObject(parent), rendezvous_(std::make_unique<platform::Rendezvous>(meetingFolder)) {}

OneProgram::~OneProgram() {
    delete notifier_;  // before the rendezvous closes what it watches
}

bool OneProgram::anotherIsRunning() {
    switch (rendezvous_->meet()) {
        case platform::Rendezvous::Meeting::anotherIsRunning: return true;
        // Only the copy that wins the meeting listens; an unguarded start runs on without any
        // listener.
        case platform::Rendezvous::Meeting::thisIsTheOne: listenForKnocks(); return false;
        case platform::Rendezvous::Meeting::unguarded: return false;
    }
    return false;
}

bool OneProgram::isListening() const {
    return rendezvous_->listener().has_value();
}

QString OneProgram::problem() const {
    return qText(rendezvous_->problem());
}

void OneProgram::listenForKnocks() {
    const std::optional<platform::NativeHandle> listener = rendezvous_->listener();
    if (!listener) return;
    const auto answerKnocks = [this] {
        // One activation may stand for several knocks: each knock taken emits its own signal.
        for (int knocks = rendezvous_->takeKnocks(); knocks > 0; --knocks)
            emit comeForward();
    };
#ifdef Q_OS_WIN
    auto* notifier = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(*listener), this);
    connect(notifier, &QWinEventNotifier::activated, this, answerKnocks);
#else
    auto* notifier =
        new QSocketNotifier(static_cast<qintptr>(*listener), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, answerKnocks);
#endif
    notifier_ = notifier;
}

}  // namespace korvanel
