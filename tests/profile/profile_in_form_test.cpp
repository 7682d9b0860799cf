#include <gtest/gtest.h>

#include "dialog/dialog_template.h"
#include "dialog/form_values.h"
#include "profile/profile_comparison.h"
#include "profile/profile_in_form.h"
#include "profile/profile_json.h"
#include "support/block_builder.h"
#include "support/dialog_rig.h"

namespace {

// A dialog with a logger loaded, whose form a profile goes into.
struct LoadedDialog {
    explicit LoadedDialog(const BlockBuilder& block = BlockBuilder()) {
        rig.PlugAndLoad(SimLogger(block.Bytes()));
        rig.Tick();
    }
    FillResult Fill(const Profile& profile) { return FillForm(profile, rig.form(), [this] { rig.Tick(); }); }
    CUSBDlg& dlg() { return *rig.dlg; }
    DialogRig rig;
};

Profile Parsed(const std::string& settings) {
    const ParsedProfile read = ParseProfile(
        R"({"format": "datalogger-config profile", "version": 1, "settings": {)" + settings + "}}", "p.json");
    EXPECT_TRUE(read.ok()) << read.error;
    return read.profile;
}

// A profile taken from one logger's form and put into the form of another
// logger of the same kind makes that form show every setting as the first
// did, and the form passes validation.
TEST(ProfileForm, SettingsTakenFromOneFormFillAnother) {
    constexpr uint32_t KMH = 1u << 8;
    BlockBuilder source;
    source.Number(BLOCK_CH3_TYPE, 2).Number(BLOCK_CH3_RANGE_MAX, 30000).Number(BLOCK_CH3_LOW, 1500)
        .Number(BLOCK_CH3_HIGH, 25000)
        .Number(BLOCK_SETTINGS_WORD, SET_TEMP_UNIT_SELECTABLE | SET_FAHRENHEIT | SET_ALARM_ENABLED |
                                         SET_LANGUAGE_CHINESE | (1u << 13) | KMH)
        .Number(BLOCK_TZ_HOURS, -3).Number(BLOCK_TZ_MINUTES, -30).Number(BLOCK_START_DELAY_SECONDS, 300)
        .Number(BLOCK_LOG_INTERVAL_SECONDS, 30).Number(BLOCK_TEMP_LOW, -123).Number(BLOCK_TEMP_HIGH, 456)
        .Number(BLOCK_HUM_LOW, 105).Number(BLOCK_HUM_HIGH, 905).Number(BLOCK_ALERT_LED_INTERVAL, 5)
        .Number(BLOCK_RECORD_LED_INTERVAL, 7).Text(BLOCK_DEVICE_NAME, "Freezer 12").Text(BLOCK_TRADEMARK, "ACME")
        .Text(BLOCK_USER_INFO, "Line one").Text(BLOCK_WEBSITE, "acme.example").Text(BLOCK_PDF_PASSWORD, "Pw12");
    BlockBuilder target;
    target.Number(BLOCK_CH3_TYPE, 2).Number(BLOCK_CH3_RANGE_MAX, 30000);
    Profile profile;
    {
        LoadedDialog from(source);
        profile = ProfileFromForm(from.rig.form());
    }
    ASSERT_EQ(profile.settings.size(), ProfileSettings().size());
    const ParsedProfile read = ParseProfile(ProfileToJson(profile), "p.json");
    ASSERT_TRUE(read.ok()) << read.error;

    LoadedDialog to(target);
    ASSERT_TRUE(to.Fill(read.profile).ok());
    to.rig.Tick();

    EXPECT_EQ(ProfileToJson(ProfileFromForm(to.rig.form())), ProfileToJson(profile));
    EXPECT_TRUE(CompareProfileWithForm(read.profile, to.rig.form()).empty());
    EXPECT_TRUE(to.dlg().ValidateForm());
    EXPECT_EQ(to.rig.messages.Texts(), std::vector<std::u16string>{});
}

// One list value that the form's lists do not hold refuses the profile, and
// the form keeps every value; the third channel's units are the loaded
// logger's.
TEST(ProfileForm, AValueNotInItsListChangesNothing) {
    LoadedDialog dialog;
    const std::string before = ProfileToJson(ProfileFromForm(dialog.rig.form()));
    const Profile profile = Parsed(
        R"("time_zone": "UTC+05:45", "start_delay": "5", "third_channel_unit": "km/h", "enable_alarm": true,
           "date_format": "YYYY/MM/DD")");

    const FillResult result = dialog.Fill(profile);

    EXPECT_EQ(result.error,
              "p.json: settings.time_zone: \"UTC+05:45\" is not in the list: one of 49 items from \"UTC+12:00\" "
              "to \"UTC-12:00\"\n"
              "p.json: settings.third_channel_unit: \"km/h\" is not in the list: one of \"Lux\", \"Fc\"");
    EXPECT_EQ(ProfileToJson(ProfileFromForm(dialog.rig.form())), before);
}

// Limits are given in the units the profile names: the units are picked and
// shown before the limits are typed, so the typed limits stand and are read
// in those units. The alarm, off on the logger, is switched on first, which
// enables the limits.
TEST(ProfileForm, UnitsComeBeforeTheirLimits) {
    LoadedDialog dialog;
    ASSERT_FALSE(dialog.rig.form().IsWindowEnabled(IDC_TEMP_LOW));
    const Profile profile = Parsed(
        R"("temperature_low_alert": "41.0", "temperature_high_alert": "95.0", "temperature_unit": "℉",
           "third_channel_low_alert": "5.0", "third_channel_high_alert": "50.0", "third_channel_unit": "Fc",
           "enable_alarm": true)");

    ASSERT_TRUE(dialog.Fill(profile).ok());
    dialog.rig.Tick();

    for (const auto& [id, text] : {std::pair{IDC_TEMP_LOW, u"41.0"}, std::pair{IDC_TEMP_HIGH, u"95.0"},
                                   std::pair{IDC_CH3_LOW, u"5.0"}, std::pair{IDC_CH3_HIGH, u"50.0"}}) {
        EXPECT_EQ(dialog.rig.Text(id), text);
    }
    ASSERT_TRUE(dialog.dlg().ValidateForm());
    EXPECT_DOUBLE_EQ(g_tempLowC, 5.00001);
    EXPECT_DOUBLE_EQ(g_tempHighC, 35.00001);
    EXPECT_DOUBLE_EQ(g_ch3Low, 5.0 * 10.76 + 0.0001);
}

// With the alarm left off the limits stay disabled: they are named, and the
// rest of the profile is set.
TEST(ProfileForm, ADisabledFieldIsNamedAndTheRestIsSet) {
    LoadedDialog dialog;
    const Profile profile = Parsed(R"("humidity_low_alert": "30.0", "website": "new.example")");

    const FillResult result = dialog.Fill(profile);

    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.notSet,
              std::vector<std::string>{"p.json: settings.humidity_low_alert: not set to \"30.0\": the field is disabled: "
                                       "the logger's alarm is off; set \"enable_alarm\": true"});
    EXPECT_EQ(dialog.rig.Text(IDC_WEBSITE), u"new.example");
}

// A number where the form takes a number, or another spelling of a
// temperature unit, is read as the text a person would type for it: the form
// shows that text, checks it as it checks the text (accepted or refused with
// the same message), and a profile is written with that text.
TEST(ProfileForm, NumbersAndOtherSpellingsAreTakenAsTheirText) {
    const struct {
        const char* typed;
        const char* asText;
        bool accepted;
    } cases[] = {
        {R"("start_delay": 45)", R"("start_delay": "45")", true},
        {R"("start_delay": 5000)", R"("start_delay": "5000")", false},
        {R"("start_delay": 45.0)", R"("start_delay": "45.0")", false},
        {R"("logging_interval": 6e1)", R"("logging_interval": "60.0")", false},
        {R"("logging_interval": 18446744073709551615)", R"("logging_interval": "18446744073709551615")", false},
        {R"("record_led_duty": -1)", R"("record_led_duty": "-1")", false},
        {R"("temperature_low_alert": -2)", R"("temperature_low_alert": "-2")", true},
        {R"("humidity_low_alert": 0.1)", R"("humidity_low_alert": "0.1")", true},
        {R"("humidity_high_alert": 1e2)", R"("humidity_high_alert": "100")", true},
        {R"("humidity_high_alert": 100.5)", R"("humidity_high_alert": "100.5")", false},
        {R"("humidity_high_alert": 55.25)", R"("humidity_high_alert": "55.25")", true},
        {R"("humidity_high_alert": 1e-7)", R"("humidity_high_alert": "1e-07")", false},
        {R"("temperature_unit": "°F", "temperature_high_alert": 95)",
         R"("temperature_unit": "℉", "temperature_high_alert": "95")", true},
        {R"("temperature_unit": "deg F")", R"("temperature_unit": "℉")", true},
        {R"("temperature_unit": "°C", "temperature_high_alert": 35.5)",
         R"("temperature_unit": "℃", "temperature_high_alert": "35.5")", true},
        {R"("temperature_unit": "deg C")", R"("temperature_unit": "℃")", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Profile typed = Parsed(std::string(c.typed) + R"(, "enable_alarm": true)");
        const Profile asText = Parsed(std::string(c.asText) + R"(, "enable_alarm": true)");
        EXPECT_EQ(ProfileToJson(typed), ProfileToJson(asText));

        std::vector<std::u16string> messages[2];
        std::string shown[2];
        for (int i = 0; i < 2; ++i) {
            LoadedDialog dialog;
            ASSERT_TRUE(dialog.Fill(i == 0 ? typed : asText).ok());
            dialog.rig.Tick();
            EXPECT_EQ(dialog.dlg().ValidateForm(), c.accepted);
            messages[i] = dialog.rig.messages.Texts();
            shown[i] = ProfileToJson(ProfileFromForm(dialog.rig.form()));
        }
        EXPECT_EQ(messages[0], messages[1]);
        EXPECT_EQ(messages[0].empty(), c.accepted);
        EXPECT_EQ(shown[0], shown[1]);
    }
}

TEST(ProfileForm, ComparesAsTheWindowShowsTheValues) {
    Form form(MainDialogTemplate());
    form.SetCurSel(IDC_DATE_FORMAT, 0);
    form.SetWindowText(IDC_START_DELAY, u"30");
    form.SetWindowText(IDC_HUM_LOW, u"20.0");
    form.SetWindowText(IDC_WEBSITE, u"www.example.com");
    const Profile profile = Parsed(
        R"("date_format": "YYYY/MM/DD", "start_delay": "030", "humidity_low_alert": "20",
           "website": "WWW.example.com", "enable_alarm": true)");

    std::vector<std::tuple<std::string_view, SettingValue, SettingValue>> differences;
    for (const SettingDifference& d : CompareProfileWithForm(profile, form)) {
        differences.emplace_back(d.info->name, d.shown, d.profile);
    }

    EXPECT_EQ(differences, (std::vector<std::tuple<std::string_view, SettingValue, SettingValue>>{
                               {"date_format", u"DD/MM/YYYY", u"YYYY/MM/DD"},
                               {"enable_alarm", false, true},
                               {"website", u"www.example.com", u"WWW.example.com"},
                           }));
}

}  // namespace
