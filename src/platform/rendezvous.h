#pragma once

// Where one user's starts of the program meet, so that one program runs at a time: two copies
// would offer and continue the same interrupted run and append to the same journal.
//
// The meeting place is a folder of the user's own, beside the run journals (the caller names
// it): made with no access for anyone else, and used only when it is a folder, not a link, that
// belongs to the user. In it, the running program listens on a socket only the user may reach,
// and a lock file makes "is one running? else I am the one" a single step, so that two starts
// at the same moment never both listen (the kernel lets the lock go when its holder ends, however
// it ends). A later start knocks on the socket, which asks the running program to come forward.
//
// Nothing another user made is ever used: a folder, socket or lock file that is not the user's
// own, or a link at their place, is not connected to, opened or followed. Since the folder lies
// where only the user can make files, the starts of one user always meet there, whatever their
// environment holds otherwise (a runtime folder or none, another temporary folder); nothing of
// it lies in a folder that every user shares.
//
// On Windows the meeting place is a named pipe and a named mutex with the user's security
// identifier in their names, for the user alone; a pipe of that name that the user does not own
// is never written to.
//
// A socket left by a program that crashed answers no one: it is removed and taken over. When
// the meeting place cannot be used at all, the start goes on without it (a start is never
// stopped for it) and problem() says why, with the path.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/native_handle.h"

namespace korvanel::platform {

class Rendezvous {
public:
    // The meeting place in `folder`; nothing is made or opened before meet().
    explicit Rendezvous(std::filesystem::path folder);
    // A program that listened stops, and removes its socket (only its own).
    ~Rendezvous();
    Rendezvous(const Rendezvous&) = delete;
    Rendezvous& operator=(const Rendezvous&) = delete;

    enum class Meeting {
        anotherIsRunning,  // it was asked to come forward; this start should end
        thisIsTheOne,      // listening from now on
        unguarded,         // the meeting place cannot be used: see problem()
    };
    // Makes the folder when missing, then, under the lock: knocks on a program listening there,
    // or else listens. The lock is waited for a few seconds at most.
    Meeting meet();

    // While listening: the handle that becomes ready when another start knocks.
    std::optional<NativeHandle> listener() const;

    // Takes the knocks waiting (a bounded number) and returns how many came from starts of the
    // same user; a knock of anyone else is turned away uncounted.
    int takeKnocks();

    // Why the start is unguarded: the path and the reason, one line.
    const std::string& problem() const { return problem_; }

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::string problem_;
    NativeHandle folderHandle_ = -1;     // the folder, opened once it was checked
    NativeHandle listener_ = -1;         // the listening socket (a pipe's handle on Windows)
    unsigned long long listenedOn_ = 0;  // which socket file is this program's (its inode)
};

}  // namespace korvanel::platform
