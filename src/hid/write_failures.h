#pragma once

#include <chrono>
#include <mutex>

#include "platform/waits.h"

// How the writes on one handle have been ending, for the judgement that a
// logger which stays attached but takes no report any more is lost.
//
// One failed write says little: an endpoint can stall for a moment, and the
// kernel ends a write the logger holds too long (while it erases its flash)
// with an error although the logger is fine. Only a run of failures with no
// success between them that has lasted WRITES_FAILING_LIMIT, two failures at
// least, counts. A write still under way is no failure, however long the
// logger holds it: only a write that has ended is reported here.
class WriteFailureRun {
public:
    // Writes that keep failing for this long: the logger is lost.
    static constexpr std::chrono::seconds WRITES_FAILING_LIMIT{3};

    // A write has ended, with an error or not; the time is the program's.
    void Ended(bool failed) {
        std::lock_guard lock(mutex_);
        if (!failed) {
            failures_ = 0;
            return;
        }
        const MonotonicTime now = Now();
        if (failures_++ == 0) firstFailure_ = now;
        // Once judged lost, a success that comes too late does not bring the
        // handle back: the reader has let go of it by then, or is about to.
        if (failures_ >= 2 && now - firstFailure_ >= WRITES_FAILING_LIMIT) lost_ = true;
    }

    bool Lost() const {
        std::lock_guard lock(mutex_);
        return lost_;
    }

private:
    mutable std::mutex mutex_;
    int failures_ = 0;
    MonotonicTime firstFailure_{};
    bool lost_ = false;
};
