#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/waits.h"
#include "support/auto_advancing_clock.h"

namespace {

using namespace std::chrono_literals;

class AutoAdvancingClockTest : public ::testing::Test {
protected:
    AutoAdvancingClock clock;
    TakingPart me;
    const MonotonicTime start = Now();
    std::atomic<bool> flag{false};
};

TEST_F(AutoAdvancingClockTest, AWaitThatNothingEndsLastsItsTimeOutExactly) {
    EXPECT_FALSE(WaitFor([] { return false; }, 3s));
    EXPECT_EQ(Now() - start, 3s);
}

// The answer comes after a second: the clock stops there, not at the
// waiting thread's three-second time-out.
TEST_F(AutoAdvancingClockTest, MovesToTheFirstDeadlineAmongTheThreadsTakingPart) {
    std::thread answering = StartWaitingThread([this] {
        WaitFor([] { return false; }, 1s);
        flag = true;
        NotifyWaiters();
    });
    EXPECT_TRUE(WaitFor([this] { return flag.load(); }, 3s));
    EXPECT_EQ(Now() - start, 1s);
    answering.join();
}

// The started thread works (by the wall) before it waits; the clock waits
// for it, from the moment it is started.
TEST_F(AutoAdvancingClockTest, StandsStillWhileAThreadTakingPartWorks) {
    std::atomic<bool> go{false};
    std::thread working = StartWaitingThread([&] {
        while (!go.load()) std::this_thread::yield();
        flag = true;
        NotifyWaiters();
    });
    std::thread wall([&] {
        std::this_thread::sleep_for(50ms);
        go = true;
    });
    EXPECT_TRUE(WaitFor([this] { return flag.load(); }, 1s));
    EXPECT_EQ(Now(), start);
    working.join();
    wall.join();
}

// A change made without NotifyWaiters() is found by the clock before it
// moves, so the waiting thread does not time out for want of a wake-up.
TEST_F(AutoAdvancingClockTest, AChangeNobodyNotifiedEndsTheWaitInsteadOfItsTimeOut) {
    std::atomic<bool> seen{false};
    std::thread changing = StartWaitingThread([&] {
        WaitFor([] { return false; }, 1s);
        flag = true;
        WaitFor([&] { return seen.load(); }, 5s);
    });
    EXPECT_TRUE(WaitFor([this] { return flag.load(); }, 10s, {}, 1h));
    EXPECT_EQ(Now() - start, 1s);
    seen = true;
    NotifyWaiters();
    changing.join();
}

}  // namespace
