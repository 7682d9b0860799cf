#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dialog/pending_events.h"
#include "params/parameter_codes.h"
#include "params/third_channel.h"
#include "sim/stand_in_images.h"
#include "support/block_builder.h"
#include "support/configuration_codes.h"
#include "support/upgrade_rig.h"
#include "support/wait_driven_clock.h"
#include "upgrade/stored_image.h"

namespace {

constexpr size_t BLOCK_READS = 9;   // the parameter block in chunks of 58
constexpr size_t IMAGE_BLOCKS = 1043;
const std::u16string RESTARTING_TEXT = u"正在更新固件";

// What the logger received of the upgrade: every block in order with the
// image's bytes, the close at the image's size, then the restart.
void ExpectWholeImage(const std::vector<Report>& reports, const StoredImage& image) {
    ASSERT_EQ(reports.size(), IMAGE_BLOCKS + 2);
    for (size_t i = 0; i < IMAGE_BLOCKS; ++i) {
        SCOPED_TRACE(i);
        const Report& r = reports[i];
        const uint32_t length = i + 1 < IMAGE_BLOCKS ? 56 : 16;
        EXPECT_EQ(r[0], REPORT_ID);
        EXPECT_EQ(r[REPORT_CODE], CMD_FIRMWARE);
        EXPECT_EQ(r[REPORT_PL], 6 + length);
        EXPECT_EQ(OffsetOf(r), i * 56);
        EXPECT_TRUE(std::equal(r.begin() + 6, r.begin() + 6 + length, image.bytes.begin() + i * 56));
        EXPECT_TRUE(std::all_of(r.begin() + 6 + length, r.end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(OffsetOf(reports[IMAGE_BLOCKS - 1]), 58352u);
    Report close{0x01, 0x93, 0x06, 0x00, 0xE4, 0x00};
    EXPECT_EQ(reports[IMAGE_BLOCKS], close);
    Report restart{0x01, 0x7F, 0x06, 0x00, 0x00, 0x00};
    EXPECT_EQ(reports[IMAGE_BLOCKS + 1], restart);
}

// The progress on the button: 01 first, after the eleventh block, then each
// percent up to 99, never 00 or 100, and the restart text last.
void ExpectProgress(const std::vector<std::pair<std::u16string, uint32_t>>& texts) {
    std::vector<std::u16string> progress;
    for (const auto& [text, sent] : texts) {
        if (text.starts_with(u"升级中")) progress.push_back(text);
    }
    std::vector<std::u16string> expected;
    for (int percent = 1; percent <= 99; ++percent) {
        const char16_t digits[] = {char16_t(u'0' + percent / 10), char16_t(u'0' + percent % 10), 0};
        expected.push_back(u"升级中(" + std::u16string(digits) + u"%)");
    }
    EXPECT_EQ(progress, expected);
    const auto first = std::find_if(texts.begin(), texts.end(),
                                    [](const auto& t) { return t.first == u"升级中(01%)"; });
    ASSERT_NE(first, texts.end());
    EXPECT_EQ(first->second, 616u);
    const auto restarting = std::find_if(texts.begin(), texts.end(),
                                         [](const auto& t) { return t.first == RESTARTING_TEXT; });
    ASSERT_NE(restarting, texts.end());
    EXPECT_EQ((restarting - 1)->first, u"升级中(99%)");
}

TEST(WholeUpgrade, ImageBlocksCloseRestartAndTheConfigurationWhenTheLoggerIsBack) {
    DialogRig rig;
    ButtonWatch watch(rig.form());
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    ASSERT_EQ(rig.Button(), u"Configure");

    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }));

    const std::vector<Report> received = rig.bus.Received(id);
    ExpectWholeImage(UpgradeReports(received), *g_noiseImage.image);
    std::vector<uint8_t> afterRestart;
    for (size_t i = BLOCK_READS + IMAGE_BLOCKS + 2; i < received.size(); ++i) {
        afterRestart.push_back(received[i][REPORT_CODE]);
    }
    // The block read again, then the whole configuration of a noise logger
    // and the read that verifies it.
    std::vector<uint8_t> expected(BLOCK_READS, CMD_READ_PARAMETERS);
    const std::vector<uint8_t> configuration = WrittenConfigurationReports(CH3_NOISE);
    expected.insert(expected.end(), configuration.begin(), configuration.end());
    EXPECT_EQ(afterRestart, expected);

    // The logger installed the image and came back with its version.
    EXPECT_EQ(rig.bus.Image(id), std::vector<uint8_t>(STAND_IN_NOISE_IMAGE.begin(), STAND_IN_NOISE_IMAGE.end()));
    EXPECT_EQ(rig.bus.Block(id)[BLOCK_FW_VERSION_HIGH.offset], 0x50);
    EXPECT_EQ(rig.bus.Block(id)[BLOCK_FW_VERSION_LOW.offset], 0x16);

    ExpectProgress(watch.Texts());
    const std::vector<std::u16string> repainted = watch.Repainted();
    EXPECT_NE(std::find(repainted.begin(), repainted.end(), RESTARTING_TEXT), repainted.end());
    EXPECT_TRUE(rig.messages.Texts().empty());
    EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
    EXPECT_EQ(g_image.load(), nullptr);
    EXPECT_EQ(g_imageSize.load(), 0u);
}

// A logger that drops an image block gets the same block again after the
// reader's read time-out, and then the rest in order: no block skipped, none
// sent twice once it answers.
TEST(WholeUpgrade, ASilentLoggerGetsTheSameBlockAgainUntilItAnswers) {
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 2));
    rig.bus.Modify(id, [](SimLogger& l) {
        l.faults.silentFromReport = BLOCK_READS + 5;
        l.faults.silentAnswers = 1;
    });
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }, std::chrono::seconds(20)));

    std::vector<Report> reports = UpgradeReports(rig.bus.Received(id));
    ASSERT_GT(reports.size(), 5u);
    EXPECT_EQ(reports[4], reports[5]);
    reports.erase(reports.begin() + 5);
    ExpectWholeImage(reports, *g_windImage.image);
    EXPECT_TRUE(rig.messages.Texts().empty());
}

// A logger holds the write of a block in the middle of the image (as while it
// erases its flash) for longer than an answer is waited for. The answer's
// wait begins when the write has ended, and a block still on its way is not
// written again: every block reaches the logger once, the image is whole,
// the restart follows and the configuration after it.
TEST(WholeUpgrade, ABlockWhoseWriteTheLoggerHoldsGoesOnce) {
    using namespace std::chrono_literals;
    WaitDrivenClock clock;
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return UpgradeReports(rig.bus.Received(id)).size() >= IMAGE_BLOCKS / 2; }));
    rig.bus.SlowWrites(id, 1, 1500ms);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }, 60s));

    ExpectWholeImage(UpgradeReports(rig.bus.Received(id)), *g_noiseImage.image);
    EXPECT_EQ(LastCodes(rig.ReceivedCodes(id), WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
    EXPECT_TRUE(rig.messages.Texts().empty());
}

// A logger that answers one upgrade report late (past the reader's wait, as
// while it erases its flash) is sent that report again, and then answers both
// copies. No answer is taken for another report's: every later block goes
// once, the close is judged by its own answer, and the restart follows.
TEST(WholeUpgrade, AnAnswerLateByMoreThanTheWaitIsTakenForNoOtherReport) {
    using namespace std::chrono_literals;
    struct Case {
        size_t report;  // of the upgrade, 0-based: blocks, then the close
        std::chrono::milliseconds late;
        size_t copies;  // of that report
    };
    const Case cases[] = {{0, 1200ms, 2}, {500, 1200ms, 2}, {IMAGE_BLOCKS - 1, 1200ms, 2}, {500, 2500ms, 3},
                          {IMAGE_BLOCKS, 1200ms, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        SCOPED_TRACE(c.late.count());
        WaitDrivenClock clock;
        DialogRig rig;
        const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
        rig.bus.Modify(id, [&](SimLogger& l) {
            l.faults.lateAnswerReport = static_cast<int>(l.Received().size() + c.report + 1);
            l.faults.lateAnswerDelay = c.late;
        });
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..." || !rig.messages.Texts().empty(); }, 60s));
        EXPECT_TRUE(rig.messages.Texts().empty());

        std::vector<Report> reports = UpgradeReports(rig.bus.Received(id));
        ASSERT_GT(reports.size(), c.report + c.copies);
        for (size_t i = 1; i < c.copies; ++i) EXPECT_EQ(reports[c.report + i], reports[c.report]);
        reports.erase(reports.begin() + static_cast<long>(c.report) + 1,
                      reports.begin() + static_cast<long>(c.report + c.copies));
        ExpectWholeImage(reports, *g_noiseImage.image);
        EXPECT_EQ(LastCodes(rig.ReceivedCodes(id), WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
    }
}

// A logger whose writes all end in errors from the middle of the image on
// (refused at once, or each after the kernel's 5 s) is let go of as an
// unplugged one: the upgrade ends as interrupted, the button asks for a
// logger, and the wedged logger is left alone until it is plugged again.
TEST(WholeUpgrade, WritesThatFailForGoodEndTheUpgradeAsAnUnplugDoes) {
    using namespace std::chrono_literals;
    for (const std::chrono::milliseconds hold : {0ms, 5000ms}) {
        SCOPED_TRACE(hold.count());
        WaitDrivenClock clock;
        DialogRig rig;
        const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
        rig.bus.Modify(id, [&](SimLogger& l) {
            l.faults.failedWrites = -1;
            l.faults.failedWritesFromReport = BLOCK_READS + 300;
            l.faults.failedWriteHold = hold;
        });
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_TRUE(rig.TickUntil([&] { return !rig.messages.Texts().empty(); }, 60s));
        for (int i = 0; i < 5; ++i) rig.Tick();
        EXPECT_EQ(rig.messages.Texts(),
                  std::vector<std::u16string>{u"Upgrade interrupted. Please ensure the device is properly connected!"});
        EXPECT_EQ(rig.Button(), u"Input Device");
        EXPECT_EQ(UpgradeReports(rig.bus.Received(id)).size(), 299u);
        EXPECT_FALSE(rig.TickUntil([&] { return g_linkEvent.load() != LINK_NONE || DeviceOpen(); }, 10s));

        rig.bus.Modify(id, [](SimLogger& l) { l.faults.failedWrites = 0; });
        const int looks = rig.bus.Enumerations();
        rig.bus.Unplug(id);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.bus.Enumerations() > looks; }));
        rig.bus.Replug(id);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
    }
}

// The read the reader posted before the upgrade started may run out right
// after the first block went: that is no missing answer, and the first block
// goes once.
TEST(WholeUpgrade, TheFirstBlockGoesOnceWhenAnEarlierReadRunsOut) {
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.answerDelay = std::chrono::milliseconds(300); });
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return !UpgradeReports(rig.bus.Received(id)).empty(); }));
    rig.bus.InterruptReads();  // the posted read times out now
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.answerDelay = {}; });
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }, std::chrono::seconds(20)));

    ExpectWholeImage(UpgradeReports(rig.bus.Received(id)), *g_noiseImage.image);
    EXPECT_TRUE(rig.messages.Texts().empty());
}

// A logger back from its upgrade whose block cannot be read at once is read
// again a few times; if it never answers, the restart ends with a message
// and the button shows "Input Device" again.
TEST(WholeUpgrade, ALoggerBackWithoutItsBlockIsTriedAgainThenTheUserIsAsked) {
    const std::u16string RECONNECT =
        u"The logger restarted after its firmware upgrade, but its settings cannot be read.\r\n"
        u"Please unplug the logger and plug it in again.";
    struct Case {
        const char* what;
        int emptyAnswers;  // reads after the restart that get no block
        bool configured;
    };
    const Case cases[] = {{"answers at the third try", 2, true}, {"never answers", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        SimLogger logger = LoggerWith(0x5010, 1);
        logger.restartDelay = std::chrono::seconds(1);
        const int id = PlugForUpgrade(rig, logger);
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == RESTARTING_TEXT; }));
        rig.bus.Modify(id, [&](SimLogger& l) { l.faults.emptyBlockAnswers = c.emptyAnswers; });
        const size_t beforeRestart = rig.bus.Received(id).size();

        ASSERT_TRUE(rig.TickUntil([&] { return g_upgradeState.load() == UPGRADE_IDLE; }));
        for (int i = 0; i < 3; ++i) rig.Tick();
        std::vector<Report> received = rig.bus.Received(id);
        received.erase(received.begin(), received.begin() + static_cast<long>(beforeRestart));
        if (c.configured) {
            EXPECT_TRUE(rig.messages.Texts().empty());
            EXPECT_EQ(rig.Button(), u"配置中...");
            EXPECT_EQ(LastCodes(rig.ReceivedCodes(id), WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
        } else {
            EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{RECONNECT});
            EXPECT_EQ(rig.Button(), u"Input Device");
            EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
            EXPECT_EQ(received.size(), 6u);  // one empty block read a try
            for (const Report& r : received) EXPECT_EQ(r[REPORT_CODE], CMD_READ_PARAMETERS);
        }
    }
}

// hidraw hands over any input report that arrives: a shorter one, or one of
// another report id, is not the logger's answer. It is dropped without a
// block sent again, and every later answer still meets its own block.
TEST(WholeUpgrade, ReportsThatAreNotTheLoggersAnswerAreDropped) {
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.answerDelay = std::chrono::milliseconds(200); });
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return UpgradeReports(rig.bus.Received(id)).size() >= 2; }));
    const Report looksLikeAnAnswer = MakeReport(CMD_FIRMWARE);
    rig.bus.InjectReport(id, looksLikeAnAnswer, 9);
    Report otherId = looksLikeAnAnswer;
    otherId[0] = 0x02;
    rig.bus.InjectReport(id, otherId);
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.answerDelay = {}; });
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }, std::chrono::seconds(20)));

    ExpectWholeImage(UpgradeReports(rig.bus.Received(id)), *g_noiseImage.image);
    EXPECT_TRUE(rig.messages.Texts().empty());
}

// A clock that runs with the system's but can be put forward by hand.
class ForwardClock : public MonotonicClock {
public:
    ForwardClock() { SetMonotonicClock(this); }
    ~ForwardClock() override { SetMonotonicClock(nullptr); }
    MonotonicTime Now() override { return std::chrono::steady_clock::now() + ahead_.load(); }
    void Forward(std::chrono::seconds by) {
        ahead_ = ahead_.load() + by;
        NotifyWaiters();
    }

private:
    std::atomic<std::chrono::steady_clock::duration> ahead_{};
};

// The upgraded logger, back with its new firmware, gets the form the user
// pressed Configure for, not its own settings read anew.
TEST(WholeUpgrade, TheReturningLoggerGetsTheFormAsConfigured) {
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    rig.Type(IDC_DEVICE_NAME, u"Edited Before");
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }));
    EXPECT_EQ(rig.Text(IDC_DEVICE_NAME), u"Edited Before");
    const std::optional<std::vector<uint8_t>> name = rig.bus.Record(id, PARAM_DEVICE_NAME);
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name->begin(), name->begin() + 13), "Edited Before");
}

// A logger back from its restart still on its old firmware did not take
// the image: it is not sent the image again. The user is told, the button
// offers Configure, and a press writes the form without a second upgrade.
TEST(WholeUpgrade, ALoggerStillOldAfterItsRestartIsToldAndConfiguredWithoutASecondUpgrade) {
    DialogRig rig;
    SimLogger stale = LoggerWith(0x5010, 1);
    stale.faults.keepsOldFirmware = true;
    const int id = PlugForUpgrade(rig, stale);
    rig.Type(IDC_DEVICE_NAME, u"Kept Form");
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return !rig.messages.Texts().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(rig.messages.Texts(),
              std::vector<std::u16string>{u"the logger restarted but still reports V5.010: its upgrade did not take"});
    for (int i = 0; i < 5; ++i) rig.Tick();
    EXPECT_EQ(rig.Button(), u"Configure");
    EXPECT_TRUE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
    EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
    EXPECT_EQ(UpgradeReports(rig.bus.Received(id)).size(), IMAGE_BLOCKS + 2);
    EXPECT_FALSE(rig.bus.Record(id, PARAM_DEVICE_NAME));

    rig.Click(IDC_CONFIGURE);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }));
    ASSERT_TRUE(rig.TickUntil([&] { return rig.bus.Record(id, PARAM_DEVICE_NAME).has_value(); }));
    EXPECT_EQ(UpgradeReports(rig.bus.Received(id)).size(), IMAGE_BLOCKS + 2);
    const std::vector<uint8_t> name = *rig.bus.Record(id, PARAM_DEVICE_NAME);
    EXPECT_EQ(std::string(name.begin(), name.begin() + 9), "Kept Form");
}

// What an upgrade that did not take leaves behind lasts as long as that
// plug: once the user unplugs the logger, the next one plugged in (the same
// again, or another that carries the same device ID, as factory-fresh
// loggers may) is upgraded before it is configured.
TEST(WholeUpgrade, AnUpgradeThatDidNotTakeIsTriedAgainAfterTheNextPlug) {
    for (const bool sameLogger : {true, false}) {
        SCOPED_TRACE(sameLogger ? "the same logger plugged in again" : "another logger with the same device ID");
        DialogRig rig;
        SimLogger stale = LoggerWith(0x5010, 1);
        stale.faults.keepsOldFirmware = true;
        const int first = PlugForUpgrade(rig, stale);
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_TRUE(rig.TickUntil([&] { return !rig.messages.Texts().empty(); }, std::chrono::seconds(20)));
        ASSERT_EQ(rig.Button(), u"Configure");
        rig.bus.Unplug(first);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));

        int next = first;
        if (sameLogger) {
            rig.bus.Modify(first, [](SimLogger& l) { l.faults.keepsOldFirmware = false; });
            rig.bus.Replug(first);
        } else {
            next = rig.bus.Plug(LoggerWith(0x5010, 1));
        }
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
        const size_t before = UpgradeReports(rig.bus.Received(next)).size();
        rig.Click(IDC_CONFIGURE);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }, std::chrono::seconds(20)));
        EXPECT_EQ(UpgradeReports(rig.bus.Received(next)).size() - before, IMAGE_BLOCKS + 2);
        EXPECT_EQ(rig.bus.Block(next)[BLOCK_FW_VERSION_LOW.offset], 0x16);
        EXPECT_EQ(LastCodes(rig.ReceivedCodes(next), WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
        EXPECT_EQ(rig.messages.Texts().size(), 1u);
    }
}

// A logger that stops answering in the middle of its image is sent the same
// report again every second, but not for as long as it stays plugged in:
// 30 s after the last block it accepted the upgrade ends as a refused image
// does. The button keeps its last text and stays disabled, the logger is
// sent nothing more, and only unplugging it brings the form back.
TEST(WholeUpgrade, AnImageTheLoggerStopsAnsweringEndsAfter30Seconds) {
    using namespace std::chrono_literals;
    WaitDrivenClock clock;
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    rig.bus.Modify(id, [](SimLogger& l) {
        l.faults.silentFromReport = BLOCK_READS + 21;
        l.faults.silentAnswers = -1;
    });
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return UpgradeReports(rig.bus.Received(id)).size() >= 21; }));
    const auto silentSince = clock.Elapsed();
    ASSERT_TRUE(rig.TickUntil([&] { return !rig.messages.Texts().empty(); }, 120s));
    const auto waited = clock.Elapsed() - silentSince;
    EXPECT_GT(waited, 29s);
    EXPECT_LT(waited, 32s);
    EXPECT_EQ(rig.messages.Texts(),
              std::vector<std::u16string>{u"Upgrade interrupted. Please ensure the device is properly connected!"});
    EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
    EXPECT_EQ(rig.Button(), u"升级中(01%)");
    EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));

    const size_t sent = UpgradeReports(rig.bus.Received(id)).size();
    EXPECT_GT(sent, 21u);  // the silent block went again meanwhile
    EXPECT_FALSE(rig.TickUntil([] { return false; }, 10s));
    EXPECT_EQ(UpgradeReports(rig.bus.Received(id)).size(), sent);
    EXPECT_EQ(rig.Button(), u"升级中(01%)");

    rig.bus.Unplug(id);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.silentAnswers = 0; });
    rig.bus.Replug(id);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
    EXPECT_EQ(rig.messages.Texts().size(), 1u);
}

// The form is checked before an older logger is sent its image: a field it
// refuses is named and nothing, not even the image, reaches the logger.
// After the upgrade the form is checked again against the new firmware's
// block, which may refuse what the old one took.
TEST(WholeUpgrade, TheFormIsCheckedBeforeTheImageAndAgainAfterTheRestart) {
    {
        SCOPED_TRACE("refused before the upgrade");
        DialogRig rig;
        const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
        rig.Type(IDC_START_DELAY, u"99999");
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        for (int i = 0; i < 5; ++i) rig.Tick();
        ASSERT_EQ(rig.messages.Texts().size(), 1u);
        EXPECT_TRUE(rig.messages.Texts()[0].starts_with(u"Startup Delay Parameter Configuration Error"));
        EXPECT_EQ(rig.form().GetFocus(), IDC_START_DELAY);
        EXPECT_EQ(rig.Button(), u"写入配置(HID)");
        for (const Report& r : rig.bus.Received(id)) EXPECT_EQ(r[REPORT_CODE], CMD_READ_PARAMETERS);
        EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
    }
    {
        SCOPED_TRACE("refused against the new firmware's block");
        DialogRig rig;
        const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
        rig.Click(IDC_ENABLE_ALARM);  // the alert limits are checked
        rig.Tick();
        ASSERT_TRUE(rig.form().IsWindowEnabled(IDC_TEMP_HIGH));
        rig.Type(IDC_TEMP_HIGH, u"60.0");
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == RESTARTING_TEXT && !rig.bus.Present(id); }));
        // The new firmware measures no higher than 50 °C.
        rig.bus.Modify(id, [](SimLogger& l) { LowerTemperatureRange(l, 500); });
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"写入配置(HID)"; }));
        EXPECT_EQ(rig.form().GetFocus(), IDC_TEMP_HIGH);
        ASSERT_EQ(rig.messages.Texts().size(), 1u);
        EXPECT_TRUE(rig.messages.Texts()[0].starts_with(u"High Temperature Alert Parameter Configuration Error"));
        for (const Report& r : rig.bus.Received(id)) EXPECT_EQ(r[REPORT_CODE], CMD_READ_PARAMETERS);
    }
}

// A logger that never comes back: the next one plugged in is loaded as on
// any plug and waits for the button; the wait itself ends after a minute.
TEST(WholeUpgrade, OnlyTheUpgradedLoggerIsConfiguredOnItsReturnAndOnlyForAMinute) {
    for (const bool another : {true, false}) {
        SCOPED_TRACE(another ? "another logger plugged" : "nothing comes back");
        ForwardClock clock;
        DialogRig rig;
        SimLogger outdated = LoggerWith(0x5010, 1);
        outdated.restartDelay = std::chrono::hours(1);
        const int id = PlugForUpgrade(rig, outdated);
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_TRUE(rig.TickUntil([&] { return g_upgradeState.load() == UPGRADE_RESTARTING; }));
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == RESTARTING_TEXT && !rig.bus.Present(id); }));

        std::u16string message;
        if (another) {
            BlockBuilder other;
            other.Text(BLOCK_DEVICE_ID, "OTHER-0002");
            const int second = rig.bus.Plug(SimLogger(other.Bytes()));
            ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
            for (int i = 0; i < 5; ++i) rig.Tick();
            EXPECT_EQ(rig.Button(), u"Configure");
            const std::vector<uint8_t> codes = rig.ReceivedCodes(second);
            EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](uint8_t c) { return c == CMD_READ_PARAMETERS; }));
            message = u"Another logger was found while the upgraded one restarted: it is not configured without you.\r\n"
                      u"To configure the upgraded logger, plug it in again and press Configure.";
        } else {
            rig.Tick();  // the wait starts with the first tick of the restart
            clock.Forward(std::chrono::seconds(61));
            ASSERT_TRUE(rig.TickUntil([&] { return !rig.messages.Texts().empty(); }));
            EXPECT_EQ(rig.Button(), u"Input Device");
            message = u"The logger did not come back after its firmware upgrade, and its configuration was not written.\r\n"
                      u"Please unplug the logger, plug it in again and press Configure.";
        }
        EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
        EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{message});
    }
}

// A logger that comes back from its restart and goes away again while its
// block is read: the second reading due is dropped with it, and its return
// is waited for no longer than a minute, as when it never came back.
TEST(WholeUpgrade, ALoggerThatLeavesAgainWhileItsBlockIsReadIsWaitedForAMinute) {
    ForwardClock clock;
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == RESTARTING_TEXT && !rig.bus.Present(id); }));
    size_t beforeReturn = 0;
    rig.bus.Modify(id, [&](SimLogger& l) {
        beforeReturn = l.Received().size();
        l.faults.goAwayAtReport = static_cast<int>(beforeReturn) + 1;
    });
    ASSERT_TRUE(rig.TickUntil([&] {
        return rig.bus.Received(id).size() > beforeReturn && g_hRead.load() == INVALID_HID_HANDLE &&
               g_linkEvent.load() == LINK_NONE;
    }));
    rig.Tick();
    clock.Forward(std::chrono::seconds(61));
    ASSERT_TRUE(rig.TickUntil([&] { return !rig.messages.Texts().empty(); }));
    EXPECT_EQ(rig.messages.Texts(),
              std::vector<std::u16string>{
                  u"The logger did not come back after its firmware upgrade, and its configuration was not written.\r\n"
                  u"Please unplug the logger, plug it in again and press Configure."});
    EXPECT_EQ(rig.Button(), u"Input Device");
    EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
}

// Loggers are counted again right before an upgrade starts: a second one
// plugged in after the first was opened stops it.
TEST(WholeUpgrade, ASecondLoggerPluggedAfterTheFirstStopsTheUpgrade) {
    DialogRig rig;
    const int first = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    ASSERT_EQ(g_deviceCount.load(), 1);
    rig.bus.Plug(LoggerWith(0x5010, 1));
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{u"升级失败,请确保只有一个设备插入USB!"});
    EXPECT_TRUE(UpgradeReports(rig.bus.Received(first)).empty());
    EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);
}

struct EndingCase {
    const char* what;
    std::function<void(SimFaults&)> fault;
    std::u16string message;
    size_t upgradeReports;  // what the logger received of the upgrade
    std::u16string button;  // after the ending
    bool unplugged;         // the fault took the logger away
};

// Each way an upgrade can end early: one message, the idle state, nothing
// more sent, and the button as it was left; unplugging and plugging the
// logger in again brings the form back.
TEST(WholeUpgrade, RefusalWrongSumAndUnpluggingEndTheUpgrade) {
    const std::u16string INTERRUPTED = u"Upgrade interrupted. Please ensure the device is properly connected!";
    const std::vector<EndingCase> cases = {
        {"refused at the first block", [](SimFaults& f) { f.refuseImageReport = 0; }, u"升级操作被拒绝!", 1,
         u"Configure", false},
        {"refused at the 21st block", [](SimFaults& f) { f.refuseImageReport = 20; }, u"升级操作被拒绝!", 21,
         u"升级中(01%)", false},
        {"wrong sum", [](SimFaults& f) { f.wrongImageSum = true; }, u"升级失败:固件校验错误!",
         IMAGE_BLOCKS + 1, u"升级中(99%)", false},
        {"unplugged at the first block", [](SimFaults& f) { f.goAwayAtReport = BLOCK_READS + 1; }, INTERRUPTED,
         1, u"Input Device", true},
        {"unplugged at block 500", [](SimFaults& f) { f.goAwayAtReport = BLOCK_READS + 500; }, INTERRUPTED, 500,
         u"Input Device", true},
        {"unplugged at the image close", [](SimFaults& f) { f.goAwayAtReport = BLOCK_READS + IMAGE_BLOCKS + 1; },
         INTERRUPTED, IMAGE_BLOCKS + 1, u"Input Device", true},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 0));
        rig.bus.Modify(id, [&](SimLogger& l) { c.fault(l.faults); });
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_TRUE(rig.TickUntil([&] {
            return !rig.messages.Texts().empty() && g_upgradeState.load() == UPGRADE_IDLE &&
                   rig.Button() == c.button;
        }));
        for (int i = 0; i < 5; ++i) rig.Tick();

        EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{c.message});
        EXPECT_EQ(UpgradeReports(rig.bus.Received(id)).size(), c.upgradeReports);
        EXPECT_EQ(g_imageSize.load(), 0u);
        EXPECT_EQ(g_imageSent.load(), 0u);
        EXPECT_EQ(rig.Button(), c.button);
        EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
        rig.Click(IDC_CONFIGURE);  // disabled: raises nothing
        EXPECT_EQ(g_pendingEvents, 0u);

        if (!c.unplugged) {
            rig.bus.Unplug(id);
            ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
        }
        rig.bus.Replug(id);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
        EXPECT_TRUE(rig.form().IsWindowEnabled(IDC_CONFIGURE));
        EXPECT_EQ(rig.messages.Texts().size(), 1u);
    }
}

}  // namespace
