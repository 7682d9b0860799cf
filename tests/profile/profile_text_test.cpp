/*
 * Tests how ParseProfile refuses text and how ProfileToJson writes a profile back. Each refused
 * text has its exact message, prefixed with the source name and, for syntax problems, with a line
 * and column. Several problems in one text are all reported, one per line and in file order.
 * Settings read are kept in the settings table's order rather than the file's, and a setting's
 * description tells what values it takes. WithSettings wraps a settings body in a valid header, so
 * each case varies only what it means to.
 */
#include <gtest/gtest.h>

#include <string>

#include "profile/profile_json.h"
#include "profile/profile_settings.h"

namespace {

// The closing brace of the settings object and of the whole object are appended, so the settings
// text must be a bare list of members.
std::string WithSettings(const std::string& settings) {
    return R"({"format": "datalogger-config profile", "version": 1, "settings": {)" + settings + "}}";
}

// One refused input: a label shown by SCOPED_TRACE, the text parsed, and the whole error message
// expected for it.
struct BadText {
    const char* what;
    std::string text;
    std::string error;
};

TEST(ProfileText, RefusedProfilesSayWhereAndWhy) {
    // Some cases hold several faults at once, such as the misspelt top-level name that also leaves
    // "settings" missing, so their expected error has one line per fault.
    const std::vector<BadText> cases = {
        {"not JSON", "{\"format\": \"datalogger-config profile\",\n  \"version\": 1,\n",
         "p.json: line 3, column 1: syntax error while parsing object key - unexpected end of input; "
         "expected string literal"},
        {"not UTF-8", WithSettings("\"website\": \"ab\xff\""),
         "p.json: line 1, column 82: not UTF-8 text"},
        // The library quotes what it read, up to the first byte of the ℃.
        {"not JSON, within a character", WithSettings("\"website\" ℃"),
         "p.json: line 1, column 78: syntax error while parsing object separator - invalid literal; "
         "last read: '\"website\" \xEF\xBF\xBD'; expected ':'"},
        {"not an object", "[]", "p.json: a profile is a JSON object, not an array"},
        {"a number beyond a double", R"({"format": "datalogger-config profile", "version": 1e400, "settings": {}})",
         "p.json: number overflow parsing '1e400'"},
        {"no format", R"({"version": 1, "settings": {}})",
         "p.json: not a profile: \"format\" must be \"datalogger-config profile\""},
        {"another format", R"({"format": "other", "version": 1, "settings": {}})",
         "p.json: not a profile: \"format\" must be \"datalogger-config profile\""},
        {"a version in quotes", R"({"format": "datalogger-config profile", "version": "1", "settings": {}})",
         "p.json: \"version\" must be a whole number (1)"},
        {"a newer version", R"({"format": "datalogger-config profile", "version": 2, "settings": {}})",
         "p.json: version 2 is not one this tool reads (1)"},
        {"a misspelt top-level name", R"({"format": "datalogger-config profile", "version": 1, "setings": {}})",
         "p.json: unknown name \"setings\" (a profile holds \"format\", \"version\" and \"settings\")\n"
         "p.json: \"settings\" must be an object of settings"},
        {"a setting given twice", WithSettings(R"("website": "a", "website": "b")"),
         "p.json: \"website\" is given twice"},
        {"unknown names and wrong types, all of them",
         WithSettings(R"("time_zon": "UTC+08:00", "enable_alarm": "yes", "start_delay": true, "website": null,
                         "trademark": ["a"], "export_csv": 1, "log_interval": "60", "colour": "red",
                         "date_format": 2)"),
         "p.json: settings: unknown setting \"time_zon\"; did you mean \"time_zone\"?\n"
         "p.json: settings.enable_alarm: must be true or false, not \"yes\"\n"
         "p.json: settings.start_delay: must be a number or a string, not true\n"
         "p.json: settings.website: must be a string, not null\n"
         "p.json: settings.trademark: must be a string, not an array\n"
         "p.json: settings.export_csv: must be true or false, not 1\n"
         "p.json: settings: unknown setting \"log_interval\"; did you mean \"logging_interval\"?\n"
         "p.json: settings: unknown setting \"colour\"\n"
         "p.json: settings.date_format: must be a string: write \"2\", not 2"},
    };
    // SCOPED_TRACE adds the case's label to every failure inside the loop, so a failing case is
    // named.
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the error text is compared; a refused profile's contents are not checked.
        EXPECT_EQ(ParseProfile(c.text, "p.json").error, c.error);
    }
}

// A profile holds what it names, in the table's order whatever the file's,
// and is written back as it was read.
TEST(ProfileText, ReadsSomeSettingsAndWritesThemBackInTableOrder) {
    // The file gives enable_alarm before temperature_unit; an empty password is still a setting
    // that is held.
    const std::string text = WithSettings(
        R"("enable_alarm": true, "temperature_unit": "℉", "device_name": "Kühlraum \"3\"", "pdf_password": "")");
    const ParsedProfile read = ParseProfile(text, "p.json");
    ASSERT_TRUE(read.ok()) << read.error;
    std::vector<std::string> names;
    for (const ProfileSetting& s : read.profile.settings) names.emplace_back(s.info->name);
    // temperature_unit now comes first, which is table order rather than the file's order.
    EXPECT_EQ(names, (std::vector<std::string>{"temperature_unit", "enable_alarm", "device_name", "pdf_password"}));
    EXPECT_EQ(read.profile.Find("temperature_unit")->value, SettingValue(u"℉"));
    EXPECT_EQ(read.profile.Find("device_name")->value, SettingValue(u"Kühlraum \"3\""));
    EXPECT_EQ(read.profile.Find("enable_alarm")->value, SettingValue(true));
    // Find gives nullptr for a setting the profile does not name.
    EXPECT_EQ(read.profile.Find("website"), nullptr);

    // The output is indented by two spaces and ends in a newline. Non-ASCII text is written as it
    // is, while the inner quotes stay escaped.
    EXPECT_EQ(ProfileToJson(read.profile), R"({
  "format": "datalogger-config profile",
  "version": 1,
  "settings": {
    "temperature_unit": "℉",
    "enable_alarm": true,
    "device_name": "Kühlraum \"3\"",
    "pdf_password": ""
  }
}
)");
}

// The lines that tell a person what a setting takes: its range, or the units
// of each third-channel type.
TEST(ProfileText, ASettingIsDescribedWithWhatItTakes) {
    const struct {
        const char* name;
        const char* description;
    } cases[] = {
        {"start_delay", "start delay in minutes, 0 to 1440"},
        {"logging_interval", "seconds between two records, 1 to 86400"},
        {"record_led_duty", "seconds between two flashes of the record LED, 0 to 60"},
        {"alarm_led_duty", "seconds between two flashes of the alarm LED, 0 to 60"},
        {"third_channel_unit",
         "unit of the third channel, an item of the logger's list (illuminance \"Lux\", \"Fc\"; "
         "noise \"dB(A)\", \"dB(C)\"; wind speed \"m/s\", \"km/h\", \"ft/min\", \"knot\", \"MPH\", \"CMM\", \"CFM\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // FindProfileSetting gives nullptr for an unknown name, which the assertion stops before
        // it is dereferenced.
        const ProfileSettingInfo* info = FindProfileSetting(c.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->description, c.description);
    }
}

}  // namespace
