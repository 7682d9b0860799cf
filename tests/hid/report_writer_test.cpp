#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "hid/report_writer.h"
#include "platform/waits.h"
#include "support/manual_clock.h"

namespace {

// A logger whose writes end only when the test lets them, as hidraw's write
// ends only when the logger has acknowledged the transfer.
class HeldLogger {
public:
    int Write(const uint8_t* report) {
        const int index = started_++;
        const int inFlight = ++inFlight_;
        maxInFlight_ = std::max(maxInFlight_.load(), inFlight);
        WaitUntil([&] { return allowed_.load() > index; }, MonotonicTime::max());
        {
            std::lock_guard lock(mutex_);
            received_.push_back(report[1]);
        }
        --inFlight_;
        return failing_.load() > index ? -1 : static_cast<int>(REPORT_SIZE);
    }
    // Lets the first `count` writes end; the first `failures` of them fail.
    void Allow(int count, int failures = 0) {
        failing_ = failures;
        allowed_ = count;
        NotifyWaiters();
    }
    std::vector<uint8_t> Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    int Started() const { return started_; }
    int MaxInFlight() const { return maxInFlight_; }

private:
    std::atomic<int> started_{0}, inFlight_{0}, maxInFlight_{0}, allowed_{0}, failing_{0};
    std::mutex mutex_;
    std::vector<uint8_t> received_;  // the code byte of each report, as it arrived
};

std::array<uint8_t, REPORT_SIZE> Report(uint8_t code) {
    std::array<uint8_t, REPORT_SIZE> report{};
    report[0] = 0x01;
    report[1] = code;
    return report;
}

class ReportWriterTest : public ::testing::Test {
protected:
    ~ReportWriterTest() override {
        logger.Allow(1000);
        WaitUntil([] { return ReportWriter::Running() == 0; }, MonotonicTime::max());
    }
    HeldLogger logger;
};

// The link asks again for a write that did not complete in time: on hidraw
// that write is still on its way, and a second copy would reach the logger
// twice.
TEST_F(ReportWriterTest, AWriteAskedForAgainWhilePendingReachesTheLoggerOnce) {
    ReportWriter writer([this](const uint8_t* r) { return logger.Write(r); });
    const auto report = Report(0x91);
    EXPECT_EQ(writer.Write(report.data()).outcome, WriteOutcome::NotCompleted);
    auto again = std::async(std::launch::async, [&] { return writer.Write(report.data()); });
    logger.Allow(1);
    const WriteResult result = again.get();
    EXPECT_EQ(result.outcome, WriteOutcome::Completed);
    EXPECT_EQ(result.count, REPORT_SIZE);
    EXPECT_EQ(logger.Received(), std::vector<uint8_t>{0x91});
}

// A pending write that fails is written again, as any failed write; another
// report waits for the pending one, so the logger gets them in order and
// never two at once.
TEST_F(ReportWriterTest, AfterAPendingWriteComesItsRetryOrTheNextReportInOrder) {
    struct Case {
        const char* what;
        uint8_t next;
        int failures;
        WriteOutcome outcome;
        std::vector<uint8_t> received;
    };
    const Case cases[] = {
        {"the same report, the pending one failed", 0x91, 1, WriteOutcome::FailedAtOnce, {0x91}},
        {"another report", 0x92, 0, WriteOutcome::Completed, {0x91, 0x92}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldLogger held;
        {
            ReportWriter writer([&](const uint8_t* r) { return held.Write(r); });
            const auto first = Report(0x91), next = Report(c.next);
            ASSERT_EQ(writer.Write(first.data()).outcome, WriteOutcome::NotCompleted);
            auto second = std::async(std::launch::async, [&] { return writer.Write(next.data()); });
            held.Allow(2, c.failures);
            EXPECT_EQ(second.get().outcome, c.outcome);
            EXPECT_EQ(held.Received(), c.received);
            EXPECT_EQ(held.MaxInFlight(), 1);
            if (c.failures > 0) {
                // The link writes a failed report again: it goes out anew.
                EXPECT_EQ(writer.Write(first.data()).outcome, WriteOutcome::Completed);
                EXPECT_EQ(held.Received(), (std::vector<uint8_t>{0x91, 0x91}));
            }
        }
        WaitUntil([] { return ReportWriter::Running() == 0; }, MonotonicTime::max());
    }
}

// The upgrade's first block comes from the dialog's thread, the rest from the
// reader's: one writer keeps them apart and in order.
TEST_F(ReportWriterTest, WritesWithoutWaitFromAnotherThreadQueueBehindTheWriteUnderWay) {
    ReportWriter writer([this](const uint8_t* r) { return logger.Write(r); });
    const auto first = Report(0x10), second = Report(0x11), third = Report(0x12);
    ASSERT_EQ(writer.Write(first.data()).outcome, WriteOutcome::NotCompleted);
    std::async(std::launch::async, [&] {
        EXPECT_EQ(writer.WriteNoWait(second.data()), 0);
        EXPECT_EQ(writer.WriteNoWait(third.data()), 0);
    }).get();
    logger.Allow(3);
    WaitUntil([&] { return logger.Received().size() == 3; }, MonotonicTime::max());
    EXPECT_EQ(logger.Received(), (std::vector<uint8_t>{0x10, 0x11, 0x12}));
    EXPECT_EQ(logger.MaxInFlight(), 1);
}

// Closing a handle never waits for a write the logger holds back (that is
// up to 5 s of a frozen window, or of a process that will not end); the
// device is released once that write has ended, and what was still queued is
// not written.
TEST_F(ReportWriterTest, ClosingDuringAHeldWriteReleasesTheDeviceAfterItAndDropsTheQueue) {
    std::atomic<bool> released{false};
    const auto first = Report(0x20), queued = Report(0x21);
    {
        ReportWriter writer([this](const uint8_t* r) { return logger.Write(r); },
                            [&] { released = true; });
        ASSERT_EQ(writer.Write(first.data()).outcome, WriteOutcome::NotCompleted);
        writer.WriteNoWait(queued.data());
    }
    EXPECT_FALSE(released);
    logger.Allow(2);
    WaitUntil([&] { return released.load(); }, MonotonicTime::max());
    EXPECT_EQ(logger.Received(), std::vector<uint8_t>{0x20});
}

// Writes that end in errors, those handed over without waiting included,
// tell that the logger refuses them once they have gone on for 3 s; a write
// still pending is no failure, however long the logger holds it.
TEST_F(ReportWriterTest, WritesThatKeepFailingFor3SecondsAreToldOnlyOnceEnded) {
    using namespace std::chrono_literals;
    ManualClock clock;
    ReportWriter writer([this](const uint8_t* r) { return logger.Write(r); });
    const auto report = Report(0x40);
    const auto ended = [&] { return WaitByTheWall([&] { return !writer.Pending(); }); };
    writer.WriteNoWait(report.data());
    EXPECT_TRUE(writer.Pending());
    logger.Allow(1, 1);
    ASSERT_TRUE(ended());
    clock.Advance(2s);
    writer.WriteNoWait(report.data());
    logger.Allow(2, 2);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(writer.Failing());  // failing for 2 s
    writer.WriteNoWait(report.data());
    clock.Advance(2s);
    EXPECT_TRUE(writer.Pending());
    EXPECT_FALSE(writer.Failing());  // 4 s, but the last write is still on its way
    logger.Allow(3, 3);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(writer.Failing());
}

TEST_F(ReportWriterTest, AnIdleWriterHasReleasedItsDeviceWhenItIsDestroyed) {
    bool released = false;
    {
        ReportWriter writer([this](const uint8_t* r) { return logger.Write(r); }, [&] { released = true; });
        logger.Allow(1);
        const auto report = Report(0x30);
        EXPECT_EQ(writer.Write(report.data()).outcome, WriteOutcome::Completed);
    }
    EXPECT_TRUE(released);
}

}  // namespace
