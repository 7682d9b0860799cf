#pragma once

#include "hid/reader_thread.h"
#include "platform/waits.h"
#include "support/auto_advancing_clock.h"

// The program's clock for a whole rig: it moves only when the test's thread,
// the reader and any writer thread all wait, so that a logger holding a write
// for seconds, or the tool's time-outs, cost no wall time and play out the
// same on any machine. Made before the rig (which reads the clock and starts
// the reader), gone after it.
class WaitDrivenClock {
public:
    WaitDrivenClock() { SetReaderThreadStarter(&StartWaitingThread); }
    ~WaitDrivenClock() { SetReaderThreadStarter(nullptr); }

    // The program's time since the clock was made.
    std::chrono::microseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(Now() - start_);
    }

private:
    AutoAdvancingClock clock_;
    TakingPart takingPart_;  // the test's own thread
    const MonotonicTime start_ = Now();
};
