#include "profile/profile_comparison.h"

#include <cstdint>
#include <limits>

#include "params/field_validators.h"
#include "platform/format_text.h"
#include "profile/profile_form.h"

namespace {

// The text as the window would show the number in it; unchanged when it is
// not a number.
std::u16string AsShown(SettingKind kind, const std::u16string& text) {
    if (kind == SettingKind::Integer) {
        int32_t value = 0;
        const auto lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
        if (ValidateInteger(text, value, lowest, highest) == VALID_OK) return FormatText(u"%d", {value});
    }
    if (kind == SettingKind::Decimal) {
        double value = 0;
        const double widest = std::numeric_limits<double>::max();
        if (ValidateDecimal(text, value, -widest, widest) == VALID_OK) return FormatText(u"%1.1f", {value});
    }
    return text;
}

bool SameAsShown(const ProfileSettingInfo& info, const SettingValue& shown, const SettingValue& wanted) {
    const auto* shownText = std::get_if<std::u16string>(&shown);
    const auto* wantedText = std::get_if<std::u16string>(&wanted);
    if (shownText == nullptr || wantedText == nullptr) return shown == wanted;
    return AsShown(info.kind, *shownText) == AsShown(info.kind, *wantedText);
}

}  // namespace

std::vector<SettingDifference> CompareProfileWithForm(const Profile& profile, const Form& form) {
    std::vector<SettingDifference> differences;
    for (const ProfileSetting& s : profile.settings) {
        const SettingValue shown = ShownValue(form, *s.info);
        if (!SameAsShown(*s.info, shown, s.value)) differences.push_back({s.info, shown, s.value});
    }
    return differences;
}
