#pragma once

#include <cstdio>

#include "hid/reader_thread.h"
#include "support/manual_clock.h"

// The program's clock for a run on one thread: the dialog and the reader
// take turns on it, and time passes only when both would wait. A wait of the
// dialog's (for the reader to read, for an answer) runs one pass of the
// reader instead of sleeping; a wait of the reader's, which nothing else
// could end meanwhile, moves the clock on to its deadline. So a time-out
// costs no wall time, and every turn is one the two threads could take.
//
// Each pass counts against a budget: a run that spends it is taken to hang.
class SteppingClock : public ManualClock {
public:
    explicit SteppingClock(long passBudget) : passesLeft_(passBudget) {}

    void Drive(ReaderThread* reader) { reader_ = reader; }

    bool PassTime(MonotonicTime deadline) override {
        if (inReader_ || reader_ == nullptr) {
            Advance(deadline - Now());
        } else {
            RunReader();
        }
        return true;
    }

    // One pass of the reader's loop.
    void RunReader() {
        if (--passesLeft_ < 0) {
            std::fprintf(stderr, "the reader ran out of its passes: the run hangs\n");
            __builtin_trap();
        }
        inReader_ = true;
        reader_->RunOnce();
        inReader_ = false;
    }

private:
    ReaderThread* reader_ = nullptr;
    bool inReader_ = false;
    long passesLeft_;
};
