#pragma once

#include <vector>

#include "platform/dialog_controls.h"
#include "profile/profile.h"

// A setting the form shows otherwise than the profile holds it.
struct SettingDifference {
    const ProfileSettingInfo* info;
    SettingValue shown;    // what the form (the logger loaded) shows
    SettingValue profile;  // what the profile holds
    // A limit given in another unit than the logger's: which each side is in
    // ("logger in ℃, profile in ℉"); empty otherwise.
    std::string units;
};

// The profile's settings that differ from the form, in the table's order.
// Numbers compare as the window shows them: whole numbers by value ("030"
// is 30), the alert limits to one decimal ("2" is "2.0"). A limit given in
// another unit than the logger's compares by the number the tool would
// write for each side, so that the rounding of a conversion makes no
// difference; one that differs names both units, and so does an air-flow
// limit, which cannot be compared without the logger's duct.
std::vector<SettingDifference> CompareProfileWithForm(const Profile& profile, const Form& form);
