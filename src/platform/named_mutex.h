#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// A named mutex of the user, as the start-up guard uses them: a name is "in
// existence" while some process of the same user holds it, and a process
// holds it for as long as its NamedMutex lives.
//
// A name belongs to the login user (GuardOwner), never to the environment, so
// a copy started with another environment (no $XDG_RUNTIME_DIR, another
// $HOME) still meets it, and so does one started with sudo. It is an flock on
// a file in a folder only that user can write and no other user can make
// first (OpenGuardFolder), and the kernel lets go of it with the process, so
// a crashed copy blocks nothing.
//
// The hold is not inherited by programs the holder starts (close-on-exec):
// a process that starts workers keeps its NamedMutex alive for them.
class NamedMutex {
public:
    // Creates the mutex `name`. It is held when no other process held it;
    // otherwise, or when the name cannot be created at all, this holds
    // nothing, and AlreadyExists() and Error() say which of the two it was.
    static NamedMutex Create(std::string_view name);

    NamedMutex() = default;  // holds nothing
    ~NamedMutex() { Release(); }
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool Held() const { return key_ >= 0; }
    // Another process held the name when it was created.
    bool AlreadyExists() const { return alreadyExists_; }
    // The name could be neither taken nor found held: the errno of the step
    // that failed, 0 otherwise. Nobody can then tell whether another process
    // holds it, so callers treat it as held and say why.
    int Error() const { return error_; }
    // Why, in words: the errno's text, or what the user lacks (a home of its
    // own); empty when nothing failed.
    std::string ErrorText() const;
    // When the name was held by another process: its name and process id
    // ("datalogger-cli (process 4242)"), or empty where that cannot be known.
    std::string HolderName() const;

    // Lets go of the name now rather than at destruction.
    void Release();

    // The descriptor through which the name is held (-1 when it is not): a
    // process hands it to the programs it starts to show them that it holds
    // the name.
    int Descriptor() const { return key_; }
    // Whether `fd` is a descriptor through which this process, or the one
    // that handed it on, holds the name.
    static bool HeldThrough(int fd, std::string_view name);

private:
    int key_ = -1;  // the descriptor that holds the name
    bool alreadyExists_ = false;
    int error_ = 0;
    std::string problem_;
    pid_t holder_ = 0;
};

// Where the users' guards may live; the defaults are the system's.
struct GuardPlaces {
    std::string userRuntime = "/run/user";  // logind's folder of each user with a session
    std::string run = "/run";               // root's
    // The folder a systemd unit's RuntimeDirectory=datalogger-config makes
    // for its user: a service's account without a home of its own.
    std::string unitRuntime = "/run/datalogger-config";
    std::string home;  // empty: the owner's home as the user database gives it
};

// The folder of `owner`'s guard, opened: one only that user can write and no
// other user can make first, never a name in /tmp. /run/user/<uid> where
// logind made one; else root's /run; else the user's state folder in the
// home the user database gives (~/.local/state/datalogger-config; made for
// the user when missing, a plain folder of the user's, mode 0700, no symlink
// followed on the way); else, for an account without a home of its own (/,
// /nonexistent), its unit's runtime folder. -1 when there is none, with
// `error` (an errno) or `problem` (what to do) set.
int OpenGuardFolder(uid_t owner, const GuardPlaces& places, int& error, std::string& problem);

// Names live in a scope: the tool's is the empty one. Tests, and the demo
// with its simulated logger, give themselves a scope of their own so that
// they neither block nor are blocked by a tool the user runs. Takes effect for
// names created afterwards.
void SetNamedMutexScope(std::string scope);

// The user whose names a process uses: the kernel's login uid (which sudo
// keeps), else, for a process running as root without one, the SUDO_UID that
// sudo sets, else the process's own uid. The environment alone never decides
// it for anyone but root.
uid_t GuardOwner(std::string_view loginUid, uid_t uid, const char* sudoUid);
