/*
 * Tests how the dialog decides whether a plugged logger gets a firmware image before its
 * configuration is written. A table of cases sets the version, third-channel type, variant and
 * device-type globals for each case. It then checks that PlannedUpgrade reports the same decision
 * without arming anything, and that CheckFirmwareUpgrade arms the matching image and resets the
 * transfer counters. The other tests press the button through the rig: with no usable upgrade the
 * configuration is written, and with two loggers plugged an upgrade only shows a message.
 */
#include <gtest/gtest.h>

#include "dialog/loop/loop_state.h"
#include "support/configuration_codes.h"
#include "support/upgrade_rig.h"
#include "upgrade/stored_image.h"

namespace {

// The one message expected whenever the variant or device type differs. Such a case still arms no
// image.
const std::u16string MISMATCH = u"固件PID/VID不匹配!";

// One row: the identity written into the globals, the image expected to be armed (or none), and
// whether the mismatch message is expected.
struct DecisionCase {
    const char* what;
    uint16_t version;
    uint8_t ch3Type;
    uint8_t variant;
    uint8_t deviceType;
    const FirmwareImageSlot* image;  // the one armed, or none
    bool mismatch;
};

TEST(UpgradeDecision, VersionFamilyTypeAndIdentityDecide) {
    const DecisionCase cases[] = {
        {"noise logger, older firmware", 0x5010, 1, 7, 0x92, &g_noiseImage, false},
        {"wind logger", 0x5010, 2, 7, 0x92, &g_windImage, false},
        {"illuminance logger", 0x5000, 0, 7, 0x92, &g_illuminanceImage, false},
        {"one below the images' version", 0x5015, 1, 7, 0x92, &g_noiseImage, false},
        {"the images' version", 0x5016, 1, 7, 0x92, nullptr, false},
        {"newer in the family", 0x50FF, 1, 7, 0x92, nullptr, false},
        {"older family", 0x4FFF, 1, 7, 0x92, nullptr, false},
        {"next family", 0x5100, 1, 7, 0x92, nullptr, false},
        {"current family", 0x6000, 1, 7, 0x92, nullptr, false},
        {"unknown third channel", 0x5010, 3, 7, 0x92, nullptr, false},
        {"another variant", 0x5010, 1, 8, 0x92, nullptr, true},
        {"another device type", 0x5010, 1, 7, 0x93, nullptr, true},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        g_fwVersion = c.version;
        // The high byte is set on its own. For example, 0x5010 gives 0x50 and 0x4FFF gives 0x4F.
        // In the table, only family 0x50 below 0x5016 with a known third channel arms an image.
        g_fwVersionHi = static_cast<uint8_t>(c.version >> 8);
        g_ch3Type = c.ch3Type;
        g_deviceVariant = c.variant;
        g_deviceType = c.deviceType;
        // Left over from an earlier upgrade: never carried into this one.
        g_imageSent = 560;
        g_imageChecksum = 1234;

        // The plan, asked first, agrees with the decision and arms nothing.
        g_image = nullptr;
        // g_image is cleared first so any arming by the plan would show. On a mismatch the plan is
        // due but not usable and carries a problem text.
        const UpgradePlan plan = rig.dlg->PlannedUpgrade();
        EXPECT_EQ(plan.due, c.image != nullptr || c.mismatch);
        EXPECT_EQ(plan.usable, c.image != nullptr);
        EXPECT_EQ(plan.problem.empty(), !c.mismatch);
        EXPECT_EQ(g_image.load(), nullptr);
        EXPECT_EQ(g_imageSent.load(), 560u);

        // Returns true only when an image is armed. A mismatch returns false yet posts its
        // message, and both paths zero the sent count and checksum left from before.
        EXPECT_EQ(rig.dlg->CheckFirmwareUpgrade(), c.image != nullptr);
        EXPECT_EQ(g_image.load(), c.image ? c.image->image.get() : nullptr);
        EXPECT_EQ(g_imageSize.load(), c.image ? 0xE400u : 0u);
        EXPECT_EQ(g_imageSent.load(), 0u);
        EXPECT_EQ(g_imageChecksum.load(), 0u);
        EXPECT_EQ(rig.messages.Texts(), c.mismatch ? std::vector{MISMATCH} : std::vector<std::u16string>{});
    }
}

struct ConfigureCase {
    const char* what;
    SimLogger logger;
    std::vector<std::u16string> messages;
};

// Whenever no upgrade is due, or the image does not fit, pressing the button
// writes the configuration.
TEST(UpgradeDecision, WithoutAnUpgradeTheConfigurationIsWritten) {
    // The mismatch row still writes the configuration after its message.
    const std::vector<ConfigureCase> cases = {
        {"current firmware", LoggerWith(0x5016, 1), {}},
        {"unknown third channel", LoggerWith(0x5010, 3), {}},
        {"another variant", LoggerWith(0x5010, 1, 8), {MISMATCH}},
    };
    for (const ConfigureCase& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        const int id = PlugForUpgrade(rig, c.logger);
        ASSERT_EQ(rig.Button(), u"Configure");
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        EXPECT_EQ(rig.messages.Texts(), c.messages);
        const std::vector<uint8_t> codes = rig.ReceivedCodes(id);
        // Only the tail of the received codes is compared: the end of a written configuration.
        EXPECT_EQ(LastCodes(codes, WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
        EXPECT_TRUE(UpgradeReports(rig.bus.Received(id)).empty());
        EXPECT_EQ(rig.Button(), u"配置中...");
        EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
    }
}

TEST(UpgradeDecision, AnUpgradeDueWithTwoLoggersDoesNothingButSaySo) {
    DialogRig rig;
    rig.Tick();
    const int first = rig.bus.Plug(LoggerWith(0x5010, 1));
    const int second = rig.bus.Plug(LoggerWith(0x5010, 1));
    ASSERT_TRUE(rig.AwaitLinkEvent(LINK_OPENED));
    rig.Tick();
    // These values make the click find an upgrade due for a noise logger, as in the decision
    // table.
    g_deviceVariant = 7;
    g_ch3Type = 1;
    ASSERT_EQ(rig.Button(), u"Configure");
    // Counted before the click, so the check below proves the first logger is sent nothing more.
    const size_t read = rig.bus.Received(first).size();

    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{u"升级失败,请确保只有一个设备插入USB!"});
    EXPECT_EQ(rig.bus.Received(first).size(), read);
    EXPECT_TRUE(rig.bus.Received(second).empty());
    EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
    EXPECT_EQ(rig.Button(), u"Configure");
    EXPECT_TRUE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
}

}  // namespace
