#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_controls.h"
#include "profile/profile.h"

// What a setting's control shows: the selected item's text (empty when
// nothing is selected), the edit's text, or the tick.
SettingValue ShownValue(const Form& form, const ProfileSettingInfo& info);

// Every setting as the form shows it; a list with nothing selected is left
// out.
Profile ProfileFromForm(const Form& form);

// One setting the form would not take: its profile name and why.
struct SettingRefusal {
    std::string setting;
    std::string reason;
};

struct FillResult {
    // Why the profile does not fit the form, one line each; when set, the
    // form was not changed at all.
    std::string error;
    // The settings that were not set because their field was disabled when
    // their turn came (the alarm off, the settings locked, a unit the logger
    // fixes), one line each; every other setting was set.
    std::vector<std::string> notSet;
    // The settings of `error` and `notSet`, each with its reason alone.
    std::vector<SettingRefusal> refused;
    bool ok() const { return error.empty() && notSet.empty(); }
};

// Puts the profile into the form as a user would: picks, types and clicks,
// each only where the form shows another value, so the dialog's handlers see
// what they see from a person. Settings the profile does not hold keep what
// the form shows.
//
// First every list value is checked against the items the form's list holds
// now (the third channel's units are those of the logger loaded); one that is
// not there refuses the whole profile. Then the settings are set in the
// passes of the table; `betweenPasses`, when given, lets the dialog do the
// work the changes so far have set off (run one timer tick), so that the
// alarm has enabled the limits and the units have rewritten them before the
// limits are typed.
FillResult FillForm(const Profile& profile, Form& form, const std::function<void()>& betweenPasses = {});
