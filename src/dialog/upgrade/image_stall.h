#pragma once

#include <chrono>
#include <cstdint>

#include "platform/waits.h"

// How long an image may go without a block accepted before its upgrade is
// given up. The logger is sent the same block again every second for as
// long as it stays attached; one that never answers would otherwise keep
// the button counting and the machine from sleeping for as long as it stays
// plugged in, and an unattended run waiting for ever.
constexpr std::chrono::seconds UPGRADE_STALL_LIMIT{30};

// Watches how far an image has gone, as the dialog's ticks see it.
class ImageStallWatch {
public:
    // The image starts now: nothing of it has been accepted yet.
    void Start(uint64_t progress, MonotonicTime now) {
        progress_ = progress;
        since_ = now;
    }

    // `progress` tells how far the image has gone (it changes with every
    // accepted answer); true once it has stood still for UPGRADE_STALL_LIMIT.
    bool Stalled(uint64_t progress, MonotonicTime now) {
        if (progress != progress_) Start(progress, now);
        return now - since_ >= UPGRADE_STALL_LIMIT;
    }

private:
    uint64_t progress_ = 0;
    MonotonicTime since_{};
};
