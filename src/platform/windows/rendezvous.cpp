#include "platform/rendezvous.h"

// On Windows the meeting place is a named pipe and a named mutex with the user's security
// identifier in their names, made with access for the user alone. The pipe's name space is
// shared by every user, so a pipe found there is used only when the user owns it; the folder
// serves the messages only.

// windows.h first: the other Windows headers build on its types.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace korvanel::platform {
namespace {

constexpr DWORD kLockWaitMs = 10000;  // a start waits for another's check
constexpr DWORD kAnswerMs = 2000;     // how long a running program has to take the knock

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

std::string reasonOf(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owned(text);
    if (length == 0) return "system error";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                        nullptr);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r'))
        utf8.pop_back();
    return utf8;
}

// The user's security identifier, as a text ("S-1-5-21-…"); empty when it cannot be read.
std::wstring userSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::wstring text;
    auto buffer = std::make_unique<unsigned char[]>(size);
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

// Security attributes that give the user alone (and the system) access.
class UserOnly {
public:
    explicit UserOnly(const std::wstring& sid) {
        // Owned by the user (also when the token's default owner is a group, as for an
        // elevated administrator), with access for the user and the system only.
        const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")(A;;GA;;;SY)";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr)) {
            descriptor_.reset(descriptor);
            attributes_.nLength = sizeof attributes_;
            attributes_.lpSecurityDescriptor = descriptor;
            attributes_.bInheritHandle = FALSE;
        }
    }
    SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }

private:
    std::unique_ptr<void, LocalFreer> descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// Whether the kernel object behind `handle` (a pipe) belongs to the user named by `sid`.
bool ownedBy(HANDLE handle, const std::wstring& sid) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const std::unique_ptr<void, LocalFreer> owned(descriptor);
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(owner, &text)) return false;
    const bool same = sid == text;
    LocalFree(text);
    return same;
}

std::wstring pipeName(const std::wstring& sid) {
    return L"\\\\.\\pipe\\korvanel-" + sid;
}

// The lock of one start's check, held while the object lives.
class StartLock {
public:
    StartLock(const std::wstring& sid, UserOnly& access) {
        const std::wstring name = L"Local\\korvanel-" + sid + L"-start";
        mutex_ = CreateMutexW(access.get(), FALSE, name.c_str());
        if (mutex_ == nullptr) return;
        const DWORD waited = WaitForSingleObject(mutex_, kLockWaitMs);
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~StartLock() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_ != nullptr) CloseHandle(mutex_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// Knocks on the program of the user's own listening on the pipe; false when none answers.
bool knock(const std::wstring& sid) {
    const std::wstring name = pipeName(sid);
    // No pipe of that name, or none free within kAnswerMs: no program answers.
    if (!WaitNamedPipeW(name.c_str(), kAnswerMs)) return false;
    // Read control, to see who owns the pipe; identification only, so that whoever listens
    // cannot act as this user.
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_WRITE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                              SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return false;
    const bool own = ownedBy(pipe, sid);
    if (own) {
        static constexpr char kRequest[] = "show\n";
        DWORD written = 0;
        WriteFile(pipe, kRequest, sizeof kRequest - 1, &written, nullptr);
    }
    CloseHandle(pipe);
    return own;
}

struct Listening {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE connected = nullptr;  // the event of the pending connection
    OVERLAPPED overlapped{};
};

// Waits, without blocking, for the next start's connection.
bool awaitKnock(Listening& listening) {
    ResetEvent(listening.connected);
    listening.overlapped = OVERLAPPED{};
    listening.overlapped.hEvent = listening.connected;
    if (ConnectNamedPipe(listening.pipe, &listening.overlapped)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) {
        SetEvent(listening.connected);
        return true;
    }
    return error == ERROR_IO_PENDING;
}

std::unique_ptr<Listening> thisProgramsPipe;  // one program listens once

}  // namespace

Rendezvous::Rendezvous(std::filesystem::path folder) : folder_(std::move(folder)) {}

Rendezvous::~Rendezvous() {
    if (listener_ < 0 || !thisProgramsPipe) return;
    CancelIo(thisProgramsPipe->pipe);
    CloseHandle(thisProgramsPipe->pipe);
    CloseHandle(thisProgramsPipe->connected);
    thisProgramsPipe.reset();
}

Rendezvous::Meeting Rendezvous::meet() {
    if (listener_ >= 0) return Meeting::thisIsTheOne;
    const std::wstring sid = userSid();
    if (sid.empty()) {
        problem_ = "the user's security identifier cannot be read: " + reasonOf(GetLastError());
        return Meeting::unguarded;
    }
    UserOnly access(sid);
    const StartLock lock(sid, access);
    if (knock(sid)) return Meeting::anotherIsRunning;
    auto listening = std::make_unique<Listening>();
    const std::wstring name = pipeName(sid);
    listening->pipe = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64, 0,
        access.get());
    if (listening->pipe == INVALID_HANDLE_VALUE) {
        // Taken by another user first: never used, and the start goes on without it.
        problem_ = "the program's pipe cannot be made: " + reasonOf(GetLastError());
        return Meeting::unguarded;
    }
    listening->connected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (listening->connected == nullptr || !awaitKnock(*listening)) {
        problem_ = "the program's pipe cannot be listened on: " + reasonOf(GetLastError());
        CloseHandle(listening->pipe);
        if (listening->connected != nullptr) CloseHandle(listening->connected);
        return Meeting::unguarded;
    }
    listener_ = reinterpret_cast<NativeHandle>(listening->connected);
    thisProgramsPipe = std::move(listening);
    problem_.clear();
    return Meeting::thisIsTheOne;
}

std::optional<NativeHandle> Rendezvous::listener() const {
    if (listener_ < 0) return std::nullopt;
    return listener_;
}

int Rendezvous::takeKnocks() {
    if (listener_ < 0 || !thisProgramsPipe) return 0;
    Listening& listening = *thisProgramsPipe;
    DWORD transferred = 0;
    if (!GetOverlappedResult(listening.pipe, &listening.overlapped, &transferred, FALSE) &&
        GetLastError() == ERROR_IO_INCOMPLETE) {
        return 0;
    }
    DisconnectNamedPipe(listening.pipe);
    awaitKnock(listening);
    return 1;  // the pipe admits the user alone
}

}  // namespace korvanel::platform
