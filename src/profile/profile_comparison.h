#pragma once

#include <vector>

#include "platform/form.h"
#include "profile/profile.h"

// A setting the form shows otherwise than the profile holds it.
struct SettingDifference {
    const ProfileSettingInfo* info;
    SettingValue shown;    // what the form (the logger loaded) shows
    SettingValue profile;  // what the profile holds
};

// The profile's settings that differ from the form, in the table's order.
// Numbers compare as the window shows them: whole numbers by value ("030"
// is 30), the alert limits to one decimal ("2" is "2.0"), each in the unit
// its side shows, so a limit in another unit differs as the unit does.
std::vector<SettingDifference> CompareProfileWithForm(const Profile& profile, const Form& form);
