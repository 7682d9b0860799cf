/*
 * Drives SendReport and SendChunked against a simulated logger that the rig connects before each
 * test. The rig's bus logs every report written, and the logger's fault switches decide how each
 * write and answer goes. The checks cover the SendResult, the logged reports' bytes, the held
 * answer in g_replyState and g_inReport, and the messages shown. Some tests use the real clock and
 * threads to time out, unplug or stop the link mid-exchange.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "hid/command_exchange.h"
#include "support/link_rig.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t END_RECORD = 0xFF;
constexpr uint8_t USER_INFO_RECORD = 25;

// Bytes 1, 2, 3, … so a payload byte out of place shows up; values wrap after 255.
std::vector<uint8_t> Counting(size_t length) {
    std::vector<uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), 1);
    return bytes;
}

// The 24-bit little-endian offset in bytes 3–5; for example 3A 00 00 gives 58.
uint32_t OffsetOf(const Report& r) { return r[3] | (r[4] << 8) | (r[5] << 16); }

class CommandExchange : public ::testing::Test {
protected:
    void SetUp() override {
        id = rig.Connect();
        ASSERT_TRUE(rig.connected);
    }
    LinkRig rig;
    int id = 0;
};

TEST_F(CommandExchange, EndRecordIsOneReportWithEmptyPayload) {
    // An empty payload gives one report: 0x01, the code, and PL 6, which counts only the six
    // header bytes.
    ASSERT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
    // A non-negative state means an answer is held for its reader until ReleaseReply.
    EXPECT_GE(g_replyState.load(), 0);  // the answer waits for its reader
    EXPECT_EQ(g_inReport[1], REPLY_STATUS);
    ReleaseReply();

    Report expected{};
    expected[0] = 0x01;
    expected[1] = 0xFF;
    expected[2] = 0x06;
    EXPECT_EQ(rig.bus.Received(id), std::vector<Report>{expected});
}

struct CutCase {
    size_t total;
    std::vector<std::pair<int, uint32_t>> reports;  // PL, offset
};

// PL is 6 plus the payload bytes, up to 64, so a report carries at most 58 payload bytes. For 100
// bytes that is 58 at offset 0 with PL 64, then the other 42 at offset 58 with PL 48. For 250,
// four full reports reach 232, and 18 bytes remain with PL 24.
TEST_F(CommandExchange, LongCommandsAreCutIntoAnsweredReports) {
    const std::vector<CutCase> cases = {
        {0, {{6, 0}}},
        {57, {{63, 0}}},
        {58, {{64, 0}}},
        {59, {{64, 0}, {7, 58}}},
        {100, {{64, 0}, {48, 58}}},
        {250, {{64, 0}, {64, 58}, {64, 116}, {64, 174}, {24, 232}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE("payload of " + std::to_string(c.total));
        // The bus keeps the reports of earlier cases, so each case counts from here.
        const size_t before = rig.bus.Received(id).size();
        const std::vector<uint8_t> payload = Counting(c.total);
        int reports = 0;
        EXPECT_EQ(SendChunked(USER_INFO_RECORD, payload.data(), static_cast<uint32_t>(c.total),
                              [&](SendResult result) {
                                  ++reports;
                                  // Each report has its own answer before the next goes.
                                  EXPECT_EQ(rig.bus.Received(id).size(), before + reports);
                                  return result == SendResult::Ok;
                              }),
                  SendResult::Ok);
        const std::vector<Report> received = rig.bus.Received(id);
        ASSERT_EQ(received.size() - before, c.reports.size());
        for (size_t i = 0; i < c.reports.size(); ++i) {
            const Report& r = received[before + i];
            EXPECT_EQ(r[2], c.reports[i].first);
            EXPECT_EQ(OffsetOf(r), c.reports[i].second);
            // Payload bytes in place, zeros after them.
            const size_t length = r[2] - 6;
            EXPECT_TRUE(std::equal(r.begin() + 6, r.begin() + 6 + length,
                                   payload.begin() + c.reports[i].second));
            EXPECT_TRUE(std::all_of(r.begin() + 6 + length, r.end(), [](uint8_t b) { return b == 0; }));
        }
        // The logger stores the assembled payload; a missing record compares as empty, as the
        // 0-byte case expects.
        EXPECT_EQ(rig.bus.Record(id, USER_INFO_RECORD).value_or(std::vector<uint8_t>{}), payload);
    }
}

TEST_F(CommandExchange, ClosingCodesAwaitNoAnswer) {
    // A closing code is written and logged without waiting for an answer, and it shows no message.
    for (uint8_t code : {CMD_CONFIG_CLOSE, CMD_FIRMWARE_CLOSE}) {
        EXPECT_EQ(SendReport(code, 6, 0, nullptr), SendResult::Ok);
        EXPECT_EQ(rig.bus.Received(id).back()[1], code);
    }
    EXPECT_TRUE(rig.messages.Texts().empty());
}

TEST_F(CommandExchange, WriteOutcomesGiveTheirResults) {
    // Two stalled writes are retried until one completes, and the bus still logs a single report.
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.stalledWrites = 2; });
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);  // written again until it completes
    EXPECT_EQ(rig.bus.Received(id).size(), 1u);

    rig.bus.Modify(id, [](SimLogger& l) { l.faults.shortWrites = 1; });
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::ShortWrite);

    // Checking that no message has been shown yet ties the one expected message to the failed
    // wait.
    EXPECT_TRUE(rig.messages.Texts().empty());
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.failedWriteWaits = 1; });
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::WaitFailed);
    EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{u"HID发送未知错误!"});
}

TEST_F(CommandExchange, NoAnswerWithinTheTimeLimit) {
    // One answer is withheld; the wall clock shows that the sender waited at least 3 s before
    // NoReply.
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.silentAnswers = 1; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::NoReply);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3000ms);
    // The link carries on with the next command.
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
}

TEST_F(CommandExchange, DeviceLostDuringTheExchange) {
    // Gone as the report arrives: the reader notices, the sender gives up.
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.goAwayAtReport = 1; });
    // After the loss, ordinary codes give NoDevice while closing codes still succeed.
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::NoDevice);
    EXPECT_TRUE(rig.TakeLinkEvent(LINK_LOST));
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::NoDevice);
    EXPECT_EQ(SendReport(CMD_CONFIG_CLOSE, 6, 0, nullptr), SendResult::Ok);
    EXPECT_EQ(SendReport(CMD_FIRMWARE_CLOSE, 6, 0, nullptr), SendResult::Ok);
    EXPECT_TRUE(rig.messages.Texts().empty());
}

TEST_F(CommandExchange, DeviceLostWhileAwaitingTheAnswer) {
    // The logger never answers, so only the unplug 100 ms in can end the wait early.
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.silentAnswers = -1; });
    std::thread unplug([&] {
        std::this_thread::sleep_for(100ms);
        rig.bus.Unplug(id);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::NoDevice);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);  // not the answer time-out
    unplug.join();
}

// Strays: the one the reader holds, and those queued behind it, which come
// before the command is written.
TEST_F(CommandExchange, StrayRepliesAreDiscardedNotTakenForTheAnswer) {
    for (const int strays : {1, 3}) {
        SCOPED_TRACE(strays);
        // Strays are injected only once the reader is armed, then held before the command goes
        // out. The answer must be the logger's status 0, not the 0x42 stray.
        ASSERT_TRUE(WaitFor([] { return g_replyState.load() == REPLY_ARMED; }, 5s));
        for (int i = 0; i < strays; ++i) rig.bus.InjectReport(id, MakeReport(0x42, {0xEE}));
        ASSERT_TRUE(WaitFor([] { return g_replyState.load() >= 0; }, 5s));
        ASSERT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
        EXPECT_EQ(g_inReport[1], REPLY_STATUS);
        EXPECT_EQ(g_inReport[6], 0);
        ReleaseReply();
    }
}

TEST_F(CommandExchange, StatusAnswerIsHandedToTheCaller) {
    rig.bus.Modify(id, [](SimLogger& l) {
        l.faults.statusAnswers = 1;
        l.faults.statusCode = 4;
    });
    // Two payload bytes give PL 8; the status answer carries code 4 in byte 6.
    ASSERT_EQ(SendReport(9, 8, 0, reinterpret_cast<const uint8_t*>("\x2C\x01")), SendResult::Ok);
    EXPECT_EQ(g_inReport[1], REPLY_STATUS);
    EXPECT_EQ(g_inReport[6], 4);
}

TEST_F(CommandExchange, IllegalPLIsReportedAndNoPayloadCopied) {
    const std::vector<uint8_t> payload = Counting(64);
    // PL 65 is over the 64 limit: a message is shown, and the report still goes out with PL 65 but
    // with all payload bytes zero.
    EXPECT_EQ(SendReport(25, 65, 0, payload.data()), SendResult::Ok);
    EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{u"HID命令非法:PL错误!"});
    const Report sent = rig.bus.Received(id).back();
    EXPECT_EQ(sent[2], 65);
    EXPECT_TRUE(std::all_of(sent.begin() + 6, sent.end(), [](uint8_t b) { return b == 0; }));
}

// A write that never completes is written again for as long as the logger
// stays: only a stop request ends that wait, and the exchange then ends as
// if the logger had gone.
TEST_F(CommandExchange, AStopRequestEndsAWaitWithoutLimit) {
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.stalledWrites = -1; });
    std::thread stopper([] {
        std::this_thread::sleep_for(50ms);
        RequestLinkStop();
    });
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::NoDevice);
    stopper.join();
    // The stop ends the exchange as NoDevice, yet the device stays open.
    EXPECT_TRUE(DeviceOpen());
}

TEST(CommandExchangeWithoutDevice, OnlyClosingCodesSucceed) {
    // Nothing is connected: closing codes succeed, every other code gives NoDevice, and no
    // parameter block can be read.
    LinkRig rig;  // nothing plugged, reader not started
    EXPECT_EQ(SendReport(CMD_CONFIG_CLOSE, 6, 0, nullptr), SendResult::Ok);
    EXPECT_EQ(SendReport(CMD_FIRMWARE_CLOSE, 6, 0, nullptr), SendResult::Ok);
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::NoDevice);
    EXPECT_EQ(SendReport(CMD_READ_PARAMETERS, 6, 0, nullptr), SendResult::NoDevice);
    EXPECT_FALSE(ReadParameterBlock());
}

}  // namespace
