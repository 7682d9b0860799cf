/*
 * Exercises the dialog's timer tick, which takes link events from the reader, reads each new
 * logger's parameter block and sends queued configuration records to it. Every test runs through
 * DialogRig, whose simulated bus records the reports each logger receives, so ReceivedCodes can be
 * compared with BLOCK_READ and with the report sequences from configuration_codes.h. Faults are
 * injected through SimFaults before Configure is clicked, and globals such as g_upgradeState or
 * g_pendingEvents are set between ticks to reach upgrade and loss states. The checks cover the
 * button caption and enabled state, the message boxes shown, and that the command queue and
 * g_configPending end empty.
 */
#include <gtest/gtest.h>

#include "dialog/loop/loop_state.h"
#include "dialog/pending_events.h"
#include "hid/record_queue.h"
#include "support/configuration_codes.h"
#include "support/dialog_rig.h"
#include "upgrade/upgrade_state.h"

namespace {

using Codes = std::vector<uint8_t>;
// A logger's block is read with nine read-parameter reports, so every test that loads a logger
// starts its expected codes with this.
const Codes BLOCK_READ(9, CMD_READ_PARAMETERS);

// Takes a by value, so the result is built on a copy. It is used to append the written reports to
// BLOCK_READ.
Codes Concat(Codes a, const Codes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TimerLoop, FirstTickShowsInputDeviceAndTalksToNoDevice) {
    DialogRig rig;
    const int id = rig.bus.Plug();
    // The reader must report the opening before a tick can take it.
    ASSERT_TRUE(rig.AwaitLinkEvent(LINK_OPENED));
    // The first tick only sets up the form. It leaves the button disabled, repaints it and arms
    // the timer with period 50, sending nothing to the logger.
    rig.Tick();
    EXPECT_EQ(rig.Button(), u"Input Device");
    EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    EXPECT_GE(rig.form().InvalidationCount(IDC_CONFIGURE), 1);
    EXPECT_EQ(rig.form().Get(IDC_START_TIME).dateTimeFormat, u"dd/MM/yyyy HH:mm ");
    EXPECT_TRUE(rig.bus.Received(id).empty());
    EXPECT_TRUE(rig.timer.Armed());
    EXPECT_EQ(rig.timer.Period(), 50u);

    rig.Tick();  // the opening is taken from the second tick on
    EXPECT_EQ(rig.Button(), u"Configure");
    EXPECT_TRUE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    EXPECT_EQ(rig.ReceivedCodes(id), BLOCK_READ);
    // Values read from the simulated logger's default block in the second tick.
    EXPECT_EQ(g_fwVersion, 0x5016);
    EXPECT_EQ(g_fwVersionHi, 0x50);
    EXPECT_EQ(g_deviceType, 0x92);
}

TEST(TimerLoop, ConfigureWritesTheQueueAndTheClosingCommand) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    ASSERT_EQ(rig.Button(), u"Configure");
    rig.Click(IDC_CONFIGURE);
    // One tick writes every queued record and the closing command, then holds the disabled
    // in-progress caption.
    rig.Tick();
    EXPECT_EQ(rig.Button(), u"配置中...");
    EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    EXPECT_EQ(rig.ReceivedCodes(id), Concat(BLOCK_READ, WrittenConfigurationReports()));
    // The queue and the pending flag are empty once the writes succeed, and no message box was
    // shown.
    EXPECT_EQ(g_cmdQueueLength, 0);
    EXPECT_FALSE(g_configPending);
    EXPECT_TRUE(rig.messages.Texts().empty());

    // The button stays until the logger goes, then waits for the next one.
    rig.Tick();
    EXPECT_EQ(rig.Button(), u"配置中...");
    rig.bus.Unplug(id);
    // TickUntil keeps ticking until the reader's loss has been taken and the button is back to
    // waiting.
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
    EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    rig.bus.Replug(id);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
    EXPECT_TRUE(rig.messages.Texts().empty());
}

TEST(TimerLoop, AFailedValidationSendsNothingAndOffersTheButtonAgain) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    ASSERT_EQ(rig.Button(), u"Configure");
    // An empty trademark makes validation fail before anything is queued.
    rig.form().SetWindowText(IDC_TRADEMARK, u"");
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(rig.messages.Texts(),
              std::vector<std::u16string>{u"Trademark Parameter Configuration Error!: 不能为空!"});
    // The failed attempt offers the button again, enabled and under another caption. The logger
    // has received only the block read.
    EXPECT_EQ(rig.Button(), u"写入配置(HID)");
    EXPECT_TRUE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    EXPECT_EQ(rig.ReceivedCodes(id), BLOCK_READ);
    EXPECT_EQ(g_cmdQueueLength, 0);

    // Mended, the same button writes the configuration.
    rig.form().SetWindowText(IDC_TRADEMARK, u"Datalogger");
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(rig.Button(), u"配置中...");
    EXPECT_EQ(rig.ReceivedCodes(id), Concat(BLOCK_READ, WrittenConfigurationReports()));
    // The earlier trademark message is still the only one recorded, so the successful write added
    // none.
    EXPECT_EQ(rig.messages.Texts().size(), 1u);
}

TEST(TimerLoop, AutomaticSetUpConfiguresInTheTickThatTakesTheLogger) {
    DialogRig rig;
    rig.Tick();
    // Automatic set-up is chosen before any logger exists. The tick that takes the opening
    // therefore reads the block and writes the configuration at once.
    rig.Click(IDC_AUTO_SETUP);
    const int id = rig.bus.Plug();
    ASSERT_TRUE(rig.AwaitLinkEvent(LINK_OPENED));
    rig.Tick();
    EXPECT_EQ(rig.ReceivedCodes(id), Concat(BLOCK_READ, WrittenConfigurationReports()));
    EXPECT_EQ(rig.Button(), u"配置中...");
}

TEST(TimerLoop, RefusedLoggersStayOpenButUnused) {
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, uint8_t>> bytes;  // block offset, value
    };
    // Each row overwrites bytes of the default block. Per the row names, offsets 16 and 20 form
    // the version word and offset 22 is the device type. Each value leads to refusal.
    const Case cases[] = {
        {"version word 0x6000", {{16, 0x60}, {20, 0x00}}},
        {"version word 0xA016", {{16, 0xA0}}},
        {"device type 0x93", {{22, 0x93}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        std::vector<uint8_t> block = SimLogger::DefaultBlock();
        for (const auto& [offset, value] : c.bytes) block[offset] = value;
        const int id = rig.PlugAndLoad(SimLogger(block));
        // Several ticks, so any later step of loading would already have happened.
        for (int i = 0; i < 5; ++i) rig.Tick();
        rig.Click(IDC_CONFIGURE);  // disabled: nothing happens
        rig.Tick();
        EXPECT_EQ(rig.Button(), u"Input Device");
        EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
        EXPECT_EQ(rig.ReceivedCodes(id), BLOCK_READ);
        EXPECT_TRUE(rig.messages.Texts().empty());
        // A refused logger keeps its link open even though nothing is written to it.
        EXPECT_TRUE(DeviceOpen());
    }
}

// One send-failure row: the fault to inject, the single message expected (empty for none) and the
// codes expected after BLOCK_READ.
struct FailureCase {
    const char* what;
    std::function<void(SimFaults&)> fault;
    std::u16string message;
    Codes sent;  // after the block reads
};

// A logger whose block ends early (at once, or before the fields the tool
// reads) is refused, not loaded with what the logger before it left behind:
// nothing of logger A may be written into logger B.
TEST(TimerLoop, ALoggerWithoutAWholeBlockIsNotTakenForTheOneBefore) {
    struct Case {
        const char* what;
        size_t blockSize;
        int emptyAnswers;
    };
    // The first row keeps 516 bytes but answers the first read empty. The second cuts the block to
    // 300 bytes.
    const Case cases[] = {{"an empty first answer", 516, 1}, {"a block of 300 bytes", 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        const int first = rig.PlugAndLoad();
        ASSERT_EQ(rig.Button(), u"Configure");
        // The first logger leaves its values in the form, and the second must not reuse them.
        rig.bus.Unplug(first);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));

        std::vector<uint8_t> block = SimLogger::DefaultBlock();
        block.resize(c.blockSize);
        SimLogger second(block);
        second.faults.emptyBlockAnswers = c.emptyAnswers;
        const int id = rig.bus.Plug(second);
        ASSERT_TRUE(rig.AwaitLinkEvent(LINK_OPENED));
        for (int i = 0; i < 5; ++i) rig.Tick();
        rig.Click(IDC_CONFIGURE);  // disabled: nothing happens
        rig.Tick();
        EXPECT_EQ(rig.Button(), u"Input Device");
        EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
        // The firmware label is back to its bare caption, so no version from the first logger
        // remains on show.
        EXPECT_EQ(rig.Text(IDC_FW_VERSION), u"FW Version:");
        // Only read commands reached the second logger: nothing loaded from the first was written.
        for (uint8_t code : rig.ReceivedCodes(id)) EXPECT_EQ(code, CMD_READ_PARAMETERS);
        EXPECT_TRUE(rig.messages.Texts().empty());
    }
}

TEST(TimerLoop, SendFailuresShowTheirMessageOnceAndEmptyTheQueue) {
    // A silent answer stops after the first record, PARAM_TOOL_VERSION. Status code 3 counts as a
    // command error after that record, while status 6 lets the whole configuration through. A
    // refused end is reported after the FullConfigurationReports sequence.
    const std::vector<FailureCase> cases = {
        {"no answer", [](SimFaults& f) { f.silentAnswers = 1; }, u"配置失败(命令发送失败)!", {PARAM_TOOL_VERSION}},
        {"command error", [](SimFaults& f) { f.statusAnswers = 1; f.statusCode = 3; }, u"命令错误!",
         {PARAM_TOOL_VERSION}},
        {"status 6 is no command error", [](SimFaults& f) { f.statusAnswers = 1; f.statusCode = 6; },
         u"", WrittenConfigurationReports()},
        {"end refused", [](SimFaults& f) { f.endStatus = 1; }, u"配置失败(结束命令失败)!",
         FullConfigurationReports()},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        const int id = rig.PlugAndLoad();
        ASSERT_EQ(rig.Button(), u"Configure");
        // The fault is set on the already loaded logger, so the block read itself succeeded.
        rig.bus.Modify(id, [&](SimLogger& l) { c.fault(l.faults); });
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        if (c.message.empty()) {
            EXPECT_TRUE(rig.messages.Texts().empty());
        } else {
            EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{c.message});
        }
        EXPECT_EQ(rig.ReceivedCodes(id), Concat(BLOCK_READ, c.sent));
        EXPECT_EQ(g_cmdQueueLength, 0);
        EXPECT_FALSE(g_configPending);
        // Even after a failure the button keeps its in-progress caption.
        EXPECT_EQ(rig.Button(), u"配置中...");
        // The link is usable afterwards: nothing half-sent is left behind.
        EXPECT_LT(g_replyState.load(), 0);
    }
}

TEST(TimerLoop, LossWithAQueuedConfigurationInterruptsIt) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    ASSERT_EQ(rig.Button(), u"Configure");
    rig.bus.Unplug(id);
    // The loss now waits for the next tick, which has not taken it yet.
    ASSERT_TRUE(rig.AwaitLinkEvent(LINK_LOST));
    // A configuration queued in the tick that takes the loss is never sent.
    ASSERT_TRUE(AppendRecord(PARAM_END, nullptr, 0));
    g_configPending = true;
    rig.Tick();
    EXPECT_EQ(rig.messages.Texts(),
              std::vector<std::u16string>{
                  u"Configuration interrupted. Please ensure the device is properly connected!"});
    EXPECT_EQ(g_cmdQueueLength, 0);
    EXPECT_FALSE(g_configPending);
    EXPECT_EQ(rig.Button(), u"Input Device");
    // Only the block read ever reached the logger.
    EXPECT_EQ(rig.ReceivedCodes(id), BLOCK_READ);
}

TEST(TimerLoop, AQueueWithNoRoomForTheClosingCommandSendsNothing) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    ASSERT_EQ(rig.Button(), u"Configure");
    // Fill the queue until AppendRecord refuses.
    while (AppendRecord(PARAM_END, nullptr, 0)) {
    }
    // Proves no room is left for a closing record of RECORD_OVERHEAD bytes, which the send has to
    // append.
    ASSERT_GT(g_cmdQueueLength + RECORD_OVERHEAD, CMD_QUEUE_SIZE);
    g_configPending = true;
    rig.Tick();
    // The queued records are discarded with none sent, and one send-failure message is shown.
    EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{u"配置失败(命令发送失败)!"});
    EXPECT_EQ(rig.ReceivedCodes(id), BLOCK_READ);
    EXPECT_EQ(g_cmdQueueLength, 0);
    EXPECT_FALSE(g_configPending);
}

// The button pressed just as the logger goes: the tick that takes the loss
// drops the request, so nothing is attempted and no disabled "配置中..."
// stays behind without a logger.
TEST(TimerLoop, ConfigureInTheTickThatTakesTheLossIsDropped) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    ASSERT_EQ(rig.Button(), u"Configure");
    // Report count so far, used below to prove that the replug adds only a block read.
    const size_t received = rig.bus.Received(id).size();
    rig.bus.Unplug(id);
    ASSERT_TRUE(rig.AwaitLinkEvent(LINK_LOST));
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(rig.Button(), u"Input Device");
    EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    EXPECT_TRUE(rig.messages.Texts().empty());
    EXPECT_EQ(g_pendingEvents & EVT_CONFIGURE, 0u);

    // Nor does the next logger get it.
    rig.bus.Replug(id);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
    for (int i = 0; i < 3; ++i) rig.Tick();
    EXPECT_EQ(rig.Button(), u"Configure");
    // The replug adds only BLOCK_READ.size() reports, so the dropped configure is never sent.
    EXPECT_EQ(rig.bus.Received(id).size(), received + BLOCK_READ.size());
}

TEST(TimerLoop, TwoLoggersConfigureTheFirst) {
    // Both attached before the reader's first look, which comes at once: a
    // logger plugged after that look is counted only at the next search.
    SimBus bus;
    const int first = bus.Plug();
    const int second = bus.Plug();
    DialogRig rig(bus);  // after the bus: its reader stops first
    rig.Tick();
    ASSERT_TRUE(rig.AwaitLinkEvent(LINK_OPENED));
    rig.Tick();
    // Both loggers were counted in the reader's first look.
    EXPECT_EQ(g_deviceCount.load(), 2);
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    std::vector<uint8_t> codes;
    // Byte 1 of each report is taken as its command code.
    for (const Report& r : bus.Received(first)) codes.push_back(r[1]);
    EXPECT_EQ(codes, Concat(BLOCK_READ, WrittenConfigurationReports()));
    // Only the first logger is used. The second receives nothing, not even a block read.
    EXPECT_TRUE(bus.Received(second).empty());
}

TEST(TimerLoop, ConfigureIsDroppedWhileAnUpgradeIsUnderWay) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    // A restarting upgrade makes the tick drop a Configure request: the bit is cleared and nothing
    // is sent.
    g_upgradeState = UPGRADE_RESTARTING;
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(g_pendingEvents & EVT_CONFIGURE, 0u);
    EXPECT_EQ(rig.ReceivedCodes(id), BLOCK_READ);
    EXPECT_EQ(rig.Button(), u"Configure");
}

TEST(TimerLoop, WhileSendingAnImageOnlyTheReaderTalks) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    // While an image is being sent, the timer runs at period 100 and a pending configure stays
    // set, untouched.
    g_upgradeState = UPGRADE_SENDING;
    g_imageSize = 0xE400;
    g_pendingEvents = EVT_CONFIGURE;
    rig.Tick();
    EXPECT_EQ(rig.timer.Period(), 100u);
    EXPECT_EQ(g_pendingEvents, EVT_CONFIGURE);  // waits
    EXPECT_EQ(rig.ReceivedCodes(id), BLOCK_READ);

    // The logger goes away mid-image: one message, and the same tick takes the loss.
    rig.bus.Unplug(id);
    ASSERT_TRUE(rig.AwaitLinkEvent(LINK_LOST));
    // Cleared so that only the loss is handled in this tick.
    g_pendingEvents = 0;
    rig.Tick();
    EXPECT_EQ(rig.messages.Texts(),
              std::vector<std::u16string>{
                  u"Upgrade interrupted. Please ensure the device is properly connected!"});
    // The loss ends the upgrade: the state is back to idle, the image size is zero and the timer
    // period is 50 again.
    EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
    EXPECT_EQ(g_imageSize.load(), 0u);
    EXPECT_EQ(rig.Button(), u"Input Device");
    EXPECT_EQ(rig.timer.Period(), 50u);
}

// A message box inside a tick holds the tick; the timer stays stopped.
class TimerWatchingMessages : public MessageBoxHost {
public:
    // Installs itself as the message-box host for its lifetime and removes itself on destruction.
    explicit TimerWatchingMessages(const LoopTimerHost& timer) : timer_(timer) { SetMessageBoxHost(this); }
    ~TimerWatchingMessages() override { SetMessageBoxHost(nullptr); }
    // Shows nothing itself. It counts the boxes and notes whether the timer was armed while any of
    // them was shown.
    void Show(std::u16string_view) override { armedDuringBox = armedDuringBox || timer_.Armed(); ++shown; }
    bool armedDuringBox = false;
    int shown = 0;

private:
    // Held by reference, so the watched timer must outlive this object.
    const LoopTimerHost& timer_;
};

TEST(TimerLoop, TicksNeverOverlapAMessageBox) {
    DialogRig rig;
    const int id = rig.PlugAndLoad();
    TimerWatchingMessages watch(rig.timer);
    // A refused end forces exactly one message box inside the configure tick.
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.endStatus = 1; });
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(watch.shown, 1);
    EXPECT_FALSE(watch.armedDuringBox);
    // The timer is armed again once the box has closed.
    EXPECT_TRUE(rig.timer.Armed());
}

}  // namespace
