/*
 * Tests the read-back the dialog runs after a configuration is written to a plugged logger. Each
 * case gives the rig's simulated logger a fault, edits the form, clicks the configure button and
 * ticks once. It then checks the ConfigurationFinished and ConfigurationVerified events, the
 * read-back line's text and that the rest of the form is unchanged. The event sink is set before
 * the logger is plugged, so no event is missed. Further tests turn verification off, make the
 * closing command fail, and check the names the line gives each setting code, including a list cut
 * short.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dialog/dialog_events.h"
#include "dialog/read_back_line.h"
#include "params/third_channel.h"
#include "support/block_builder.h"
#include "support/configuration_codes.h"
#include "support/dialog_rig.h"

namespace {

// What the dialog raised of its configurations. Both events come on the
// dialog's thread, which is the test's.
class ConfigurationEvents : public DialogEvents {
public:
    void ConfigurationFinished(ConfigurationOutcome outcome, std::u16string_view) override {
        finished.push_back(outcome);
    }
    void ConfigurationVerified(const ReadBackReport& report) override { verified.push_back(report); }

    // One entry per ConfigurationFinished call, in order, so a test can check that exactly one
    // Written came.
    std::vector<ConfigurationOutcome> finished;
    // Reports are kept by value, so their outcome and DifferingCodes can be checked after the
    // callback returns.
    std::vector<ReadBackReport> verified;
};

const std::u16string VERIFIED = u"Written and verified: you can unplug the logger.";
const std::u16string NOT_READ_BACK = u"Written, but not verified: the logger could not be read back.";
// Builds the Differs line from an already joined list; e.g. u"Device Name" gives "Written, but the
// logger shows other values for: Device Name.".
std::u16string OtherValuesFor(const std::u16string& names) {
    return u"Written, but the logger shows other values for: " + names + u".";
}

// What the form shows, but for the button and the line.
std::vector<std::tuple<std::u16string, int, int>> FormShown(Form& form) {
    // Text, selection and check of every other control, in form order. Two snapshots compare equal
    // only if nothing the user sees besides the configure button and the read-back line has
    // changed.
    std::vector<std::tuple<std::u16string, int, int>> shown;
    for (size_t i = 0; i < form.Count(); ++i) {
        const Control c = form.At(i);
        if (c.id != IDC_CONFIGURE && c.id != IDC_READ_BACK) shown.emplace_back(c.text, c.selection, c.check);
    }
    return shown;
}

struct ReadBackCase {
    const char* what;
    std::function<void(SimFaults&, size_t received)> logger;  // `received`: reports before the configuration
    // Form edits made before the click; NO_EDIT leaves the values as loaded.
    std::function<void(DialogRig&)> edit;
    ReadBackOutcome outcome;
    // The codes DifferingCodes must return, in this order; empty when nothing differs.
    std::vector<uint8_t> differing;
    std::u16string line;
};

// A fault-free logger and an untouched form, for cases that vary only the other of the two.
const auto KEEPS_ALL = [](SimFaults&, size_t) {};
const auto NO_EDIT = [](DialogRig&) {};

// The logger is read back after its configuration went out whole: the
// outcome is raised and said on the line, the configuration stays Written
// whatever the read gives, and the form stays as the user left it.
TEST(ConfigurationReadBack, TheLoggerReadBackIsComparedAndSaidOnTheLine) {
    const std::vector<ReadBackCase> cases = {
        {"every setting kept", KEEPS_ALL, NO_EDIT, ReadBackOutcome::Verified, {}, VERIFIED},
        {"the device name not kept", [](SimFaults& f, size_t) { f.ignoredRecord = PARAM_DEVICE_NAME; },
         [](DialogRig& rig) { rig.Type(IDC_DEVICE_NAME, u"Freezer 7"); }, ReadBackOutcome::Differs,
         {PARAM_DEVICE_NAME}, OtherValuesFor(u"Device Name")},
        {"the high illuminance alert not kept", [](SimFaults& f, size_t) { f.ignoredRecord = PARAM_ILLUM_HIGH; },
         [](DialogRig& rig) {
             rig.Click(IDC_ENABLE_ALARM);  // without the alarm the limits are not read from their edits
             rig.Tick();
             rig.Type(IDC_CH3_HIGH, u"25.0");
         },
         ReadBackOutcome::Differs, {PARAM_ILLUM_HIGH},
         OtherValuesFor(u"High Illumination Alert")},
        {"the alarm switch not kept", [](SimFaults& f, size_t) { f.ignoredRecord = PARAM_ENABLE_ALARM; },
         [](DialogRig& rig) { rig.Click(IDC_ENABLE_ALARM); }, ReadBackOutcome::Differs, {PARAM_ENABLE_ALARM},
         OtherValuesFor(u"Enable Alarm")},
        {"silent once the configuration is closed", [](SimFaults& f, size_t) { f.silentAfterClose = true; },
         NO_EDIT, ReadBackOutcome::NotVerified, {}, NOT_READ_BACK},
        {"gone at the first read after the close",
         [](SimFaults& f, size_t received) {
             // Adds the reports already taken, the whole configuration's reports and one more.
             // With 12 taken and 30 in the configuration, the logger goes away at report 43, the
             // first read after the close.
             f.goAwayAtReport = static_cast<int>(received + FullConfigurationReports().size() + 1);
         },
         NO_EDIT, ReadBackOutcome::NotVerified, {}, NOT_READ_BACK},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigurationEvents events;
        DialogRig rig;
        // Set before PlugAndLoad so the load's and the configuration's events all reach this sink.
        rig.dlg->SetEventSink(&events);
        const int id = rig.PlugAndLoad();
        ASSERT_EQ(rig.Button(), u"Configure");
        EXPECT_EQ(rig.Text(IDC_READ_BACK), u"");
        // The fault goes in after the load, with the count of reports received so far, so the load
        // itself is not affected.
        rig.bus.Modify(id, [&](SimLogger& l) { c.logger(l.faults, l.Received().size()); });
        c.edit(rig);
        rig.Tick();  // the edit's events are taken
        // Snapshot taken after the edit's tick, so the comparison below sees only what the
        // configuration and read-back change.
        const auto before = FormShown(rig.form());

        // One tick carries the whole write, the close and the read-back; the checks right after
        // depend on that.
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        EXPECT_EQ(events.finished, std::vector<ConfigurationOutcome>{ConfigurationOutcome::Written});
        ASSERT_EQ(events.verified.size(), 1u);
        EXPECT_EQ(events.verified[0].outcome, c.outcome);
        EXPECT_EQ(events.verified[0].DifferingCodes(), c.differing);
        EXPECT_EQ(rig.Text(IDC_READ_BACK), c.line);
        // At least one invalidation shows that the new line is repainted, not only stored.
        EXPECT_GE(rig.form().InvalidationCount(IDC_READ_BACK), 1);
        EXPECT_EQ(FormShown(rig.form()), before);
        // The button keeps the text it shows after a write; it goes back to Input Device only when
        // the logger is unplugged below.
        EXPECT_EQ(rig.Button(), u"配置中...");
        // No message box: a written configuration, verified or not, is reported on the line alone.
        EXPECT_TRUE(rig.messages.Texts().empty());

        // Unplugged, the line has nothing left to say.
        rig.bus.Unplug(id);
        // ASSERT ends this case if the button never returns to Input Device within TickUntil's
        // wait.
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
        EXPECT_EQ(rig.Text(IDC_READ_BACK), u"");
    }
}

// With verification off, the write still finishes as Written, but no report is raised and the
// closing command is the last code the logger receives.
TEST(ConfigurationReadBack, TurnedOffNothingIsAskedAfterTheClosingCommand) {
    ConfigurationEvents events;
    DialogRig rig;
    rig.dlg->SetEventSink(&events);
    // Switched off before the load, so the whole run has no read-back.
    rig.dlg->SetVerifyAfterWrite(false);
    const int id = rig.PlugAndLoad();
    ASSERT_EQ(rig.Button(), u"Configure");
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(events.finished, std::vector<ConfigurationOutcome>{ConfigurationOutcome::Written});
    EXPECT_TRUE(events.verified.empty());
    const std::vector<uint8_t> codes = rig.ReceivedCodes(id);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), CMD_CONFIG_CLOSE);
    EXPECT_EQ(rig.Text(IDC_READ_BACK), u"");
}

// A configuration that failed is said by its message box; the logger is not
// read back.
TEST(ConfigurationReadBack, OnlyAConfigurationWrittenWholeIsReadBack) {
    ConfigurationEvents events;
    DialogRig rig;
    rig.dlg->SetEventSink(&events);
    const int id = rig.PlugAndLoad();
    // With endStatus 1 the logger refuses the end record, and the configuration finishes as
    // EndFailed.
    rig.bus.Modify(id, [](SimLogger& l) { l.faults.endStatus = 1; });
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    EXPECT_EQ(events.finished, std::vector<ConfigurationOutcome>{ConfigurationOutcome::EndFailed});
    EXPECT_TRUE(events.verified.empty());
    // The close still goes out after the failure, and nothing is sent after it.
    EXPECT_EQ(rig.ReceivedCodes(id).back(), CMD_CONFIG_CLOSE);
    EXPECT_EQ(rig.Text(IDC_READ_BACK), u"");
}

// Each setting is named as the label beside its control says it, the third
// channel's as the labels of the type loaded.
TEST(ConfigurationReadBack, SettingsAreNamedByTheirLabels) {
    struct Named {
        uint8_t code;
        std::u16string name;
    };
    // Every setting code with the label text it should resolve to; the last three resolve to an
    // empty string.
    const std::vector<Named> every = {
        {PARAM_START_DELAY, u"Start Delay"},
        {PARAM_LOG_INTERVAL, u"Logging Interval"},
        {PARAM_TEMP_HIGH, u"High Temp. Alert"},
        {PARAM_TEMP_LOW, u"Low Temp. Alert"},
        {PARAM_REPORT_LANGUAGE, u"Report Language"},
        {PARAM_TEMP_UNIT, u"Temp. Unit"},
        {PARAM_DEVICE_ID, u"DeviceID"},
        {PARAM_DEVICE_NAME, u"Device Name"},
        {PARAM_WEBSITE, u"Webite"},
        {PARAM_USER_INFO, u"User Information"},
        {PARAM_TRADEMARK, u"Trademark"},
        {PARAM_HUM_HIGH, u"High Hum. Alert"},
        {PARAM_HUM_LOW, u"Low Hum. Alert"},
        {PARAM_ALERT_LED_INTERVAL, u"Alarm LED Flash Duty"},
        {PARAM_RECORD_LED_INTERVAL, u"Record LED Flash Duty"},
        {PARAM_TIME_ZONE, u"Time Zone"},
        {PARAM_DATE_FORMAT, u"Date Format"},
        {PARAM_EXPORT_CSV, u"Export CSV Report"},
        {PARAM_ENABLE_ALARM, u"Enable Alarm"},
        {PARAM_PDF_PASSWORD, u"PDF Password"},
        {PARAM_CH3_UNIT, u"Illuminance Unit"},
        {PARAM_ILLUM_HIGH, u"High Illumination Alert"},
        {PARAM_ILLUM_LOW, u"Low Illumination Alert"},
        {PARAM_CLOCK, u""},
        {PARAM_POWER_SAVE, u""},
        {PARAM_END, u""},
    };
    const std::vector<Named> wind = {
        {PARAM_CH3_UNIT, u"Wind Speed Unit"},
        {PARAM_WIND_HIGH, u"High Wind Speed Alert"},
        {PARAM_WIND_LOW, u"Low Wind Speed Alert"},
    };
    DialogRig rig;
    // A default block loads the illuminance type, whose labels name the third channel.
    ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Bytes()));
    // int{} makes the failing code print as a number rather than as a character.
    for (const Named& n : every) EXPECT_EQ(SettingName(rig.form(), n.code), n.name) << int{n.code};
    // A wind-speed block renames the third channel's unit, and its limits go by PARAM_WIND_HIGH
    // and PARAM_WIND_LOW.
    ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_CH3_TYPE, CH3_WIND_SPEED).Bytes()));
    for (const Named& n : wind) EXPECT_EQ(SettingName(rig.form(), n.code), n.name) << int{n.code};

    // A long list is cut short and counted.
    ReadBackReport report;
    report.outcome = ReadBackOutcome::Differs;
    // Six differing records: the line names the first four and counts the other two as "2 more".
    for (uint8_t code : {PARAM_START_DELAY, PARAM_LOG_INTERVAL, PARAM_TEMP_HIGH, PARAM_TEMP_LOW, PARAM_HUM_HIGH,
                         PARAM_HUM_LOW}) {
        report.records.push_back({code, RecordReadBack::Differs, {1}, {2}, std::nullopt, std::nullopt});
    }
    EXPECT_EQ(ReadBackLine(rig.form(), report),
              OtherValuesFor(u"Start Delay, Logging Interval, High Temp. Alert, Low Temp. Alert and 2 more"));
}

}  // namespace
