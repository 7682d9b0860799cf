#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

#include "platform/waits.h"
#include "support/recorded_messages.h"

namespace {

// No wait below looks again by itself: only a wake-up ends it. One that
// goes missing leaves the test waiting until it is stopped from outside.
constexpr std::chrono::hours NO_RECHECK{1};

// Two threads hand a turn to each other a thousand times; each wakes only
// when the other notifies, so that a wake-up lost between a wait's look at
// its condition and its sleep would leave both waiting for good.
TEST(Waits, EveryChangeWakesTheWaitWhoseConditionItMeets) {
    constexpr int TURNS = 1000;
    std::atomic<int> turn{0};
    std::thread other([&] {
        for (int i = 0; i < TURNS; ++i) {
            EXPECT_TRUE(WaitUntil([&] { return turn.load() == 2 * i + 1; }, MonotonicTime::max(), {}, NO_RECHECK));
            turn = 2 * i + 2;
            NotifyWaiters();
        }
    });
    for (int i = 0; i < TURNS; ++i) {
        turn = 2 * i + 1;
        NotifyWaiters();
        EXPECT_TRUE(WaitUntil([&] { return turn.load() == 2 * i + 2; }, MonotonicTime::max(), {}, NO_RECHECK));
    }
    other.join();
}

TEST(Waits, AStopEndsAWaitThatNothingElseEnds) {
    std::stop_source stop;
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        waiting = true;
        NotifyWaiters();
        EXPECT_FALSE(WaitUntil([] { return false; }, MonotonicTime::max(), stop.get_token(), NO_RECHECK));
    });
    WaitUntil([&] { return waiting.load(); }, MonotonicTime::max());
    stop.request_stop();
    waiter.join();
}

// The dialog's thread, waiting for the reader, shows the box the reader
// raised meanwhile (and waits on until it is closed): the change that tells
// of the box meets none of its conditions, yet must wake it.
TEST(Waits, TheThreadThatShowsBoxesWakesAtAChangeThatMeetsNoneOfItsConditions) {
    struct Boxes : RecordedMessages {
        void ServicePending() override {
            if (raised) shown = true;
        }
        std::atomic<bool> raised{false}, shown{false};
    } boxes;
    // Told again until it is shown: the first may come before the wait.
    std::thread reader([&] {
        boxes.raised = true;
        while (!boxes.shown.load()) {
            NotifyWaiters();
            std::this_thread::yield();
        }
    });
    EXPECT_TRUE(WaitUntil([&] { return boxes.shown.load(); }, MonotonicTime::max(), {}, NO_RECHECK));
    reader.join();
}

}  // namespace
