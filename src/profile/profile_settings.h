#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The form's settings that a profile holds, under the names a profile gives
// them. The logger's identity (device ID, firmware, battery) and what no
// record carries (the timed start, power save, the lock) are not settings of
// a profile.

enum class SettingKind {
    List,      // the text of one of the list's items
    Text,      // an edit's text
    Integer,   // an edit's text, a whole number
    Decimal,   // an edit's text, a number with one decimal
    CheckBox,  // true when ticked
};

// When FillForm sets a setting. The dialog reacts to some changes on its next
// tick, and what it does there must come before the settings of a later pass:
// ticking the alarm enables the limits, a report language picks the date
// format of an older logger, and a unit rewrites its limits in that unit.
enum class FillPass { Leading, Plain, Limits };

struct ProfileSettingInfo {
    std::string_view name;
    int controlId;
    SettingKind kind;
    FillPass pass;
    // The setting whose unit the value is given in; empty for none.
    std::string_view unitSetting;
    // One line for the README and --help.
    std::string description;
    // The parameter records that carry it (the third channel's limits have
    // one for each type of channel).
    std::vector<uint8_t> records;
    // Never shown, logged or compared aloud: only whether it is set or differs.
    bool secret = false;
};

// Every setting, in the order profiles are written in.
std::span<const ProfileSettingInfo> ProfileSettings();

// The alert limits and the units they are given in: the window enables them
// only while the alarm is on, and a logger with its alarm off takes none.
bool FollowsTheAlarm(const ProfileSettingInfo& info);

// The value as the form shows it: `text` itself, or the item that another
// spelling people type stands for ("°C" and "deg C" for "℃").
std::u16string CanonicalSpelling(const ProfileSettingInfo& info, std::u16string_view text);

// nullptr when no setting has this name.
const ProfileSettingInfo* FindProfileSetting(std::string_view name);

// The setting a parameter record carries; nullptr for a record that carries
// none of a profile's.
const ProfileSettingInfo* FindRecordSetting(uint8_t code);
