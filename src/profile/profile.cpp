/*
 * Looks up and edits a profile's settings, and formats values and sources for messages. Set keeps
 * settings in settings-table order by each info's index in ProfileSettings().
 */
#include "profile/profile.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/utf8.h"

const ProfileSetting* Profile::Find(std::string_view name) const {
    for (const ProfileSetting& s : settings) {
        if (s.info->name == name) return &s;
    }
    return nullptr;
}

void Profile::Set(const ProfileSettingInfo& info, SettingValue value) {
    const auto table = ProfileSettings();
    auto position = [&](const ProfileSettingInfo* i) { return i - table.data(); };
    // The first setting at or after the info's place; it is replaced if it is that info, otherwise
    // the new one goes in before it, so there are no duplicates and the order holds.
    auto at = std::find_if(settings.begin(), settings.end(),
                           [&](const ProfileSetting& s) { return position(s.info) >= position(&info); });
    if (at != settings.end() && at->info == &info) {
        at->value = std::move(value);
    } else {
        settings.insert(at, {&info, std::move(value)});
    }
}

std::string JsonText(const SettingValue& value) {
    if (const bool* tick = std::get_if<bool>(&value)) return *tick ? "true" : "false";
    // A quoted, escaped JSON string of the UTF-8 text.
    return nlohmann::json(ToUtf8(std::get<std::u16string>(value))).dump();
}

std::string SourcePrefix(const Profile& profile) {
    return profile.source.empty() ? std::string() : profile.source + ": ";
}
