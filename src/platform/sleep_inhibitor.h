#pragma once

#include <chrono>
#include <mutex>
#include <string_view>

// Keeps the machine awake while something must not be cut off halfway, as
// a logger receiving its firmware: no suspend, hibernation, shutdown or idle
// action, and where the session may have it, no reaction to the lid switch
// either (which by default ignores the other locks).
//
// The lock is logind's, asked of org.freedesktop.login1 on the system bus
// (the one DBUS_SYSTEM_BUS_ADDRESS names, else the standard socket) in
// "block" mode; it is held while its descriptor is open. Where there is no
// system bus, no logind, or logind refuses, nothing is held and nothing is
// said: the work goes on as it would without the lock.

// Asks for a lock for `why` on behalf of `who`, first with the lid switch and,
// if that is refused, without it. The whole exchange, from connecting to the
// last answer, ends within `limit`. Returns the lock's descriptor
// (close-on-exec), -1 when none was taken.
int InhibitSleep(std::string_view who, std::string_view why,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

// How the program asks for a lock: InhibitSleep unless another way is
// installed. Where the logger is simulated and the program's own time is what
// is measured (the benchmarks, the fuzzers), one that takes none keeps the
// bus out of it. nullptr restores InhibitSleep; takes effect for later locks.
using SleepInhibitor = int (*)(std::string_view who, std::string_view why);
void SetSleepInhibitor(SleepInhibitor inhibitor);
// An inhibitor that never takes a lock.
inline int NoSleepInhibitor(std::string_view, std::string_view) { return -1; }

// One such lock, taken and let go from any thread. Take() asks the bus on the
// calling thread and may hold it for up to the limit above; Release() only
// closes a descriptor, so it may run anywhere, also on a thread whose timing
// matters.
class SleepHold {
public:
    SleepHold() = default;
    ~SleepHold() { Release(); }
    SleepHold(const SleepHold&) = delete;
    SleepHold& operator=(const SleepHold&) = delete;

    // Takes a lock unless one is held already.
    void Take(std::string_view who, std::string_view why);
    void Release();
    bool Held() const;

private:
    mutable std::mutex mutex_;
    int fd_ = -1;
};
