// One action of the user's is one stop request, however many signals it
// makes and whichever way they reach a worker of --all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/stop_requests.h"
#include "hid/link_state.h"
#include "support/manual_clock.h"

namespace {

using namespace std::chrono_literals;

TEST(StopRequests, ACountIsOfActionsNotOfSignals) {
    struct Step {
        std::chrono::milliseconds after;  // since the step before
        int forwarded;                    // the parent's count; 0: the process's own signal
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int count;
    };
    const Case cases[] = {
        {"a group's Ctrl-C: its own, then the parent's", {{0ms, 0}, {3ms, 1}}, 1},
        {"the parent's first, then its own", {{0ms, 1}, {2ms, 0}}, 1},
        {"timeout: the command, then its group", {{0ms, 0}, {0ms, 0}}, 1},
        {"a session's end: SIGTERM, then SIGHUP", {{0ms, 0}, {400ms, 0}, {300ms, 0}}, 1},
        {"a second Ctrl-C", {{0ms, 0}, {5ms, 1}, {1500ms, 0}, {5ms, 2}}, 2},
        {"the parent alone, twice", {{0ms, 1}, {1500ms, 2}}, 2},
        {"a forwarded count that comes late", {{0ms, 0}, {1500ms, 0}, {1ms, 1}}, 2},
        {"three actions", {{0ms, 0}, {1100ms, 0}, {1100ms, 0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        ResetLinkState();
        StopRequests stop;
        for (const Step& step : c.steps) {
            clock.Advance(step.after);
            if (step.forwarded > 0) {
                stop.Forwarded(step.forwarded, "SIGTERM");
            } else {
                stop.Request("SIGINT");
            }
        }
        EXPECT_EQ(stop.Count(), c.count);
        EXPECT_EQ(stop.Why(), c.steps.front().forwarded > 0 ? "SIGTERM" : "SIGINT");
        // A second request, and only a second, ends the exchanges under way.
        EXPECT_EQ(LinkStopToken().stop_requested(), c.count >= 2);
    }
    ResetLinkState();
}

// A link stop asked for while a configuration is being sent comes only
// once it has gone whole, also when it was asked just before.
TEST(StopRequests, ALinkStopWaitsForTheHoldToEnd) {
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "asked just before the hold" : "asked during the hold");
        ResetLinkState();
        if (before) RequestLinkStop();
        {
            const LinkStopHold hold;
            if (!before) RequestLinkStop();
            EXPECT_FALSE(LinkStopToken().stop_requested());
        }
        EXPECT_TRUE(LinkStopToken().stop_requested());
    }
    ResetLinkState();
}

}  // namespace
