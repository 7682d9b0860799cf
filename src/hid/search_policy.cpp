/*
 * Pause picks the wait before the next look from the last look's outcome and count of changes, and
 * Looking records each look's count.
 */
#include "hid/search_policy.h"

std::chrono::milliseconds SearchPolicy::Pause(bool told, uint64_t changes, MonotonicTime now) const {
    if (!looked_ || next_ == Next::AtOnce || (told && changes != seen_)) return std::chrono::milliseconds(0);
    if (!told || next_ == Next::Soon || now < followUntil_) return shortPeriod_;
    return RESCAN_PERIOD;
}

void SearchPolicy::Looking(uint64_t changes, MonotonicTime now) {
    looked_ = true;
    // An unchanged count keeps the earlier follow-up deadline.
    if (changes == seen_) return;
    seen_ = changes;
    followUntil_ = now + FOLLOW_UP_SPAN;
}
