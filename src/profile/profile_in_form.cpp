/*
 * Moves settings between a profile and the dialog's controls. ShownValue reads one control
 * according to its kind, and ProfileFromForm collects every setting through it. FillForm first
 * checks every profile value with Misfit and, if any does not fit, returns without touching the
 * form. Otherwise it applies the settings pass by pass with Apply, calling betweenPasses before
 * the Plain and Limits passes so the dialog's own reactions land before later settings are typed.
 * Apply compares with ShownValue first, so a control that already shows the value is never
 * touched.
 */
#include "profile/profile_in_form.h"

#include <algorithm>

#include "dialog/control_ids.h"
#include "platform/utf8.h"

namespace {

// Where the list shows `item`; -1 when it does not hold it.
int ItemIndex(const Control& list, const std::u16string& item) {
    // The match is exact, so another spelling of an item must be mapped to the list's own text
    // before it gets here.
    const auto at = std::find(list.items.begin(), list.items.end(), item);
    return at == list.items.end() ? -1 : static_cast<int>(at - list.items.begin());
}

std::string AllowedItems(const std::vector<std::u16string>& items) {
    auto quoted = [](const std::u16string& item) { return JsonText(item); };
    if (items.empty()) return "the list is empty";
    // The time zones are too many to name one by one.
    if (items.size() > 8) {
        return "one of " + std::to_string(items.size()) + " items from " + quoted(items.front()) + " to " +
               quoted(items.back());
    }
    std::string text = "one of ";
    for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + quoted(items[i]);
    return text;
}

// Why the value cannot go into this form; empty when it can.
std::string Misfit(const ProfileSetting& s, const Form& form) {
    const bool tick = std::holds_alternative<bool>(s.value);
    // A bool for a list or edit, or a string for a check box, is refused here before the kinds are
    // used below.
    if (tick != (s.info->kind == SettingKind::CheckBox)) {
        return tick ? "must be a string, not " + JsonText(s.value) : "must be true or false, not " + JsonText(s.value);
    }
    // Only lists are checked in advance; an edit's text is left to the form, which checks it as it
    // checks any typing.
    if (s.info->kind != SettingKind::List) return {};
    const Control list = form.Get(s.info->controlId);
    // Checked against the items the list holds right now, so whether a unit fits depends on the
    // logger loaded.
    if (ItemIndex(list, std::get<std::u16string>(s.value)) >= 0) return {};
    return JsonText(s.value) + " is not in the list: " + AllowedItems(list.items);
}

// Sets one setting as a user would; false when its field is disabled.
bool Apply(const ProfileSetting& s, Form& form) {
    const int id = s.info->controlId;
    // An unchanged value counts as set even when its field is disabled, so it never appears in
    // notSet.
    if (ShownValue(form, *s.info) == s.value) return true;
    if (!form.IsWindowEnabled(id)) return false;
    switch (s.info->kind) {
    case SettingKind::List:
        form.UserPicks(id, ItemIndex(form.Get(id), std::get<std::u16string>(s.value)));
        break;
    case SettingKind::CheckBox:
        // A click toggles the tick; since the shown tick differs from the wanted one, one click
        // reaches it.
        form.UserClicks(id);
        break;
    default:
        form.UserTypes(id, std::get<std::u16string>(s.value));
        break;
    }
    return true;
}

}  // namespace

SettingValue ShownValue(const Form& form, const ProfileSettingInfo& info) {
    const int id = info.controlId;
    switch (info.kind) {
    case SettingKind::List: return form.GetLBText(id, form.GetCurSel(id));
    case SettingKind::CheckBox: return form.GetCheck(id) != 0;
    default: return form.GetWindowText(id);
    }
}

Profile ProfileFromForm(const Form& form) {
    Profile profile;
    for (const ProfileSettingInfo& info : ProfileSettings()) {
        // A list with nothing selected is left out rather than saved as empty text, which Misfit
        // would later check against the list's items.
        if (info.kind == SettingKind::List && form.GetCurSel(info.controlId) == CB_ERR) continue;
        profile.Set(info, ShownValue(form, info));
    }
    return profile;
}

FillResult FillForm(const Profile& profile, Form& form, const std::function<void()>& betweenPasses) {
    FillResult result;
    const std::string source = SourcePrefix(profile);
    for (const ProfileSetting& s : profile.settings) {
        const std::string misfit = Misfit(s, form);
        if (misfit.empty()) continue;
        result.error += (result.error.empty() ? "" : "\n") + source + "settings." + std::string(s.info->name) +
                        ": " + misfit;
        result.refused.push_back({std::string(s.info->name), misfit});
    }
    // Any misfit stops here, before the first pass, so a refused profile leaves the form exactly
    // as it was.
    if (!result.error.empty()) return result;

    for (const FillPass pass : {FillPass::Leading, FillPass::Plain, FillPass::Limits}) {
        // betweenPasses runs twice, before Plain and before Limits, never before Leading.
        if (pass != FillPass::Leading && betweenPasses) betweenPasses();
        for (const ProfileSetting& s : profile.settings) {
            if (s.info->pass != pass || Apply(s, form)) continue;
            // The logger's alarm is off and the profile does not turn it on.
            const bool alarmOff = FollowsTheAlarm(*s.info) && form.GetCheck(IDC_ENABLE_ALARM) == 0;
            const std::string why = "not set to " + JsonText(s.value) + ": the field is disabled" +
                                    (alarmOff ? ": the logger's alarm is off; set \"enable_alarm\": true" : "");
            result.notSet.push_back(source + "settings." + std::string(s.info->name) + ": " + why);
            result.refused.push_back({std::string(s.info->name), why});
        }
    }
    return result;
}
