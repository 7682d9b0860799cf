#pragma once

#include <string>
#include <string_view>

#include "profile/profile.h"

// A profile is a JSON object in UTF-8:
//   { "format": "datalogger-config profile", "version": 1,
//     "settings": { "time_zone": "UTC+08:00", "enable_alarm": true, ... } }
// with the names of the settings table, each value a string or, for a check
// box, true or false. A whole-number or decimal setting also takes a JSON
// number, and a list some other spellings of its items; both are read as the
// text the form shows, and written back as that text.
inline constexpr std::string_view PROFILE_FORMAT = "datalogger-config profile";
inline constexpr int PROFILE_VERSION = 1;

// A profile read from text, or why not.
struct ParsedProfile {
    Profile profile;
    // Every problem found, one line each, each beginning with the source's
    // name; empty when the profile was read.
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads a profile. `sourceName` (the file's name) begins every message.
// Whether a list's value is one of its items is left to the form the
// profile is put into (the third channel's units depend on the logger).
ParsedProfile ParseProfile(std::string_view text, std::string_view sourceName);

// The profile as JSON text, settings in the table's order, ending in a newline.
std::string ProfileToJson(const Profile& profile);
