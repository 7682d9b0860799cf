// The window counts the actions that ask it to end, not their signals: a
// session's end (SIGTERM, then SIGHUP) is one request, which lets the logger's
// settings follow its image; a second action a second later is a second.
#include <gtest/gtest.h>

#include <chrono>

#include "support/manual_clock.h"
#include "ui/window_stop_signals.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowStopRequests, ACountIsOfActionsNotOfSignals) {
    ManualClock clock;
    WindowStopRequests stops;
    stops.Request();       // SIGTERM
    clock.Advance(300ms);
    stops.Request();       // SIGHUP of the same session's end
    EXPECT_EQ(stops.Count(), 1);
    clock.Advance(1500ms);
    stops.Request();       // a second action
    EXPECT_EQ(stops.Count(), 2);
}

}  // namespace
