#include <gtest/gtest.h>

#include "dialog/pending_events.h"
#include "hid/path_filtered_access.h"
#include "support/configuration_codes.h"
#include "support/upgrade_rig.h"
#include "support/wait_driven_clock.h"

namespace {

using Codes = std::vector<uint8_t>;
const Codes BLOCK_READ(9, CMD_READ_PARAMETERS);
const std::u16string ONLY_ONE_DEVICE = u"升级失败,请确保只有一个设备插入USB!";

Codes Concat(Codes a, const Codes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PathFilteredAccess, EnumeratesItsOwnLoggerFirstAndOpensNoOther) {
    SimBus bus;
    const int first = bus.Plug();
    const int own = bus.Plug();
    const int third = bus.Plug();
    PathFilteredAccess filtered(bus, bus.Path(own));
    EXPECT_EQ(filtered.EnumerateLoggers(),
              (std::vector<std::string>{bus.Path(own), bus.Path(first), bus.Path(third)}));
    for (const int other : {first, third}) {
        EXPECT_EQ(filtered.OpenForReading(bus.Path(other)), INVALID_HID_HANDLE);
        EXPECT_EQ(filtered.OpenForWriting(bus.Path(other)), INVALID_HID_HANDLE);
    }
    EXPECT_NE(filtered.OpenForReading(bus.Path(own)), INVALID_HID_HANDLE);
    EXPECT_NE(filtered.OpenForWriting(bus.Path(own)), INVALID_HID_HANDLE);

    // Gone: nothing to drive, though others are still there.
    bus.Unplug(own);
    EXPECT_TRUE(filtered.EnumerateLoggers().empty());
}

// A dialog over the filter, on a bus where its logger is not the one the
// bus lists first.
struct FilteredDialog {
    explicit FilteredDialog(const SimLogger& ownLogger, bool otherPlugged) {
        if (otherPlugged) other = bus.Plug();
        own = bus.Plug(ownLogger);
        filtered = std::make_unique<PathFilteredAccess>(bus, bus.Path(own));
        rig = std::make_unique<DialogRig>(*filtered);
        rig->Tick();  // the first tick
        if (rig->AwaitLinkEvent(LINK_OPENED)) rig->Tick();
    }
    std::vector<uint8_t> ReceivedCodes(int id) {
        std::vector<uint8_t> codes;
        for (const Report& r : bus.Received(id)) codes.push_back(r[REPORT_CODE]);
        return codes;
    }

    SimBus bus;
    int own = -1;
    int other = -1;
    std::unique_ptr<PathFilteredAccess> filtered;
    std::unique_ptr<DialogRig> rig;  // last: its reader stops before the bus goes
};

TEST(PathFilteredAccess, TheDialogConfiguresOnlyItsOwnLogger) {
    FilteredDialog d(SimLogger(), true);
    ASSERT_EQ(d.rig->Button(), u"Configure");
    EXPECT_EQ(g_devicePath, d.bus.Path(d.own));
    EXPECT_EQ(g_deviceCount.load(), 2);
    d.rig->Click(IDC_CONFIGURE);
    d.rig->Tick();
    EXPECT_EQ(d.ReceivedCodes(d.own), Concat(BLOCK_READ, WrittenConfigurationReports()));
    EXPECT_TRUE(d.bus.Received(d.other).empty());
    EXPECT_TRUE(d.rig->messages.Texts().empty());
}

// The rule of one logger per upgrade holds for the whole bus; alone, the
// logger is upgraded through the filter, found again after its restart and
// configured.
TEST(PathFilteredAccess, AnUpgradeWaitsForTheOnlyLoggerOnTheBus) {
    struct Case {
        const char* what;
        bool otherPlugged;
        std::vector<std::u16string> messages;
        std::u16string button;
    };
    const Case cases[] = {
        {"beside another logger", true, {ONLY_ONE_DEVICE}, u"Configure"},
        {"alone", false, {}, u"配置中..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilteredDialog d(LoggerWith(0x5010, 1), c.otherPlugged);
        ASSERT_EQ(d.rig->Button(), u"Configure");
        d.rig->Click(IDC_CONFIGURE);
        d.rig->Tick();
        d.rig->TickUntil([&] { return d.rig->Button() == c.button && g_upgradeState == UPGRADE_IDLE; });
        EXPECT_EQ(d.rig->Button(), c.button);
        EXPECT_EQ(d.rig->messages.Texts(), c.messages);
        EXPECT_EQ(UpgradeReports(d.bus.Received(d.own)).empty(), c.otherPlugged);
        const Codes codes = d.ReceivedCodes(d.own);
        // Alone, the configuration is closed, then its block read back.
        const size_t readBack = c.otherPlugged ? 0 : BLOCK_READ_REPORTS;
        ASSERT_GT(codes.size(), readBack);
        EXPECT_EQ(codes[codes.size() - 1 - readBack], c.otherPlugged ? CMD_READ_PARAMETERS : CMD_CONFIG_CLOSE);
        if (c.otherPlugged) {
            EXPECT_TRUE(d.bus.Received(d.other).empty());
        }
    }
}

// Following an upgrade, the logger alone counts, and it is found again on
// the node it comes back on by its port: a logger with the same device ID
// (factory-fresh loggers share one) plugged meanwhile on a new node of its
// own, found first, is neither taken for it nor written.
TEST(PathFilteredAccess, AFollowedUpgradeFindsItsLoggerByItsPort) {
    FilteredDialog d(LoggerWith(0x5010, 1), true);
    d.bus.SetRestartOnNewNode(true);
    const std::string before = d.filtered->Path();
    ASSERT_EQ(d.rig->Button(), u"Configure");
    d.filtered->FollowUpgrade(true);
    d.rig->Click(IDC_CONFIGURE);
    ASSERT_TRUE(d.rig->TickUntil([] { return g_upgradeState == UPGRADE_RESTARTING; }));
    const int stranger = d.bus.Plug(LoggerWith(0x5016, 1));
    ASSERT_TRUE(d.rig->TickUntil([&] {
        const Codes codes = d.ReceivedCodes(d.own);
        return !codes.empty() && codes.back() == CMD_READ_PARAMETERS && codes.size() > BLOCK_READ_REPORTS &&
               codes[codes.size() - 1 - BLOCK_READ_REPORTS] == CMD_CONFIG_CLOSE;
    }));
    EXPECT_TRUE(d.rig->messages.Texts().empty());
    EXPECT_FALSE(UpgradeReports(d.bus.Received(d.own)).empty());
    EXPECT_EQ(d.filtered->Path(), d.bus.Path(d.own));
    EXPECT_NE(d.filtered->Path(), before);
    EXPECT_LT(d.bus.Path(stranger), d.bus.Path(d.own));  // the stranger was the first new node
    EXPECT_TRUE(d.bus.Received(stranger).empty());
    EXPECT_TRUE(d.bus.Received(d.other).empty());
}

// The kernel gives a node's number to the next device as soon as the node
// has gone: a logger written and pulled while another restarts leaves its
// node to the restarted one, which is followed there by its port and
// configured, though that node was another logger's when the upgrade began.
TEST(PathFilteredAccess, AFollowedUpgradeTakesTheNodeOfALoggerPulledMeanwhile) {
    WaitDrivenClock clock;  // the pull comes before the logger is back
    FilteredDialog d(LoggerWith(0x5010, 1), true);
    const std::string pulledNode = d.bus.Path(d.other);
    ASSERT_LT(pulledNode, d.bus.Path(d.own));
    d.filtered->FollowUpgrade(true);
    d.rig->Click(IDC_CONFIGURE);
    ASSERT_TRUE(d.rig->TickUntil([] { return g_upgradeState == UPGRADE_RESTARTING; }));
    d.bus.Unplug(d.other);
    ASSERT_TRUE(d.rig->TickUntil([&] { return d.rig->Button() == u"配置中..."; }, std::chrono::seconds(90)));
    EXPECT_EQ(d.bus.Path(d.own), pulledNode);
    EXPECT_EQ(d.filtered->Path(), pulledNode);
    const Codes codes = d.ReceivedCodes(d.own);
    ASSERT_GT(codes.size(), BLOCK_READ_REPORTS);
    EXPECT_EQ(codes[codes.size() - 1 - BLOCK_READ_REPORTS], CMD_CONFIG_CLOSE);
    EXPECT_TRUE(d.rig->messages.Texts().empty());
}

// Not following, a filter whose logger has gone does not take the logger
// that the kernel then gives the same node.
TEST(PathFilteredAccess, ItsNodeOnAnotherPortIsNotItsLogger) {
    SimBus bus;
    const int own = bus.Plug();
    PathFilteredAccess filtered(bus, bus.Path(own));
    ASSERT_EQ(filtered.EnumerateLoggers(), std::vector<std::string>{bus.Path(own)});
    bus.Unplug(own);
    const int stranger = bus.Plug();
    ASSERT_EQ(bus.Path(stranger), filtered.Path());
    EXPECT_TRUE(filtered.EnumerateLoggers().empty());
}

}  // namespace
