#pragma once

// Korvanel runs once per user, as desktop programs do: two copies would offer and continue the
// same interrupted run and append to the same journal. The first program listens at a meeting
// place of the user's own (platform/rendezvous.h); a later start knocks there, which brings the
// running copy's main window to the front, and then ends with status 0.
//
// The meeting place is the folder "running" beside the folder of the run journals
// (~/.local/share/korvanel/running), which only the user can make: two starts that keep their
// runs in the same folder always meet, whatever else their environment holds, and nothing of
// it lies where another user could put something first.

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

namespace korvanel {

namespace platform {
class Rendezvous;
}

// Where this user's starts meet, from the environment as it is now; empty when there is no
// folder for run journals at all.
std::filesystem::path programMeetingFolder();

class OneProgram : public QObject {
    Q_OBJECT
public:
    explicit OneProgram(const std::filesystem::path& meetingFolder, QObject* parent = nullptr);
    ~OneProgram() override;
    OneProgram(const OneProgram&) = delete;
    OneProgram& operator=(const OneProgram&) = delete;

    // True when another copy is running: it has been asked to bring its window to the front,
    // and this one should end. False when this program is the one: it listens from now on (or,
    // when the meeting place cannot be used at all, runs without it, and problem() says why: a
    // start is never stopped for it).
    bool anotherIsRunning();

    bool isListening() const;

    // Why this start runs without the one-program check: the path and the reason; empty when
    // it has the check.
    QString problem() const;

signals:
    // Another start of the same user asked for the main window.
    void comeForward();

private:
    void listenForKnocks();

    std::unique_ptr<platform::Rendezvous> rendezvous_;
    QObject* notifier_ = nullptr;  // watches for knocks while listening
};

}  // namespace korvanel
