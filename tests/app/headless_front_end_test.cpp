#include <gtest/gtest.h>

#include "support/auto_advancing_clock.h"
#include "support/dialog_rig.h"

namespace {

using namespace std::chrono_literals;

// The tick loop waits on the program's clock between its passes, up to its
// limit and then no more: on a clock that moves only while the loop waits,
// a pass that stands exactly at the limit must end the loop, not start a
// wait that is over at once, again and again.
TEST(HeadlessFrontEnd, TheTickLoopEndsAtItsLimitWhenTheClockMovesOnlyWhileItWaits) {
    AutoAdvancingClock clock;
    TakingPart loop;
    DialogRig rig;
    const MonotonicTime start = Now();
    for (const std::optional<std::chrono::milliseconds> pace : {std::optional(1ms), std::optional<std::chrono::milliseconds>()}) {
        // Asked once a pass: a loop that spins asks without end, and is
        // told "done" to end the test.
        int passes = 0;
        EXPECT_FALSE(rig.frontEnd.RunUntil(*rig.dlg, [&] { return ++passes > 100000; }, 100ms, pace));
    }
    EXPECT_GE(Now() - start, 200ms);
}

}  // namespace
