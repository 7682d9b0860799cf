/*
 * Holds the table of settings a profile can hold, with lookups by profile name and by parameter
 * record code. It also maps other spellings of the temperature units to the items the list shows,
 * and names the controls tied to the alarm. Each entry links a profile name to a dialog control,
 * its kind, its fill pass, the setting giving its unit, a help line, the records that carry it and
 * whether it is secret. The table is built once, on the first call. Descriptions that state ranges
 * or unit lists are composed at that point from the integer-field and third-channel tables.
 */
#include "profile/profile_settings.h"

#include <algorithm>

#include "dialog/control_ids.h"
#include "params/integer_fields.h"
#include "params/parameter_codes.h"
#include "params/third_channel.h"
#include "platform/utf8.h"

namespace {

using K = SettingKind;
using P = FillPass;

// "<what>, 0 to 1440": the values the form takes.
std::string WithRange(std::string_view what, IntegerField which) {
    // The range comes from the integer-field table. A field with min 0 and max 1440 gives "start
    // delay in minutes, 0 to 1440".
    const IntegerFieldInfo& field = FindIntegerField(which);
    return std::string(what) + ", " + std::to_string(field.min) + " to " + std::to_string(field.max);
}

// Each type's name and its list's units, quoted as a profile gives them.
std::string Ch3UnitsOfEachType() {
    std::string text;
    // Types are joined by "; ", and each type's units follow its name, quoted and comma-separated.
    // Two types A (units x, y) and B (unit z) give: A "x", "y"; B "z".
    for (const Ch3TypeInfo& type : Ch3Types()) {
        if (!text.empty()) text += "; ";
        text += type.name;
        // The separator starts as a single space so the first unit follows the name, and becomes
        // ", " for the rest.
        const char* separator = " ";
        for (const Ch3UnitEntry& unit : type.units) {
            text += separator + ('"' + ToUtf8(unit.name) + '"');
            separator = ", ";
        }
    }
    return text;
}

}  // namespace

// Built on first use: descriptions that name ranges or units are made from
// the tables of the libraries below, whatever the order of static start-up.
std::span<const ProfileSettingInfo> ProfileSettings() {
    // A function-local static is built once, on first call, and initialised safely across threads.
    // Pointers returned by the Find functions point into it and stay valid for the program's life.
    // Table order is the order profiles are written in, but the pass decides when FillForm sets
    // each one: report_language and enable_alarm are listed late yet are set first. Each
    // third-channel limit lists three records, one per channel type. pdf_password is the only
    // entry marked secret.
    static const ProfileSettingInfo SETTINGS[] = {
        {"time_zone", IDC_TIME_ZONE, K::List, P::Plain, "",
         "time zone of the logger's clock: \"UTC+12:00\" to \"UTC-12:00\" in steps of 30 minutes",
         {PARAM_TIME_ZONE}, false},
        {"date_format", IDC_DATE_FORMAT, K::List, P::Plain, "",
         "date format: \"DD/MM/YYYY\", \"MM/DD/YYYY\" or \"YYYY/MM/DD\"", {PARAM_DATE_FORMAT}, false},
        {"start_delay", IDC_START_DELAY, K::Integer, P::Plain, "",
         WithRange("start delay in minutes", IntegerField::StartDelay), {PARAM_START_DELAY}, false},
        {"logging_interval", IDC_LOG_INTERVAL, K::Integer, P::Plain, "",
         WithRange("seconds between two records", IntegerField::LogInterval), {PARAM_LOG_INTERVAL}, false},
        {"temperature_unit", IDC_TEMP_UNIT, K::List, P::Plain, "",
         "temperature unit: \"℃\" or \"℉\", also spelt \"°C\", \"deg C\", \"°F\", \"deg F\"", {PARAM_TEMP_UNIT}, false},
        {"temperature_low_alert", IDC_TEMP_LOW, K::Decimal, P::Limits, "temperature_unit",
         "low temperature alert, in the temperature unit", {PARAM_TEMP_LOW}, false},
        {"temperature_high_alert", IDC_TEMP_HIGH, K::Decimal, P::Limits, "temperature_unit",
         "high temperature alert, in the temperature unit", {PARAM_TEMP_HIGH}, false},
        {"humidity_low_alert", IDC_HUM_LOW, K::Decimal, P::Limits, "",
         "low humidity alert in %RH, 0.0 to 100.0", {PARAM_HUM_LOW}, false},
        {"humidity_high_alert", IDC_HUM_HIGH, K::Decimal, P::Limits, "",
         "high humidity alert in %RH, 0.0 to 100.0", {PARAM_HUM_HIGH}, false},
        {"third_channel_unit", IDC_CH3_UNIT, K::List, P::Plain, "",
         "unit of the third channel, an item of the logger's list (" + Ch3UnitsOfEachType() + ")",
         {PARAM_CH3_UNIT}, false},
        {"third_channel_low_alert", IDC_CH3_LOW, K::Decimal, P::Limits, "third_channel_unit",
         "low third-channel alert, in the third channel's unit",
         {PARAM_ILLUM_LOW, PARAM_NOISE_LOW, PARAM_WIND_LOW}, false},
        {"third_channel_high_alert", IDC_CH3_HIGH, K::Decimal, P::Limits, "third_channel_unit",
         "high third-channel alert, in the third channel's unit",
         {PARAM_ILLUM_HIGH, PARAM_NOISE_HIGH, PARAM_WIND_HIGH}, false},
        {"record_led_duty", IDC_RECORD_LED_DUTY, K::Integer, P::Plain, "",
         WithRange("seconds between two flashes of the record LED", IntegerField::RecordLedDuty),
         {PARAM_RECORD_LED_INTERVAL}, false},
        {"alarm_led_duty", IDC_ALARM_LED_DUTY, K::Integer, P::Plain, "",
         WithRange("seconds between two flashes of the alarm LED", IntegerField::AlertLedDuty),
         {PARAM_ALERT_LED_INTERVAL}, false},
        {"report_language", IDC_REPORT_LANGUAGE, K::List, P::Leading, "",
         "language of the report: \"English\" or \"Chinese\"", {PARAM_REPORT_LANGUAGE}, false},
        {"enable_alarm", IDC_ENABLE_ALARM, K::CheckBox, P::Leading, "",
         "true: the logger raises an alarm outside the alert limits", {PARAM_ENABLE_ALARM}, false},
        {"export_csv", IDC_EXPORT_CSV, K::CheckBox, P::Plain, "", "true: the logger also writes a CSV report",
         {PARAM_EXPORT_CSV}, false},
        {"trademark", IDC_TRADEMARK, K::Text, P::Plain, "", "trademark, not empty, up to 20 bytes",
         {PARAM_TRADEMARK}, false},
        {"device_name", IDC_DEVICE_NAME, K::Text, P::Plain, "", "device name, not empty, up to 20 bytes",
         {PARAM_DEVICE_NAME}, false},
        {"user_information", IDC_USER_INFO, K::Text, P::Plain, "", "user information, up to 100 bytes",
         {PARAM_USER_INFO}, false},
        {"website", IDC_WEBSITE, K::Text, P::Plain, "", "website, up to 50 bytes of printable ASCII",
         {PARAM_WEBSITE}, false},
        {"pdf_password", IDC_PDF_PASSWORD, K::Text, P::Plain, "",
         "password of the PDF report: up to 8 digits and English letters, empty for none", {PARAM_PDF_PASSWORD}, true},
    };
    // The array converts to a span over all its entries.
    return SETTINGS;
}

const ProfileSettingInfo* FindProfileSetting(std::string_view name) {
    for (const ProfileSettingInfo& info : ProfileSettings()) {
        // Linear, exact, case-sensitive comparison over the table.
        if (info.name == name) return &info;
    }
    return nullptr;
}

const ProfileSettingInfo* FindRecordSetting(uint8_t code) {
    for (const ProfileSettingInfo& info : ProfileSettings()) {
        // Returns the first entry in table order whose records hold the code; in this table each
        // code appears in one entry only.
        if (std::find(info.records.begin(), info.records.end(), code) != info.records.end()) return &info;
    }
    return nullptr;
}

// The match is exact and case-sensitive, so only the four listed forms are mapped; any other text
// is returned unchanged.
std::u16string CanonicalSpelling(const ProfileSettingInfo& info, std::u16string_view text) {
    // The degree sign and a C look like the one character the list holds in
    // most fonts; "deg C" is what a keyboard without either gives.
    struct OtherSpelling {
        int controlId;
        std::u16string_view typed;
        std::u16string_view item;
    };
    static constexpr OtherSpelling OTHER_SPELLINGS[] = {
        {IDC_TEMP_UNIT, u"°C", u"℃"},
        {IDC_TEMP_UNIT, u"°F", u"℉"},
        {IDC_TEMP_UNIT, u"deg C", u"℃"},
        {IDC_TEMP_UNIT, u"deg F", u"℉"},
    };
    for (const OtherSpelling& other : OTHER_SPELLINGS) {
        // The control id must match too, so "°C" given for any other list stays as typed.
        if (other.controlId == info.controlId && other.typed == text) return std::u16string(other.item);
    }
    return std::u16string(text);
}

// Covers the six alert limits plus both unit lists. FillForm uses it to explain why such a field
// was disabled when the alarm is off.
bool FollowsTheAlarm(const ProfileSettingInfo& info) {
    switch (info.controlId) {
    case IDC_TEMP_HIGH:
    case IDC_TEMP_LOW:
    case IDC_HUM_HIGH:
    case IDC_HUM_LOW:
    case IDC_CH3_HIGH:
    case IDC_CH3_LOW:
    case IDC_TEMP_UNIT:
    case IDC_CH3_UNIT: return true;
    default: return false;
    }
}
