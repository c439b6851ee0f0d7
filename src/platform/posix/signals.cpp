#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace korvanel::platform {
namespace {

constexpr std::array kEndSignals{SIGTERM, SIGHUP, SIGINT};

// The first request's signal, 0 before: set by the handler, read on the event thread. Two
// requests may arrive at once on two threads (each thread blocks only its own signals while
// handling one), so the first is taken by one atomic step, free of locks as a handler needs.
std::atomic<int> firstRequest{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The pipe of the hand-over: the handler writes into [1], the event loop watches [0].
std::array<int, 2> handOver{-1, -1};

// Runs with every end signal blocked (the sigaction mask below), so two never interleave.
// Only async-signal-safe calls: write, signal, raise; errno is kept for the code interrupted.
extern "C" void onEndRequest(int number) {
    int none = 0;
    if (!firstRequest.compare_exchange_strong(none, number)) {
        // The second request: its default action is taken as soon as this handler returns
        // (raise sends it to this thread, where it is blocked until then).
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(handOver[1], &byte, 1);
    errno = saved;
}

bool makeHandOverPipe() {
    if (::pipe(handOver.data()) != 0) return false;
    for (const int fd : handOver) {
        // Non-blocking: the handler never waits, and emptying the pipe stops when it is empty.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
            ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            ::close(handOver[0]);
            ::close(handOver[1]);
            handOver = {-1, -1};
            return false;
        }
    }
    return true;
}

const char* signalName(int number) {
    switch (number) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "a signal";
    }
}

}  // namespace

std::optional<NativeHandle> catchEndRequests() {
    if (handOver[0] >= 0) return handOver[0];
    if (!makeHandOverPipe()) return std::nullopt;
    struct sigaction action {};
    action.sa_handler = onEndRequest;
    action.sa_flags = SA_RESTART;  // a read or write the request interrupts goes on
    sigemptyset(&action.sa_mask);
    for (const int number : kEndSignals)
        sigaddset(&action.sa_mask, number);
    for (const int number : kEndSignals) {
        struct sigaction before {};
        // A signal ignored when the program was started (nohup's SIGHUP) stays ignored.
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
    return handOver[0];
}

std::string takeEndRequest() {
    std::array<char, 16> bytes{};
    // Bounded: the pipe holds one byte per request, and the handler writes at most one.
    for (int i = 0; i < 4 && handOver[0] >= 0; ++i) {
        if (::read(handOver[0], bytes.data(), bytes.size()) <= 0) break;
    }
    const int number = firstRequest.load();
    return number != 0 ? signalName(number) : std::string();
}

void endAsRequested() {
    const int number = firstRequest.load();
    if (number == 0) return;
    ::signal(number, SIG_DFL);
    ::raise(number);
}

}  // namespace korvanel::platform
