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
//
// Beside it the desktop is asked to hold off the user's logout and suspend
// (a desktop session ends its programs on logout, whatever logind holds):
// the desktop portal's org.freedesktop.portal.Inhibit on the session bus
// (DBUS_SESSION_BUS_ADDRESS, else the runtime folder's). The portal keeps
// that lock while the connection it was asked on stays open, so its
// descriptor is the connection's. Without a session bus or a running portal,
// nothing is held and nothing is said.

// Asks for a lock for `why` on behalf of `who`, first with the lid switch and,
// if that is refused, without it. The whole exchange, from connecting to the
// last answer, ends within `limit`. Returns the lock's descriptor
// (close-on-exec), -1 when none was taken.
int InhibitSleep(std::string_view who, std::string_view why,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

// Asks the desktop portal to hold off logout and suspend for `why`, within
// `limit`. Returns the lock's descriptor (close-on-exec), -1 when none was
// taken.
int InhibitLogout(std::string_view why, std::chrono::milliseconds limit = std::chrono::milliseconds(1500));

// The descriptors of the locks taken for one piece of work, -1 for each
// lock not taken.
struct InhibitorLocks {
    int sleep = -1;   // logind's
    int logout = -1;  // the desktop's
};

// How the program asks for its locks: InhibitSleep and InhibitLogout unless
// another way is installed. Where the logger is simulated and the program's
// own time is what is measured (the benchmarks, the fuzzers), one that takes
// none keeps the buses out of it. nullptr restores the two; takes effect for
// later locks.
using SleepInhibitor = InhibitorLocks (*)(std::string_view who, std::string_view why);
void SetSleepInhibitor(SleepInhibitor inhibitor);
// An inhibitor that never takes a lock.
inline InhibitorLocks NoSleepInhibitor(std::string_view, std::string_view) { return {}; }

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

    // Takes the locks unless they are held already.
    void Take(std::string_view who, std::string_view why);
    void Release();
    // Either lock is held.
    bool Held() const;

private:
    mutable std::mutex mutex_;
    InhibitorLocks locks_;
};
