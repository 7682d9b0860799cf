#pragma once

#include <string_view>

// A named mutex of the user's session, as the start-up guard uses them: a
// name is "in existence" while some process holds it, and a process holds it
// for as long as its NamedMutex lives. What a name is keyed by (today a file
// of that name with an flock on it) lives in named_mutex.cpp alone; whatever
// the key, the kernel lets go of it with the process, so a crashed process
// leaves nothing held.
//
// The hold is not inherited by programs the holder starts (close-on-exec):
// a process that starts workers keeps its NamedMutex alive for them.
class NamedMutex {
public:
    // Creates the mutex `name`. It is held when no other process held it;
    // otherwise, or when the name cannot be created at all, this holds
    // nothing, and AlreadyExists() says which of the two it was.
    static NamedMutex Create(std::string_view name);

    NamedMutex() = default;  // holds nothing
    ~NamedMutex() { Release(); }
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool Held() const { return key_ >= 0; }
    // Another process held the name when it was created. A name that could
    // not be created for another reason is neither held nor existing.
    bool AlreadyExists() const { return alreadyExists_; }

    // Lets go of the name now rather than at destruction.
    void Release();

private:
    int key_ = -1;  // the descriptor that holds the name
    bool alreadyExists_ = false;
};
