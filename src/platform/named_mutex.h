#pragma once

#include <string>
#include <string_view>

// A named mutex of the user, as the start-up guard uses them: a name is "in
// existence" while some process of the same user holds it, and a process
// holds it for as long as its NamedMutex lives.
//
// A name is keyed by the user's id alone, never by the environment, so a copy
// started with another environment (no $XDG_RUNTIME_DIR, another $HOME) still
// meets it. The key is an abstract UNIX socket: the kernel lets go of it with
// the process, and no file is left behind that could block a later start.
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

    // Lets go of the name now rather than at destruction.
    void Release();

private:
    int key_ = -1;  // the descriptor that holds the name
    bool alreadyExists_ = false;
    int error_ = 0;
};

// Names live in a scope: the tool's is the empty one. Tests, and the demo
// with its simulated logger, give themselves a scope of their own so that
// they neither block nor are blocked by a tool the user runs. Takes effect for
// names created afterwards.
void SetNamedMutexScope(std::string scope);
