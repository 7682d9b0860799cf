#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

// The program's one clock and its one way to wait.
//
// Every wait of the program (the link's waits for the reader and for an
// answer, the reader's waits, a thread waiting for its message box) waits
// here for a condition on shared state, and every write of such state is
// followed by NotifyWaiters(), so that no wait polls. Time is read from one
// monotonic clock, the system's unless a test installs one it advances by
// hand; waits then end by that clock, not by the wall.

using MonotonicTime = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual MonotonicTime Now() = 0;
    // Called where a wait would sleep: its condition does not hold and
    // `deadline` has not come. A clock that a test moves by hand may pass
    // the time itself instead, running the program's other work on the
    // calling thread or moving on to the deadline, and return true; the wait
    // then looks at its condition again at once. False: the wait sleeps.
    virtual bool PassTime(MonotonicTime /*deadline*/) { return false; }
};

// Installs the clock every wait and time limit reads; nullptr restores the
// system's. A clock advanced by hand must call NotifyWaiters() when it moves.
void SetMonotonicClock(MonotonicClock* clock);
MonotonicTime Now();

// Wakes every wait, so that each looks at its condition again.
void NotifyWaiters();

namespace wait_detail {
std::mutex& Mutex();
std::condition_variable_any& Changed();
// Advanced under Mutex() by every NotifyWaiters(): a wait ends its sleep when
// it moves.
unsigned long long& Generation();
// The installed clock's PassTime, called without `lock` held.
bool ClockPassedTime(std::unique_lock<std::mutex>& lock, MonotonicTime deadline);
// What the waiting thread does between its sleeps: shows the message boxes
// of other threads (no deadlock while the dialog's thread waits on a reader
// that waits on a box), and runs the waiting-thread service if it is the
// thread that installed it.
void ServiceBoxes();
}  // namespace wait_detail

// Installs `service` for the calling thread: every wait on this thread runs
// it between its sleeps. The window's thread keeps the window painting this
// way while it waits on the logger. An empty function removes it.
void SetWaitingThreadService(std::function<void()> service);

// Waits until `ready()` holds, `deadline` has passed on the program's clock,
// or `stop` is requested; true only when `ready()` holds. `ready()` runs under
// the waits' mutex and must not wait itself. A change that is not notified is
// still seen within `recheck`.
template <class Ready>
bool WaitUntil(Ready ready, MonotonicTime deadline, std::stop_token stop = {},
               milliseconds recheck = milliseconds(20)) {
    std::unique_lock lock(wait_detail::Mutex());
    while (!ready()) {
        if (stop.stop_requested()) return false;
        const MonotonicTime now = Now();
        if (now >= deadline) return false;
        // Taken before the clock may pass time without the lock: a change
        // made meanwhile ends the sleep below at once.
        const unsigned long long seen = wait_detail::Generation();
        if (wait_detail::ClockPassedTime(lock, deadline)) continue;
        // The wall time to sleep: never longer than the recheck, and never
        // longer than the deadline as far as the system clock can tell.
        const auto wall = std::chrono::steady_clock::now();
        const auto until = wall + std::min<std::chrono::steady_clock::duration>(deadline - now, recheck);
        wait_detail::Changed().wait_until(lock, stop, until, [seen] { return wait_detail::Generation() != seen; });
        lock.unlock();
        wait_detail::ServiceBoxes();
        lock.lock();
    }
    return true;
}

template <class Ready>
bool WaitFor(Ready ready, std::chrono::steady_clock::duration timeout, std::stop_token stop = {},
             milliseconds recheck = milliseconds(20)) {
    return WaitUntil(ready, Now() + timeout, std::move(stop), recheck);
}

// Sleeps until the next NotifyWaiters() or until `until`, whichever comes
// first; true when woken by a change.
bool WaitForAnyChange(MonotonicTime until);
