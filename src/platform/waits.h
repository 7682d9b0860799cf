#pragma once

#include <chrono>
#include <functional>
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

// Tells the waits that shared state has changed. A wait whose condition now
// holds wakes; the others sleep on, so that a change concerning one thread
// wakes that thread alone. Woken at every change are the waits of the thread
// that shows message boxes (it shows those other threads raise), those under
// a clock a test moves by hand (its deadlines move with it), and those that
// follow a clock that moves when all wait without taking part in it.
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

// Installs `service` for the calling thread: every wait on this thread runs
// it between its sleeps. The window's thread keeps the window painting this
// way while it waits on the logger. An empty function removes it.
void SetWaitingThreadService(std::function<void()> service);

namespace wait_detail {
bool WaitUntil(bool (*ready)(void* condition), void* condition, MonotonicTime deadline, const std::stop_token& stop,
               milliseconds recheck);
}  // namespace wait_detail

// Waits until `ready()` holds, `deadline` has passed on the program's clock,
// or `stop` is requested; true only when `ready()` holds. `ready()` runs under
// the waits' mutex, on this thread or on whichever thread notifies (it must
// not wait itself, nor take a lock that is held around a NotifyWaiters()). A
// change that is not notified is still seen within `recheck`.
template <class Ready>
bool WaitUntil(Ready ready, MonotonicTime deadline, std::stop_token stop = {}, milliseconds recheck = milliseconds(20)) {
    return wait_detail::WaitUntil([](void* r) { return static_cast<bool>((*static_cast<Ready*>(r))()); }, &ready,
                                  deadline, stop, recheck);
}

template <class Ready>
bool WaitFor(Ready ready, std::chrono::steady_clock::duration timeout, std::stop_token stop = {},
             milliseconds recheck = milliseconds(20)) {
    return WaitUntil(std::move(ready), Now() + timeout, std::move(stop), recheck);
}

// Sleeps until the next NotifyWaiters() or until `until`, whichever comes
// first; true when woken by a change.
bool WaitForAnyChange(MonotonicTime until);
