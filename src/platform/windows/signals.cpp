#include "platform/signals.h"

#include <windows.h>

namespace korvanel::platform {
namespace {

// Set by the console's control handler (a thread of its own), read on the event thread.
volatile LONG firstRequest = -1;
HANDLE requested = nullptr;  // a manual-reset event the event loop watches

const char* requestName(DWORD request) {
    switch (request) {
        case CTRL_C_EVENT: return "Ctrl+C";
        case CTRL_BREAK_EVENT: return "Ctrl+Break";
        case CTRL_CLOSE_EVENT: return "the console closed";
        case CTRL_LOGOFF_EVENT: return "logoff";
        case CTRL_SHUTDOWN_EVENT: return "shutdown";
        default: return "a request";
    }
}

BOOL WINAPI onEndRequest(DWORD request) {
    if (InterlockedCompareExchange(&firstRequest, static_cast<LONG>(request), -1) != -1) {
        // The second request ends the process at once.
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        return TRUE;
    }
    SetEvent(requested);
    if (request == CTRL_CLOSE_EVENT || request == CTRL_LOGOFF_EVENT ||
        request == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process as soon as this returns: the program ends first (its end
        // leaves through endAsRequested), or the system's own time-out ends it.
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

std::optional<NativeHandle> catchEndRequests() {
    if (requested != nullptr) return reinterpret_cast<NativeHandle>(requested);
    requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (requested == nullptr) return std::nullopt;
    if (!SetConsoleCtrlHandler(onEndRequest, TRUE)) {
        CloseHandle(requested);
        requested = nullptr;
        return std::nullopt;
    }
    return reinterpret_cast<NativeHandle>(requested);
}

std::string takeEndRequest() {
    if (requested != nullptr) ResetEvent(requested);
    const LONG request = firstRequest;
    return request >= 0 ? requestName(static_cast<DWORD>(request)) : std::string();
}

void endAsRequested() {
    if (firstRequest < 0) return;
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace korvanel::platform
