#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

// The program's one clock and its one way to wait.
//
// Every wait of the program (the link's waits for the reader and for an
// answer, the reader's waits, a thread waiting for its message box) waits
// here for a condition on shared state, and every write of such state is
// followed by NotifyWaiters(), so that no wait polls. Time is read from one
// monotonic clock, the system's unless a test installs one it advances by
// hand, or one that moves by itself whenever every thread taking part in it
// waits; waits then end by that clock, not by the wall.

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
    // A clock that moves when every thread taking part in it (TakingPart,
    // StartWaitingThread) waits and none of them can go on: the waits of
    // those threads tell it so. The system's clock and one moved by hand
    // leave every wait as it is.
    virtual bool MovesWhenAllWait() const { return false; }
    // Called, under the waits' mutex, once every thread taking part waits
    // and none can go on; `earliest` is the first deadline among their waits,
    // MonotonicTime::max() when none has one. The clock moves to it, and
    // must not notify: the waits wake their threads themselves, one at a
    // time when deadlines coincide.
    virtual void AllWait(MonotonicTime /*earliest*/) {}
};

// Installs the clock every wait and time limit reads; nullptr restores the
// system's. A clock advanced by hand must call NotifyWaiters() when it moves.
void SetMonotonicClock(MonotonicClock* clock);
MonotonicTime Now();

// Wakes every wait, so that each looks at its condition again.
void NotifyWaiters();

// The calling thread takes part in a clock that moves when all its threads
// wait, for the lifetime of this object: while it does anything but wait
// here (work, a lock, a join), the clock stands still.
class TakingPart {
public:
    TakingPart();
    ~TakingPart();
    TakingPart(const TakingPart&) = delete;
    TakingPart& operator=(const TakingPart&) = delete;

private:
    const bool counted_;  // false on a thread that takes part already
};

// Starts `body` on a thread that takes part (see TakingPart) from this call
// until the body returns, so that the clock cannot move while the thread is
// being started. Throws std::system_error as std::thread does.
std::thread StartWaitingThread(std::function<void()> body);

namespace wait_detail {
MonotonicClock* InstalledClock();  // null: the system's
std::mutex& Mutex();
std::condition_variable_any& Changed();
// Advanced under Mutex() by every NotifyWaiters(): a wait ends its sleep when
// it moves.
unsigned long long& Generation();
// The installed clock's PassTime, called without `lock` held.
bool ClockPassedTime(std::unique_lock<std::mutex>& lock, MonotonicClock& clock, MonotonicTime deadline);
// What the waiting thread does between its sleeps: shows the message boxes
// of other threads (no deadlock while the dialog's thread waits on a reader
// that waits on a box), and runs the waiting-thread service if it is the
// thread that installed it.
void ServiceBoxes();

// One sleep of a wait, under a clock that moves when all wait: what the
// clock needs to know of it (its condition may be asked, under Mutex(), by
// whichever thread finds all of them waiting).
struct Sleeper {
    MonotonicTime deadline;
    bool (*ready)(void* condition);
    void* condition;
    const std::stop_token* stop;
    unsigned long long seen = 0;  // the Generation() it sleeps on
    bool due = false;             // its deadline came, its condition holds or its stop was asked
    std::condition_variable_any* wake = nullptr;  // its thread's own
    unsigned long long order = 0;                 // its thread's, as it joined
};
// Sleeps under such a clock until the next change, `recheck` by the wall at
// most; `lock` holds Mutex().
void SleepUntilMoved(std::unique_lock<std::mutex>& lock, Sleeper& sleeper, milliseconds recheck);
}  // namespace wait_detail

// Installs `service` for the calling thread: every wait on this thread runs
// it between its sleeps. The window's thread keeps the window painting this
// way while it waits on the logger. An empty function removes it.
void SetWaitingThreadService(std::function<void()> service);

// Waits until `ready()` holds, `deadline` has passed on the program's clock,
// or `stop` is requested; true only when `ready()` holds. `ready()` runs under
// the waits' mutex, on this thread or (under a clock that moves when all
// wait) another one, and must not wait itself. A change that is not notified
// is still seen within `recheck`.
template <class Ready>
bool WaitUntil(Ready ready, MonotonicTime deadline, std::stop_token stop = {},
               milliseconds recheck = milliseconds(20)) {
    std::unique_lock lock(wait_detail::Mutex());
    while (!ready()) {
        if (stop.stop_requested()) return false;
        MonotonicClock* const clock = wait_detail::InstalledClock();
        const MonotonicTime now = clock ? clock->Now() : std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        if (clock && clock->MovesWhenAllWait()) {
            wait_detail::Sleeper sleeper{
                deadline, [](void* condition) { return static_cast<bool>((*static_cast<Ready*>(condition))()); },
                &ready, &stop};
            wait_detail::SleepUntilMoved(lock, sleeper, recheck);
            lock.unlock();
            wait_detail::ServiceBoxes();
            lock.lock();
            continue;
        }
        // Taken before the clock may pass time without the lock: a change
        // made meanwhile ends the sleep below at once.
        const unsigned long long seen = wait_detail::Generation();
        if (clock && wait_detail::ClockPassedTime(lock, *clock, deadline)) continue;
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
