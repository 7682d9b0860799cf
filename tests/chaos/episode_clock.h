#pragma once

#include "hid/reader_thread.h"
#include "platform/waits.h"
#include "support/auto_advancing_clock.h"

// The program's clock for one episode: it moves only when the episode's
// thread, the reader and any writer thread all wait, so that the tool's
// time-outs cost no wall time and an episode runs the same on a slow
// machine. Made before anything that reads the clock, gone after it.
class EpisodeClock {
public:
    EpisodeClock() { SetReaderThreadStarter(&StartWaitingThread); }
    ~EpisodeClock() { SetReaderThreadStarter(nullptr); }

    // The program's time since the episode began.
    std::chrono::microseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(Now() - start_);
    }

private:
    AutoAdvancingClock clock_;
    TakingPart takingPart_;  // the episode's own thread
    const MonotonicTime start_ = Now();
};
