#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/waits.h"

// The program's clock, standing still until a test moves it. Installed for
// its lifetime: make it before anything that reads the clock (a bus, a rig),
// so that it outlives them.
class ManualClock : public MonotonicClock {
public:
    ManualClock() { SetMonotonicClock(this); }
    ~ManualClock() override { SetMonotonicClock(nullptr); }

    MonotonicTime Now() override { return MonotonicTime(std::chrono::steady_clock::duration(ticks_.load())); }

    void Advance(std::chrono::steady_clock::duration by) {
        ticks_ += by.count();
        NotifyWaiters();
    }

private:
    // Starts where the system's clock stands, so times taken before it was
    // installed stay in the past.
    std::atomic<std::chrono::steady_clock::rep> ticks_{
        std::chrono::steady_clock::now().time_since_epoch().count()};
};

// Waits by the wall, for tests whose program clock stands still: true once
// `ready()` holds, false after `limit`.
template <class Ready>
bool WaitByTheWall(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
