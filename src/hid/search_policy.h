#pragma once

#include <chrono>
#include <cstdint>

#include "platform/waits.h"

// When to look for loggers next: the rule of the reader, which looks for a
// logger to open, and of the command line's `watch`, which looks for loggers
// to write.
//
// The first look comes at once, and so does one after a change the bus has
// announced: a logger plugged before the start, or just announced, is found
// without the short period's pause, which would otherwise be most of a short
// run's time. A bus that cannot tell of changes is looked at on the short
// period. One that can is looked at on the short period too for a while after
// each change (a node is announced before all it belongs to can be listed:
// without udev's daemon the kernel's event comes as the node is made) and
// while a logger that was found waits to be tried again; otherwise only every
// RESCAN_PERIOD, in case a change was missed.
class SearchPolicy {
public:
    // After a change, looks come on the short period this long.
    static constexpr std::chrono::seconds FOLLOW_UP_SPAN{1};
    // Told of changes, a search still looks this often.
    static constexpr std::chrono::seconds RESCAN_PERIOD{1};

    // What a look came to, for how soon the next one comes.
    enum class Next {
        WhenDue,  // nothing waits: the next look comes by the rule above
        Soon,     // a logger waits to be tried again, or one was lost: on the short period
        AtOnce,   // something was done: there may be more to do straight away
    };

    // `changesSeen`: the bus's count of changes that no look is to take for
    // new.
    explicit SearchPolicy(std::chrono::milliseconds shortPeriod, uint64_t changesSeen = 0)
        : shortPeriod_(shortPeriod), seen_(changesSeen) {}

    // How long to wait before the next look, zero for none, on a bus that
    // tells of changes (`told`) or not and has counted `changes` so far. On a
    // bus that tells, the wait ends early at the next change (ChangesSeen()).
    std::chrono::milliseconds Pause(bool told, uint64_t changes, MonotonicTime now) const;
    // A look begins, with the bus's count of changes read before it
    // enumerates, so that a change during the enumeration is not missed.
    void Looking(uint64_t changes, MonotonicTime now);
    // What the look, or what came after it, leads to.
    void LookNext(Next next) { next_ = next; }

    // The count of changes the last look knew of.
    uint64_t ChangesSeen() const { return seen_; }

private:
    const std::chrono::milliseconds shortPeriod_;
    uint64_t seen_;
    bool looked_ = false;
    Next next_ = Next::WhenDue;
    MonotonicTime followUntil_{};  // looks come on the short period until then
};
