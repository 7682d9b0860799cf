/*
 * Checks how loading a logger's parameter block into the configuration dialog fills the form, the
 * shared g_ device globals and the queued event bits. Each test builds a block with BlockBuilder,
 * starting from the default block, and passes it to LoadBlock on a fresh DialogRig. It then
 * compares control texts, list items, selections, checks and enabled states. Snapshot and
 * ChangedIds turn two states of the same form into the sorted ids of the controls that differ, so
 * a test can name exactly which controls a load touched. The cases cover the default block, the
 * third channel's type-dependent texts, the minimum tool version, locked and keep-form loggers,
 * each setting's display rule, code-page text and random blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <random>

#include "dialog/configuration/device_values.h"
#include "dialog/form_values.h"
#include "platform/ansi_code_page.h"
#include "support/block_builder.h"
#include "support/dialog_rig.h"

namespace {

using Items = std::vector<std::u16string>;

// Every control's state, to see what a load changed.
std::vector<Control> Snapshot(Form& form) {
    // Copies every control by index, so a later snapshot of the same form lines up with this one
    // position for position.
    std::vector<Control> controls;
    for (size_t i = 0; i < form.Count(); ++i) controls.push_back(form.At(i));
    return controls;
}

// Reports a control when its text, items, selection, check or enabled state differ; repaint counts
// are not compared. Both vectors must come from the same form with the same control count, because
// after is indexed by before's size.
std::vector<int> ChangedIds(const std::vector<Control>& before, const std::vector<Control>& after) {
    std::vector<int> ids;
    for (size_t i = 0; i < before.size(); ++i) {
        const Control& a = before[i];
        const Control& b = after[i];
        if (a.text != b.text || a.items != b.items || a.selection != b.selection || a.check != b.check ||
            a.enabled != b.enabled) {
            ids.push_back(a.id);
        }
    }
    // Sorting lets tests compare against a list in id order, whatever order the form keeps its
    // controls in.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// An empty builder gives the default block, and these expectations are the values every other
// test's block starts from.
TEST(LoadDeviceParameters, ADefaultLoggerFillsTheWholeForm) {
    DialogRig rig;
    ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Bytes()));
    Form& f = rig.form();
    EXPECT_EQ(rig.Text(IDC_FW_VERSION), u"FW Version:V5.016");
    // The time zone is checked through the selected item's text rather than its index.
    EXPECT_EQ(f.GetLBText(IDC_TIME_ZONE, f.GetCurSel(IDC_TIME_ZONE)), u"UTC+08:00");
    EXPECT_EQ(f.GetCurSel(IDC_REPORT_LANGUAGE), 0);
    EXPECT_EQ(f.GetCurSel(IDC_DATE_FORMAT), 0);
    EXPECT_EQ(f.GetCurSel(IDC_TEMP_UNIT), 0);
    EXPECT_TRUE(f.IsWindowEnabled(IDC_TEMP_UNIT));
    EXPECT_EQ(f.GetCurSel(IDC_CH3_UNIT), 0);
    EXPECT_EQ(rig.Text(IDC_START_DELAY), u"30");
    EXPECT_EQ(rig.Text(IDC_LOG_INTERVAL), u"60");
    EXPECT_EQ(rig.Text(IDC_ALARM_LED_DUTY), u"10");
    EXPECT_EQ(rig.Text(IDC_RECORD_LED_DUTY), u"10");
    // Humidity and third-channel limits are shown with one decimal place.
    EXPECT_EQ(rig.Text(IDC_HUM_HIGH), u"80.0");
    EXPECT_EQ(rig.Text(IDC_HUM_LOW), u"20.0");
    EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"10.0");
    EXPECT_EQ(rig.Text(IDC_CH3_LOW), u"1.0");
    EXPECT_EQ(rig.Text(IDC_DEVICE_NAME), u"Cold Room 3");
    EXPECT_EQ(rig.Text(IDC_DEVICE_ID), u"SIM-0001");
    EXPECT_EQ(rig.Text(IDC_WEBSITE), u"www.example.com");
    EXPECT_EQ(rig.Text(IDC_USER_INFO), u"Simulated logger");
    EXPECT_EQ(rig.Text(IDC_TRADEMARK), u"Datalogger");
    EXPECT_EQ(rig.Text(IDC_PDF_PASSWORD), u"");
    EXPECT_EQ(f.GetCheck(IDC_POWER_SAVE), 0);
    EXPECT_EQ(f.GetCheck(IDC_EXPORT_CSV), 1);
    EXPECT_EQ(f.GetCheck(IDC_ENABLE_ALARM), 0);
    // A full load queues these three events; the rejected and locked loads below queue only
    // EVT_ENABLE_ALARM.
    EXPECT_EQ(g_pendingEvents, EVT_ENABLE_ALARM | EVT_TEMP_UNIT | EVT_CH3_UNIT);
    EXPECT_DOUBLE_EQ(g_tempHighC, 8.0);
    // 35.6 °F is 2.0 °C (2.0 × 1.8 + 32).
    EXPECT_DOUBLE_EQ(g_tempLowF, 35.6);
    EXPECT_DOUBLE_EQ(g_humHigh, 80.0);
    EXPECT_DOUBLE_EQ(g_ch3Low, 1.0);
    EXPECT_EQ(g_capacityPoints, 32000u);
    // The range is in tenths of a degree: -400 and 850 are the -40.0 and 85.0 that the validation
    // messages quote.
    EXPECT_EQ(g_tempRangeMin, -400);
    EXPECT_EQ(g_tempRangeMax, 850);
    EXPECT_EQ(g_ch3RangeMax, 2000000u);
    EXPECT_EQ(g_deviceVariant, 7);
    // These controls must be repainted at least once, which a text comparison alone would not
    // show.
    for (int id : {IDC_FW_VERSION, IDC_DEVICE_ID}) EXPECT_GE(f.InvalidationCount(id), 1) << id;
}

// One third-channel type, with the label texts, the unit suffix for both limit edits and the unit
// list that the form should show for it.
struct TypeCase {
    uint8_t type;
    std::u16string unitLabel, lowLabel, highLabel, unit;
    Items items;
};

TEST(LoadDeviceParameters, TheThirdChannelIsRebuiltOnlyWhenItsTypeChanges) {
    const TypeCase cases[] = {
        {0, u"Illuminance Unit:", u"\u200BLow Illumination Alert:", u"\u200BHigh Illumination Alert:", u"Lux",
         {u"Lux", u"Fc"}},
        {1, u"Noise Unit:", u"Low Noise Alert:", u"High Noise Alert:", u"dB(A)", {u"dB(A)", u"dB(C)"}},
        {2, u"Wind Speed Unit:", u"Low Wind Speed Alert:", u"High Wind Speed Alert:", u"m/s",
         {u"m/s", u"km/h", u"ft/min", u"knot", u"MPH", u"CMM", u"CFM"}},
    };
    // Each type gets a fresh rig so the texts of one type cannot leak into the next.
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        DialogRig rig;
        // Unit index 1 of the logger wins over the rebuilt list's item 0.
        ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_CH3_TYPE, c.type)
                                            .Number(BLOCK_SETTINGS_WORD, 1u << 8).Bytes()));
        EXPECT_EQ(rig.Text(IDC_CH3_UNIT_LABEL), c.unitLabel);
        EXPECT_EQ(rig.Text(IDC_CH3_LOW_LABEL), c.lowLabel);
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH_LABEL), c.highLabel);
        EXPECT_EQ(rig.Text(IDC_CH3_LOW_UNIT), c.unit);
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH_UNIT), c.unit);
        EXPECT_EQ(rig.form().Get(IDC_CH3_UNIT).items, c.items);
        // Selection 1 comes from the unit index held in bits 8 and up of the settings word (1u <<
        // 8).
        EXPECT_EQ(rig.form().GetCurSel(IDC_CH3_UNIT), 1);
        EXPECT_EQ(g_ch3Type, c.type);

        // The same type again keeps the texts; only the selection follows.
        const int repaints = rig.form().InvalidationCount(IDC_CH3_UNIT_LABEL);
        ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_CH3_TYPE, c.type).Bytes()));
        EXPECT_EQ(rig.form().InvalidationCount(IDC_CH3_UNIT_LABEL), repaints);
        // The second block has no unit bits, so the selection falls back to 0.
        EXPECT_EQ(rig.form().GetCurSel(IDC_CH3_UNIT), 0);

        // A type outside the table keeps every text and shows no value.
        rig.form().SetWindowText(IDC_CH3_HIGH, u"typed");
        // Type 7 lies outside the three types of the table.
        ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_CH3_TYPE, 7).Bytes()));
        EXPECT_EQ(rig.Text(IDC_CH3_UNIT_LABEL), c.unitLabel);
        EXPECT_EQ(rig.form().Get(IDC_CH3_UNIT).items, c.items);
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"typed");
        EXPECT_DOUBLE_EQ(g_ch3High, 10.0);  // stored in tenths all the same
        // The shown type still records 7 even though no text was rebuilt.
        EXPECT_EQ(g_shownCh3Type, 7);
    }
}

// A minimum tool version above this tool's makes LoadBlock return false and raise exactly one
// message.
TEST(LoadDeviceParameters, ANewerToolIsDemandedWithAMessageAndNothingLoads) {
    DialogRig rig;
    const auto before = Snapshot(rig.form());
    // 0x0413 is rejected here, while 0x0412 is accepted below, which matches the V4.13 in the
    // message.
    EXPECT_FALSE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_MIN_TOOL_VERSION, 0x0413)
                                         .Number(BLOCK_CH3_TYPE, 1).Number(BLOCK_CAPACITY_POINTS, 99).Bytes()));
    EXPECT_EQ(rig.messages.Texts(),
              std::vector<std::u16string>{u"The version of this configuration tool is too low！\r\n"
                                          u"Please use configuration tool V4.13 or a higher version."});
    // The device values and the third channel's texts have already changed.
    EXPECT_EQ(g_capacityPoints, 99u);
    // Only the third channel's controls differ: type 1 rewrote them before the version check
    // stopped the load, and no other field reached the form.
    EXPECT_EQ(ChangedIds(before, Snapshot(rig.form())),
              (std::vector<int>{IDC_CH3_UNIT_LABEL, IDC_CH3_UNIT, IDC_CH3_LOW_UNIT, IDC_CH3_HIGH_UNIT,
                                IDC_CH3_LOW_LABEL, IDC_CH3_HIGH_LABEL}));
    // Only EVT_ENABLE_ALARM is queued, not the unit events of a full load.
    EXPECT_EQ(g_pendingEvents, EVT_ENABLE_ALARM);

    // Zero, all ones and 0x0412 all load without a new message, so the count below stays at the
    // one message from the rejected block.
    for (const uint16_t accepted : std::initializer_list<uint16_t>{0x0000, 0xFFFF, 0x0412}) {
        EXPECT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_MIN_TOOL_VERSION, accepted).Bytes()));
    }
    EXPECT_EQ(rig.messages.Texts().size(), 1u);
}

TEST(LoadDeviceParameters, ALockedFormTakesOnlyTheVersionAndTheDeviceId) {
    DialogRig rig;
    // With the lock checked, the load takes only the firmware version and the device id from the
    // block.
    rig.form().SetCheck(IDC_LOCK_SETTINGS, 1);
    const auto before = Snapshot(rig.form());
    // This test passes false as LoadBlock's third argument.
    ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_CH3_TYPE, 0).Bytes(), false));
    // The first logger also rewrites the illuminance labels (zero-width space).
    EXPECT_EQ(ChangedIds(before, Snapshot(rig.form())),
              (std::vector<int>{IDC_FW_VERSION, IDC_CH3_LOW_LABEL, IDC_CH3_HIGH_LABEL, IDC_DEVICE_ID}));
    EXPECT_EQ(rig.Text(IDC_DEVICE_ID), u"SIM-0001");
    EXPECT_EQ(g_pendingEvents, EVT_ENABLE_ALARM);
}

TEST(LoadDeviceParameters, AKeepFormLoggerLeavesTheValuesAndEnablesTheAlerts) {
    DialogRig rig;
    // Disabling these controls and choosing Fahrenheit beforehand makes the keep-form load's
    // re-enabling and unit reset show up as changes.
    for (int id : {IDC_TEMP_LOW, IDC_HUM_HIGH, IDC_CH3_LOW, IDC_TIME_ZONE}) rig.form().EnableWindow(id, false);
    rig.form().SetCurSel(IDC_TEMP_UNIT, 1);
    const auto before = Snapshot(rig.form());
    ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Number(BLOCK_STATE_WORD, STATE_KEEP_FORM)
                                        .Number(BLOCK_SETTINGS_WORD, SET_FAHRENHEIT | SET_EXPORT_CSV).Bytes()));
    // The keep-form load is expected to change only these controls: it enables the four disabled
    // controls and resets the unit, and it clears the CSV check even though the block sets
    // SET_EXPORT_CSV. It also touches IDC_TIMED_START and the illuminance labels.
    std::vector<int> expected = {IDC_FW_VERSION, IDC_EXPORT_CSV, IDC_TEMP_UNIT, IDC_TEMP_LOW, IDC_HUM_HIGH,
                                 IDC_CH3_LOW, IDC_TIME_ZONE, IDC_TIMED_START, IDC_CH3_LOW_LABEL,
                                 IDC_CH3_HIGH_LABEL};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ChangedIds(before, Snapshot(rig.form())), expected);
    EXPECT_EQ(rig.form().GetCheck(IDC_EXPORT_CSV), 0);
    EXPECT_EQ(rig.form().GetCurSel(IDC_TEMP_UNIT), 0);  // Celsius is forced
    EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_TEMP_UNIT));
    // IDC_START_DELAY is not among the changed controls and still reads 30.
    EXPECT_EQ(rig.Text(IDC_START_DELAY), u"30");
    EXPECT_EQ(g_pendingEvents, EVT_ENABLE_ALARM);
}

// One display rule: what names the case in SCOPED_TRACE, block edits the default block and check
// asserts on the loaded form.
struct SettingCase {
    const char* what;
    std::function<void(BlockBuilder&)> block;
    std::function<void(DialogRig&)> check;
};

TEST(LoadDeviceParameters, EachSettingIsShownByItsRule) {
    // The time-zone cases below use this to expect index 25 for UTC-00:30 and index 24 for offsets
    // the list lacks, such as +05:45 and +13:00.
    auto selected = [](DialogRig& rig, int id) { return rig.form().GetCurSel(id); };
    // Start delay is stored in seconds and shown in whole minutes, truncated: 119 s shows 1, 120 s
    // shows 2.
    const std::vector<SettingCase> cases = {
        {"119 s is 1 minute", [](BlockBuilder& b) { b.Number(BLOCK_START_DELAY_SECONDS, 119); },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_START_DELAY), u"1"); }},
        {"120 s are 2 minutes", [](BlockBuilder& b) { b.Number(BLOCK_START_DELAY_SECONDS, 120); },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_START_DELAY), u"2"); }},
        {"bits 12 and 13", [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, 3u << 12); },
         [&](DialogRig& rig) {
             // Bits 12 and 13 together give date format 2 and language 1; bits 12 and 14 also give
             // date format 2.
             EXPECT_EQ(selected(rig, IDC_DATE_FORMAT), 2);
             EXPECT_EQ(selected(rig, IDC_REPORT_LANGUAGE), 1);
         }},
        {"bits 12 and 14", [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, 5u << 12); },
         [&](DialogRig& rig) { EXPECT_EQ(selected(rig, IDC_DATE_FORMAT), 2); }},
        {"bit 13 alone", [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, 1u << 13); },
         [&](DialogRig& rig) {
             // Bit 13 without bit 12 leaves both lists at index 0.
             EXPECT_EQ(selected(rig, IDC_DATE_FORMAT), 0);
             EXPECT_EQ(selected(rig, IDC_REPORT_LANGUAGE), 0);
         }},
        {"bit 12 alone", [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, 1u << 12); },
         [&](DialogRig& rig) {
             // Bit 12 alone sets only the language.
             EXPECT_EQ(selected(rig, IDC_DATE_FORMAT), 0);
             EXPECT_EQ(selected(rig, IDC_REPORT_LANGUAGE), 1);
         }},
        {"Fahrenheit without bit 0 is Celsius", [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, SET_FAHRENHEIT); },
         [&](DialogRig& rig) {
             // SET_FAHRENHEIT alone still shows Celsius and disables the unit list. Only together
             // with SET_TEMP_UNIT_SELECTABLE does Fahrenheit show with the list enabled.
             EXPECT_EQ(selected(rig, IDC_TEMP_UNIT), 0);
             EXPECT_FALSE(rig.form().IsWindowEnabled(IDC_TEMP_UNIT));
         }},
        {"Fahrenheit", [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, SET_FAHRENHEIT | SET_TEMP_UNIT_SELECTABLE); },
         [&](DialogRig& rig) {
             EXPECT_EQ(selected(rig, IDC_TEMP_UNIT), 1);
             EXPECT_TRUE(rig.form().IsWindowEnabled(IDC_TEMP_UNIT));
         }},
        {"alarm, no CSV, power save on",
         [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, SET_ALARM_ENABLED).Number(BLOCK_POWER_SAVE, 0); },
         [](DialogRig& rig) {
             // A zero in BLOCK_POWER_SAVE checks the power-save box, and a settings word without
             // SET_EXPORT_CSV leaves CSV unchecked.
             EXPECT_EQ(rig.form().GetCheck(IDC_ENABLE_ALARM), 1);
             EXPECT_EQ(rig.form().GetCheck(IDC_EXPORT_CSV), 0);
             EXPECT_EQ(rig.form().GetCheck(IDC_POWER_SAVE), 1);
         }},
        {"UTC-03:30", [](BlockBuilder& b) { b.Number(BLOCK_TZ_HOURS, -3).Number(BLOCK_TZ_MINUTES, -30); },
         [&](DialogRig& rig) { EXPECT_EQ(rig.form().GetLBText(IDC_TIME_ZONE, selected(rig, IDC_TIME_ZONE)), u"UTC-03:30"); }},
        {"UTC-00:30", [](BlockBuilder& b) { b.Number(BLOCK_TZ_HOURS, 0).Number(BLOCK_TZ_MINUTES, -30); },
         [&](DialogRig& rig) { EXPECT_EQ(selected(rig, IDC_TIME_ZONE), 25); }},
        {"+05:45 is not in the list", [](BlockBuilder& b) { b.Number(BLOCK_TZ_HOURS, 5).Number(BLOCK_TZ_MINUTES, 45); },
         [&](DialogRig& rig) { EXPECT_EQ(selected(rig, IDC_TIME_ZONE), 24); }},
        {"+13:00 is not in the list", [](BlockBuilder& b) { b.Number(BLOCK_TZ_HOURS, 13); },
         [&](DialogRig& rig) { EXPECT_EQ(selected(rig, IDC_TIME_ZONE), 24); }},
        {"CMM through a duct of 0.5 m²",
         [](BlockBuilder& b) {
             // Wind type with unit index 5 (CMM) and a duct area of 50: a stored high of 3000 is
             // expected to show "3.0" while g_ch3High holds about 0.1.
             b.Number(BLOCK_CH3_TYPE, 2).Number(BLOCK_SETTINGS_WORD, 5u << 8).Number(BLOCK_DUCT_AREA, 50)
                 .Number(BLOCK_CH3_HIGH, 3000);
         },
         [](DialogRig& rig) {
             EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"3.0");
             EXPECT_NEAR(g_ch3High, 0.1, 1e-12);
         }},
        {"CFM", [](BlockBuilder& b) {
             // The same block with unit index 6 (CFM) shows 105.9.
             b.Number(BLOCK_CH3_TYPE, 2).Number(BLOCK_SETTINGS_WORD, 6u << 8).Number(BLOCK_DUCT_AREA, 50)
                 .Number(BLOCK_CH3_HIGH, 3000);
         },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"105.9"); }},
        {"km/h", [](BlockBuilder& b) {
             // Wind limits are stored in thousandths of m/s: 10000 is g_ch3High 10.0, and that is
             // shown as 10.0 × 3.6 = 36.0 km/h.
             b.Number(BLOCK_CH3_TYPE, 2).Number(BLOCK_SETTINGS_WORD, 1u << 8).Number(BLOCK_CH3_HIGH, 10000);
         },
         [](DialogRig& rig) {
             EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"36.0");
             EXPECT_DOUBLE_EQ(g_ch3High, 10.0);
         }},
        {"a wind unit beyond the list shows nothing", [](BlockBuilder& b) {
             // Unit index 9 lies past the seven wind units, so the list has no selection and the
             // edit keeps its text, but g_ch3High is still set.
             b.Number(BLOCK_CH3_TYPE, 2).Number(BLOCK_SETTINGS_WORD, 9u << 8).Number(BLOCK_CH3_HIGH, 10000);
         },
         [&](DialogRig& rig) {
             EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"10.0");  // the dialog's default
             EXPECT_EQ(selected(rig, IDC_CH3_UNIT), CB_ERR);
             EXPECT_DOUBLE_EQ(g_ch3High, 10.0);
         }},
        {"foot-candles", [](BlockBuilder& b) { b.Number(BLOCK_SETTINGS_WORD, 1u << 8).Number(BLOCK_CH3_HIGH, 10760); },
         [](DialogRig& rig) {
             // Illuminance is stored in tenths of lux: 10760 is 1076.0 lux, shown as 100.0 in
             // foot-candles (unit index 1).
             EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"100.0");
             EXPECT_DOUBLE_EQ(g_ch3High, 1076.0);
         }},
        {"dB(C) shows decibels", [](BlockBuilder& b) {
             // Noise is in tenths of a decibel: 355 shows 35.5 in dB(C), with no conversion.
             b.Number(BLOCK_CH3_TYPE, 1).Number(BLOCK_SETTINGS_WORD, 1u << 8).Number(BLOCK_CH3_LOW, 355);
         },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_CH3_LOW), u"35.5"); }},
        {"a PDF password with a hyphen is none", [](BlockBuilder& b) { b.Text(BLOCK_PDF_PASSWORD, "ab-12"); },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_PDF_PASSWORD), u""); }},
        {"a bad byte after the NUL counts too", [](BlockBuilder& b) { b.Text(BLOCK_PDF_PASSWORD, std::string("ab\0\xFF", 4)); },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_PDF_PASSWORD), u""); }},
        {"eight letters and digits", [](BlockBuilder& b) { b.Text(BLOCK_PDF_PASSWORD, "Abcd1234"); },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_PDF_PASSWORD), u"Abcd1234"); }},
        {"a full name shows 19 characters", [](BlockBuilder& b) { b.Text(BLOCK_DEVICE_NAME, "ABCDEFGHIJKLMNOPQRST"); },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_DEVICE_NAME), u"ABCDEFGHIJKLMNOPQRS"); }},
        {"a full user information shows 99", [](BlockBuilder& b) { b.Text(BLOCK_USER_INFO, std::string(100, 'u')); },
         [](DialogRig& rig) { EXPECT_EQ(rig.Text(IDC_USER_INFO), std::u16string(99, u'u')); }},
    };
    // Each case gets its own rig and builder. The password cases expect a hyphen, or a bad byte
    // even after the NUL, to blank the field. The name cases expect a full 20-byte name to show 19
    // characters and 100 bytes of user information to show 99.
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        BlockBuilder block;
        c.block(block);
        ASSERT_TRUE(LoadBlock(*rig.dlg, block.Bytes()));
        c.check(rig);
        // None of these loads may raise a message.
        EXPECT_TRUE(rig.messages.Texts().empty());
    }
}

TEST(LoadDeviceParameters, TextsAreReadInTheAnsiCodePage) {
    // Skips rather than fails where the system lacks CP936.
    if (!CodePageAvailable(936)) GTEST_SKIP() << "no CP936 on this system";
    SetAnsiCodePage(936);
    DialogRig rig;
    // The device name bytes are turned into text with the ANSI code page set above, so the
    // expected text holds only under CP936.
    ASSERT_TRUE(LoadBlock(*rig.dlg, BlockBuilder().Text(BLOCK_DEVICE_NAME, "\xCE\xC2\xB6\xC8").Bytes()));
    EXPECT_EQ(rig.Text(IDC_DEVICE_NAME), u"温度");
    // Restored so that later tests use the system's code page.
    SetAnsiCodePage(CP_ACP);
}

// Whatever bytes a logger sends, loading neither crashes nor leaves a list
// with a selection outside its items.
TEST(LoadDeviceParameters, AnyBlockLoadsSafely) {
    // One rig serves all rounds, so each load starts from whatever the previous random block left.
    DialogRig rig;
    // A fixed seed makes a failing round reproducible.
    std::mt19937 random(12345);
    std::vector<uint8_t> block(PARAMETER_BLOCK_SIZE);
    for (int round = 0; round < 300; ++round) {
        for (uint8_t& byte : block) byte = static_cast<uint8_t>(random());
        // Zeroing this byte of the version field lets most random blocks get past the version
        // check and reach the rest of the loader.
        block[BLOCK_MIN_TOOL_VERSION.offset + 1] = 0;  // most blocks pass the version rule
        // Limits the third-channel type to 0 through 3.
        block[BLOCK_CH3_TYPE.offset] %= 4;
        // The result is ignored, because only that the load completes and leaves consistent lists
        // is checked; every fifth round passes false as the third argument.
        LoadBlock(*rig.dlg, block, round % 5 != 0);
        for (int id : {IDC_TIME_ZONE, IDC_DATE_FORMAT, IDC_TEMP_UNIT, IDC_CH3_UNIT, IDC_REPORT_LANGUAGE}) {
            const int selection = rig.form().GetCurSel(id);
            // A list may have no selection, but any selection must index an existing item.
            EXPECT_TRUE(selection == CB_ERR || selection < rig.form().GetCount(id)) << id;
        }
        // The time zone always ends up with a selection, whatever offset the block holds.
        EXPECT_NE(rig.form().GetCurSel(IDC_TIME_ZONE), CB_ERR);
    }
}

}  // namespace
