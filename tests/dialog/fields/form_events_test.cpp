/*
 * Drives the configuration dialog through DialogRig and checks how form events become shown
 * values, enabled states and pending-event bits. Each test builds its own rig, and most call Tick
 * before acting: the handlers only set bits in g_pendingEvents, and the tick applies them to the
 * form and to the stored globals. Globals such as g_fwVersion, g_capacityPoints or the temperature
 * range are set directly between ticks to reach cases a logger would otherwise supply. ALERT_GROUP
 * and LOCK_LIST name the controls whose enabled state the alarm and lock rules decide.
 */
#include <gtest/gtest.h>

#include "dialog/configuration/device_values.h"
#include "dialog/fields/clock_record.h"
#include "dialog/form_values.h"
#include "dialog/loop/loop_state.h"
#include "dialog/pending_events.h"
#include "params/third_channel.h"
#include "support/block_builder.h"
#include "support/dialog_rig.h"

namespace {

// Controls that follow the alarm box: the six limit edits and both unit lists. The unit lists also
// sit in LOCK_LIST.
const std::vector<int> ALERT_GROUP = {IDC_TEMP_HIGH, IDC_TEMP_LOW, IDC_HUM_HIGH, IDC_HUM_LOW,
                                      IDC_CH3_HIGH,  IDC_CH3_LOW,  IDC_TEMP_UNIT, IDC_CH3_UNIT};
// Every control that locking the settings disables. It includes the two unit lists, which is why
// unlocking with the alarm off leaves them out.
const std::vector<int> LOCK_LIST = {
    IDC_TIME_ZONE,    IDC_DATE_FORMAT,  IDC_START_DELAY,     IDC_LOG_INTERVAL,   IDC_TEMP_UNIT,
    IDC_CH3_UNIT,     IDC_REPORT_LANGUAGE, IDC_POWER_SAVE,   IDC_TRADEMARK,      IDC_DEVICE_NAME,
    IDC_USER_INFO,    IDC_WEBSITE,      IDC_DEVICE_ID,       IDC_TIMED_START,    IDC_START_TIME,
    IDC_ENABLE_ALARM, IDC_PDF_PASSWORD, IDC_RECORD_LED_DUTY, IDC_ALARM_LED_DUTY, IDC_EXPORT_CSV};

// Returns the ids that are currently enabled, in the order of ids, so the result can be compared
// with a whole group or with an edited copy of it.
std::vector<int> EnabledOf(DialogRig& rig, const std::vector<int>& ids) {
    std::vector<int> enabled;
    for (int id : ids) {
        if (rig.form().IsWindowEnabled(id)) enabled.push_back(id);
    }
    return enabled;
}

TEST(FormEvents, SwitchingTheTemperatureUnitShowsTheOtherMemberAndRaisesNoReRead) {
    DialogRig rig;
    rig.Tick();
    // Index 1 is Fahrenheit, so the stored Fahrenheit pair must appear: 2.0 ℃ × 9/5 + 32 = 35.6
    // and 8.0 ℃ × 9/5 + 32 = 46.4.
    rig.Pick(IDC_TEMP_UNIT, 1);
    rig.Tick();
    EXPECT_EQ(rig.Text(IDC_TEMP_LOW), u"35.6");
    EXPECT_EQ(rig.Text(IDC_TEMP_HIGH), u"46.4");
    EXPECT_EQ(rig.Text(IDC_TEMP_LOW_UNIT), u"℉");
    EXPECT_EQ(rig.Text(IDC_TEMP_HIGH_UNIT), u"℉");
    // The program's own rewrite of the edits must not count as typing. No re-read bit is raised,
    // and both suppress flags end cleared so that a later user edit is not swallowed.
    EXPECT_EQ(g_pendingEvents & (EVT_TEMP_LOW | EVT_TEMP_HIGH), 0u);
    EXPECT_FALSE(g_suppressTempLowChange);
    EXPECT_FALSE(g_suppressTempHighChange);

    // Going back to Celsius restores the original texts, not values carried through a round trip
    // in Fahrenheit.
    rig.Pick(IDC_TEMP_UNIT, 0);
    rig.Tick();
    EXPECT_EQ(rig.Text(IDC_TEMP_LOW), u"2.0");
    EXPECT_EQ(rig.Text(IDC_TEMP_HIGH), u"8.0");
    EXPECT_EQ(rig.Text(IDC_TEMP_LOW_UNIT), u"℃");
    EXPECT_EQ(g_pendingEvents & (EVT_TEMP_LOW | EVT_TEMP_HIGH), 0u);
    // A change the user types still asks for a re-read.
    rig.Type(IDC_TEMP_LOW, u"3.0");
    EXPECT_EQ(g_pendingEvents & EVT_TEMP_LOW, EVT_TEMP_LOW);
}

TEST(FormEvents, OlderFirmwareTiesTheDateFormatToTheLanguage) {
    struct Case {
        uint16_t fwVersion;
        int language;
        int expectedFormat;  // starting from format 1
    };
    // Below fwVersion 0x2000 the date format follows the language: language 1 gives format 2 and
    // language 0 gives format 0. From 0x2000 up, format 1 set before the pick is kept. 0x1FFF and
    // 0x2000 bracket the boundary.
    const Case cases[] = {{0x0000, 1, 2}, {0x0000, 0, 0}, {0x1FFF, 1, 2}, {0x2000, 1, 1}, {0x5010, 0, 1}};
    for (const Case& c : cases) {
        DialogRig rig;
        rig.Tick();
        // Set after the first tick, so the version is in place when the language event is handled.
        g_fwVersion = c.fwVersion;
        rig.form().SetCurSel(IDC_DATE_FORMAT, 1);
        rig.Pick(IDC_REPORT_LANGUAGE, c.language);
        // Raised by hand so the rule runs even when Pick chose the index already selected and its
        // handler set nothing.
        g_pendingEvents |= EVT_REPORT_LANGUAGE;  // also when the pick changed nothing
        rig.Tick();
        EXPECT_EQ(rig.form().GetCurSel(IDC_DATE_FORMAT), c.expectedFormat) << std::hex << c.fwVersion;
    }
}

TEST(FormEvents, AlarmEnablingNeedsALogger) {
    DialogRig rig;
    rig.Tick();
    // With no logger attached, the alarm click changes neither the alert group nor the
    // log-interval bit.
    rig.Click(IDC_ENABLE_ALARM);  // ticked, no logger
    rig.Tick();
    EXPECT_EQ(EnabledOf(rig, ALERT_GROUP), ALERT_GROUP);  // as they started
    EXPECT_EQ(g_pendingEvents & EVT_LOG_INTERVAL, 0u);

    rig.Click(IDC_ENABLE_ALARM);  // cleared again
    // Loading a logger whose alarm is off disables the whole alert group at once, before any tick.
    rig.PlugAndLoad();  // a logger with its alarm off
    EXPECT_TRUE(EnabledOf(rig, ALERT_GROUP).empty());
    rig.Tick();
    // Cleared so the check below sees only the bit raised in the alarm click's tick.
    g_pendingEvents = 0;
    rig.Click(IDC_ENABLE_ALARM);
    rig.Tick();
    EXPECT_EQ(EnabledOf(rig, ALERT_GROUP), ALERT_GROUP);
    // Enabling the alarm with a logger present queues a log-interval event to be handled by the
    // following tick.
    EXPECT_EQ(g_pendingEvents & EVT_LOG_INTERVAL, EVT_LOG_INTERVAL);  // for the next tick
}

TEST(FormEvents, LockSettingsFreezesTheFormAndTheAlarmKeepsTheAlertGroup) {
    DialogRig rig;
    rig.Tick();
    rig.Click(IDC_LOCK_SETTINGS);
    rig.Tick();
    EXPECT_TRUE(EnabledOf(rig, LOCK_LIST).empty());
    EXPECT_TRUE(EnabledOf(rig, ALERT_GROUP).empty());

    rig.Click(IDC_LOCK_SETTINGS);  // unlocked, alarm off: the unit lists stay with the alert group
    rig.Tick();
    // Expected result: LOCK_LIST without the two unit lists, in the same order that EnabledOf
    // keeps.
    std::vector<int> open = LOCK_LIST;
    std::erase(open, IDC_TEMP_UNIT);
    std::erase(open, IDC_CH3_UNIT);
    EXPECT_EQ(EnabledOf(rig, LOCK_LIST), open);
    EXPECT_TRUE(EnabledOf(rig, ALERT_GROUP).empty());

    // Three clicks come before one tick, so the alarm is on when the lock is lifted. The alert
    // group, unit lists included, therefore comes back enabled.
    rig.Click(IDC_ENABLE_ALARM);
    rig.Click(IDC_LOCK_SETTINGS);
    rig.Click(IDC_LOCK_SETTINGS);  // locked and unlocked again with the alarm on
    rig.Tick();
    EXPECT_EQ(EnabledOf(rig, ALERT_GROUP), ALERT_GROUP);
}

// A logger that keeps Celsius only: its unit list stays disabled through
// the alarm and lock rules, in the load's own tick and after.
TEST(FormEvents, ACelsiusOnlyLoggerKeepsItsUnitListDisabled) {
    // Runs once without and once with SET_TEMP_UNIT_SELECTABLE. Both settings words also carry
    // SET_ALARM_ENABLED and SET_FAHRENHEIT, so the alarm and lock rules would otherwise enable the
    // list.
    for (const uint32_t selectable : {0u, SET_TEMP_UNIT_SELECTABLE}) {
        SCOPED_TRACE(selectable ? "unit selectable" : "Celsius only");
        DialogRig rig;
        std::vector<uint8_t> block = SimLogger::DefaultBlock();
        WriteBlockNumber(block, BLOCK_SETTINGS_WORD, selectable | SET_ALARM_ENABLED | SET_FAHRENHEIT);
        rig.PlugAndLoad(SimLogger(block));
        // ASSERT, because the rest of the case means nothing if the block was refused.
        ASSERT_EQ(rig.Button(), u"Configure");
        EXPECT_EQ(rig.form().IsWindowEnabled(IDC_TEMP_UNIT), selectable != 0);
        rig.Click(IDC_LOCK_SETTINGS);
        rig.Tick();
        rig.Click(IDC_LOCK_SETTINGS);
        rig.Tick();
        rig.Click(IDC_ENABLE_ALARM);
        rig.Click(IDC_ENABLE_ALARM);
        rig.Tick();
        EXPECT_EQ(rig.form().IsWindowEnabled(IDC_TEMP_UNIT), selectable != 0);
        // A Celsius-only logger shows index 0 even though its settings word sets SET_FAHRENHEIT. A
        // selectable one shows Fahrenheit at index 1.
        EXPECT_EQ(rig.form().GetCurSel(IDC_TEMP_UNIT), selectable ? 1 : 0);
    }
}

TEST(FormEvents, MaximumRecordingTime) {
    DialogRig rig;
    struct Case {
        uint32_t capacity;
        std::u16string interval;
        std::u16string shown;
    };
    // Every row matches the interval read as seconds, with the text switching to days only above
    // one day. 32000 × 1 s = 32000 s ≈ 8.9 h, 32000 × 60 s = 1,920,000 s ≈ 22.2 days, and 43200 ×
    // 2 s = 86400 s stays 24.0 hours. The last row, 16777215 × 1440 = 24,159,189,600, needs 35
    // bits, so the product must not be formed in 32 bits.
    const Case cases[] = {
        {32000, u"1", u"Maximum Recording Time:8.9Hours/32000points"},
        {32000, u"2", u"Maximum Recording Time:17.8Hours/32000points"},
        {32000, u"60", u"Maximum Recording Time:22.2Days/32000points"},
        {32000, u"1440", u"Maximum Recording Time:533.3Days/32000points"},
        {43200, u"2", u"Maximum Recording Time:24.0Hours/43200points"},  // exactly one day
        {0xFFFFFF, u"1440", u"Maximum Recording Time:279620.2Days/16777215points"},  // 35-bit product
    };
    for (const Case& c : cases) {
        g_capacityPoints = c.capacity;
        rig.form().SetWindowText(IDC_LOG_INTERVAL, c.interval);
        rig.dlg->UpdateMaxRecordingTime();
        EXPECT_EQ(rig.Text(IDC_MAX_REC_TIME), c.shown);
    }
    // What the display does not take leaves it, and moves the focus there.
    for (std::u16string bad : {u"1441", u"", u"a", u"-1"}) {
        rig.form().SetFocus(IDC_TRADEMARK);
        rig.form().SetWindowText(IDC_LOG_INTERVAL, bad);
        rig.dlg->UpdateMaxRecordingTime();
        EXPECT_EQ(rig.Text(IDC_MAX_REC_TIME), cases[5].shown);
        EXPECT_EQ(rig.form().GetFocus(), IDC_LOG_INTERVAL);
    }
    // Unlike a refused decimal limit, a bad interval raises no message box.
    EXPECT_TRUE(rig.messages.Texts().empty());
}

TEST(FormEvents, TypedLimitsAreHeldInBothUnits) {
    DialogRig rig;
    rig.Tick();
    // The range reads as tenths of ℃. -400 and 850 accept -40.0 ℉ (= -40 ℃) and 185.0 ℉ (= 85 ℃),
    // but refuse 185.1 ℉.
    g_tempRangeMin = -400;
    g_tempRangeMax = 850;
    rig.Pick(IDC_TEMP_UNIT, 1);
    rig.Tick();
    struct Case {
        std::u16string fahrenheit;
        double celsius;
    };
    // Each Fahrenheit text must turn into the Celsius value held in g_tempLowC. The check uses a
    // tolerance of 1e-9, so the small offset each expected value carries is part of the required
    // result.
    const Case cases[] = {{u"36.0", 2.20001}, {u"35.7", 2.05001}, {u"33.3", 0.70001},
                          {u"33.4", 0.80001}, {u"31.9", -0.05001}, {u"32.0", -0.00001},
                          {u"-40.0", -40.00001}, {u"185.0", 85.00001}};
    for (const Case& c : cases) {
        rig.Type(IDC_TEMP_LOW, c.fahrenheit);
        rig.Tick();
        EXPECT_NEAR(g_tempLowC, c.celsius, 1e-9) << ToUtf8(c.fahrenheit);
    }
    // Out of range, empty or malformed: the pair stays, the focus goes there.
    for (std::u16string bad : {u"185.1", u"", u"3,5"}) {
        rig.form().SetFocus(IDC_TRADEMARK);
        rig.Type(IDC_TEMP_HIGH, bad);
        rig.Tick();
        // 46.4 ℉ and 8.0 ℃ are the defaults, and no refused text may alter either half of the
        // pair.
        EXPECT_DOUBLE_EQ(g_tempHighF, 46.4);
        EXPECT_DOUBLE_EQ(g_tempHighC, 8.0);
        EXPECT_EQ(rig.form().GetFocus(), IDC_TEMP_HIGH);
    }
    rig.Pick(IDC_TEMP_UNIT, 0);
    rig.Tick();
    // The last accepted low, 185.0 ℉, now shows in Celsius as 85.0.
    EXPECT_EQ(rig.Text(IDC_TEMP_LOW), u"85.0");
    EXPECT_TRUE(rig.messages.Texts().empty());
}

TEST(FormEvents, ThirdChannelViews) {
    struct Case {
        uint8_t type;
        double stored;
        uint32_t ductArea;
        int unit;
        std::u16string shown;
        std::u16string unitText;
    };
    // Worked conversions: 100 lux ≈ 9.3 Fc (1 Fc ≈ 10.764 lux). 10 m/s = 36.0 km/h ≈ 19.4 knots ≈
    // 22.4 MPH. 1 m/s ≈ 196.9 ft/min. With the duct area of 50 the flow shows as 30.0 CMM, and 30
    // m³/min ≈ 1059.4 CFM.
    const Case cases[] = {
        {CH3_ILLUMINANCE, 100, 0, 1, u"9.3", u"Fc"},
        {CH3_ILLUMINANCE, 100, 0, 0, u"100.0", u"Lux"},
        {CH3_WIND_SPEED, 10, 0, 1, u"36.0", u"km/h"},
        {CH3_WIND_SPEED, 10, 0, 3, u"19.4", u"knots"},
        {CH3_WIND_SPEED, 10, 0, 4, u"22.4", u"MPH"},
        {CH3_WIND_SPEED, 1, 0, 2, u"196.9", u"ft/min"},
        {CH3_WIND_SPEED, 1, 50, 5, u"30.0", u"CMM"},
        {CH3_WIND_SPEED, 1, 50, 6, u"1059.4", u"CFM"},
        {CH3_NOISE, 55, 0, 1, u"1.0", u"dB(C)"},  // the edits keep what they showed
    };
    for (const Case& c : cases) {
        DialogRig rig;
        rig.Tick();
        // The block sets only the channel type, and the following tick rebuilds the unit list for
        // that type before the values are written.
        ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_CH3_TYPE, c.type).Bytes()));
        rig.Tick();
        g_ch3High = c.stored;
        g_ch3Low = c.stored;
        g_ductArea = c.ductArea;
        // Written before the unit pick, so the noise row can show that its edits keep 1.0 and the
        // default 10.0.
        rig.form().SetWindowText(IDC_CH3_LOW, u"1.0");
        rig.Pick(IDC_CH3_UNIT, c.unit);
        rig.Tick();
        // For noise the high edit keeps its default 10.0. unitText.size() is streamed only to tell
        // a failing row apart.
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH), c.type == CH3_NOISE ? u"10.0" : c.shown) << c.unitText.size();
        EXPECT_EQ(rig.Text(IDC_CH3_LOW), c.shown);
        EXPECT_EQ(rig.Text(IDC_CH3_LOW_UNIT), c.unitText);
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH_UNIT), c.unitText);
    }
}

// With no unit selected a two-unit list is shown in its second unit, and the
// wind list leaves the edits and unit texts as they were.
TEST(FormEvents, ThirdChannelViewsWithNoUnitSelected) {
    struct Case {
        uint8_t type;
        std::u16string shown;
        std::u16string unitText;
    };
    const Case cases[] = {
        {CH3_ILLUMINANCE, u"9.3", u"Fc"},
        {CH3_NOISE, u"-", u"dB(C)"},
        {CH3_WIND_SPEED, u"-", u"-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DialogRig rig;
        rig.Tick();
        ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_CH3_TYPE, c.type).Bytes()));
        rig.Tick();
        g_ch3High = 100;
        g_ch3Low = 100;
        // Seeded with "-", so any edit or label left untouched still reads "-" afterwards.
        for (int id : {IDC_CH3_LOW, IDC_CH3_HIGH, IDC_CH3_LOW_UNIT, IDC_CH3_HIGH_UNIT}) {
            rig.form().SetWindowText(id, u"-");
        }
        // Index -1 means no unit is selected. ShowCh3Unit is called directly, with no tick.
        rig.form().SetCurSel(IDC_CH3_UNIT, -1);
        rig.dlg->ShowCh3Unit();
        EXPECT_EQ(rig.Text(IDC_CH3_LOW), c.shown);
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH), c.shown);
        EXPECT_EQ(rig.Text(IDC_CH3_LOW_UNIT), c.unitText);
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH_UNIT), c.unitText);
    }
}

TEST(FormEvents, APickedTimeZoneStandsAndMovesTheClock) {
    DialogRig rig;
    rig.clock.now = {2025, 3, 7, 10, 20, 30};  // computer in UTC+08:00
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(rig.Text(IDC_TIME_TEXT), u"10:20:30");
    rig.Pick(IDC_TIME_ZONE, 6);  // "UTC+09:00"
    rig.clock.now.second = 31;
    rig.Tick();
    EXPECT_EQ(rig.form().GetCurSel(IDC_TIME_ZONE), 6);
    // Moving from UTC+08:00 to UTC+09:00 adds one hour to the held clock, so 10:20 becomes 11:20.
    // The seconds follow the computer clock to 31.
    EXPECT_EQ(g_clock.hour, 11);
    EXPECT_EQ(rig.Text(IDC_TIME_TEXT), u"11:20:31");

    // Offsets are in minutes, and the items step by 30 minutes from UTC+12:00 at index 0, so index
    // = 24 − offset/30. For example, 480 → 24 − 16 = 8 and −30 → 25. 345 is no multiple of 30 and
    // 780 lies past +12:00, and both fall back to index 24 (UTC+00:00).
    const std::vector<std::pair<int16_t, int>> selections = {
        {480, 8}, {-30, 25}, {0, 24}, {345, 24}, {780, 24}, {-720, 48}, {720, 0}};
    for (const auto& [offset, item] : selections) {
        rig.dlg->SelectTimeZone(offset);
        EXPECT_EQ(rig.form().GetCurSel(IDC_TIME_ZONE), item) << offset;
    }
}

}  // namespace
