#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "profile/profile_settings.h"

// A setting as the window shows it: the text of a list's selected item or of
// an edit, or the tick of a check box.
using SettingValue = std::variant<std::u16string, bool>;

struct ProfileSetting {
    const ProfileSettingInfo* info;
    SettingValue value;
};

// Some or all of the form's settings, each at most once, in the order of the
// settings table.
struct Profile {
    // Where the profile was read from, for messages; empty for one taken
    // from a form.
    std::string source;
    std::vector<ProfileSetting> settings;

    const ProfileSetting* Find(std::string_view name) const;
    // Adds the setting, or replaces its value, keeping the table's order.
    void Set(const ProfileSettingInfo& info, SettingValue value);
};

// The value as it is written in a profile (JSON), for messages.
std::string JsonText(const SettingValue& value);

// "file: " when the profile came from a file; messages begin with it.
std::string SourcePrefix(const Profile& profile);
