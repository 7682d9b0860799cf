#pragma once

#include <atomic>
#include <chrono>

#include "platform/waits.h"

// The program's clock, moved by the program's own waits: it stands still
// while any thread taking part (TakingPart, StartWaitingThread) does
// anything but wait, and jumps to the first deadline once all of them wait
// and none can go on. A time-out then costs no wall time, and what happens
// in a run depends on the times the threads wait for, not on how fast the
// machine is. Installed for its lifetime: make it before anything that reads
// the clock, so that it outlives them.
class AutoAdvancingClock : public MonotonicClock {
public:
    AutoAdvancingClock() { SetMonotonicClock(this); }
    ~AutoAdvancingClock() override { SetMonotonicClock(nullptr); }
    AutoAdvancingClock(const AutoAdvancingClock&) = delete;
    AutoAdvancingClock& operator=(const AutoAdvancingClock&) = delete;

    MonotonicTime Now() override { return MonotonicTime(MonotonicTime::duration(ticks_.load())); }
    bool MovesWhenAllWait() const override { return true; }
    void AllWait(MonotonicTime earliest) override {
        // With no deadline anywhere only a thread that does not take part
        // can end the waits.
        if (earliest != MonotonicTime::max()) ticks_.store(earliest.time_since_epoch().count());
    }

private:
    // Starts where the system's clock stands, so times taken before it was
    // installed stay in the past.
    std::atomic<MonotonicTime::rep> ticks_{std::chrono::steady_clock::now().time_since_epoch().count()};
};
