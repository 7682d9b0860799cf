#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "hid/command_exchange.h"
#include "hid/link_state.h"
#include "support/auto_advancing_clock.h"
#include "support/link_rig.h"

namespace {

// The logger keeps every record it receives; a second read of its block
// shows what was written, also for records cut into several reports.
TEST(SimulatedLogger, RecordsLandInItsBlock) {
    LinkRig rig;
    const int id = rig.Connect();
    ASSERT_TRUE(rig.connected);
    const auto send = [&](uint8_t code, const std::vector<uint8_t>& payload) {
        return SendChunked(code, payload.data(), static_cast<uint32_t>(payload.size()),
                           [](SendResult result) { return result == SendResult::Ok; });
    };
    std::vector<uint8_t> userInfo(100, 0);
    const std::string text = "A user information text that is longer than one report can carry, 70+";
    std::copy(text.begin(), text.end(), userInfo.begin());
    ASSERT_EQ(send(25, userInfo), SendResult::Ok);                 // user information, two reports
    ASSERT_EQ(send(8, {0x2C, 0x01, 0x00, 0x00}), SendResult::Ok);  // logging interval 300 s
    ASSERT_EQ(send(67, {0xFD, 0xE2}), SendResult::Ok);             // UTC-03:30

    ASSERT_TRUE(ReadParameterBlock());
    const std::vector<uint8_t> block(g_deviceInfo.begin(), g_deviceInfo.begin() + PARAMETER_BLOCK_SIZE);
    EXPECT_EQ(block, rig.bus.Block(id));
    EXPECT_EQ(std::string(block.begin() + 198, block.begin() + 198 + text.size()), text);
    EXPECT_EQ(block[62], 0x2C);
    EXPECT_EQ(block[63], 0x01);
    EXPECT_EQ(block[23], 0xFD);
    EXPECT_EQ(block[24], 0xE2);
}

}  // namespace

namespace {

// The reader's stop asks the bus to end the read under way; a stop that comes
// just before the next read ends that one instead of being waited out.
TEST(SimulatedLogger, AnInterruptMadeBetweenTwoReadsEndsTheNextOne) {
    using namespace std::chrono_literals;
    AutoAdvancingClock clock;
    const TakingPart reading;
    SimBus bus;
    const int id = bus.Plug();
    const HidHandle handle = bus.OpenForReading(bus.Path(id));
    const MonotonicTime start = Now();
    bus.InterruptReads();
    Report into{};
    uint32_t count = 0;
    EXPECT_EQ(bus.WaitRead(handle, into.data(), count, 1000), ReadOutcome::TimedOut);
    EXPECT_EQ(Now(), start);
    EXPECT_EQ(bus.WaitRead(handle, into.data(), count, 50), ReadOutcome::TimedOut);
    EXPECT_EQ(Now() - start, 50ms);  // taken once
}

}  // namespace
