#include "profile/profile_comparison.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "params/alert_conversions.h"
#include "params/field_validators.h"
#include "params/third_channel.h"
#include "platform/format_text.h"
#include "platform/utf8.h"
#include "profile/profile_in_form.h"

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

// The number the record carries for an alert limit typed as `text` in the
// unit the list names `unit`, as the dialog scales it: tenths of a degree
// Celsius, tenths of a lux or decibel, thousandths of a metre per second.
// None when the text is not a number, or for an air flow, which the logger
// keeps through its duct's area, not known here.
std::optional<int64_t> WrittenNumber(const std::u16string& text, const std::u16string& unit) {
    double value = 0;
    const double widest = std::numeric_limits<double>::max();
    if (ValidateDecimal(text, value, -widest, widest) != VALID_OK) return std::nullopt;
    if (unit == u"℃" || unit == u"℉") {
        return RecordNumber((unit == u"℉" ? CelsiusFromFahrenheitEntry(value) : value) * 10);
    }
    for (const Ch3TypeInfo& type : Ch3Types()) {
        for (const Ch3UnitEntry& entry : type.units) {
            if (entry.name != unit) continue;
            if (IsAirFlow(entry.unit)) return std::nullopt;
            return RecordNumber(EnteredToStored(entry.unit, value) * type.rawPerBase);
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<SettingDifference> CompareProfileWithForm(const Profile& profile, const Form& form) {
    std::vector<SettingDifference> differences;
    for (const ProfileSetting& s : profile.settings) {
        const SettingValue shown = ShownValue(form, *s.info);
        const ProfileSettingInfo* unit = s.info->unitSetting.empty() ? nullptr : FindProfileSetting(s.info->unitSetting);
        const SettingValue shownUnit = unit ? ShownValue(form, *unit) : SettingValue();
        const ProfileSetting* given = unit ? profile.Find(unit->name) : nullptr;
        const SettingValue wantedUnit = given ? given->value : shownUnit;
        if (unit == nullptr || shownUnit == wantedUnit) {
            if (!SameAsShown(*s.info, shown, s.value)) differences.push_back({s.info, shown, s.value, {}});
            continue;
        }
        const std::string units =
            "logger in " + ToUtf8(std::get<std::u16string>(shownUnit)) + ", profile in " +
            ToUtf8(std::get<std::u16string>(wantedUnit));
        // Each side as the tool would write it: a limit the conversion
        // rounds to the logger's own number is no difference.
        const std::optional<int64_t> logger =
            WrittenNumber(std::get<std::u16string>(shown), std::get<std::u16string>(shownUnit));
        const std::optional<int64_t> wanted =
            WrittenNumber(std::get<std::u16string>(s.value), std::get<std::u16string>(wantedUnit));
        if (logger && wanted && *logger == *wanted) continue;
        differences.push_back({s.info, shown, s.value, units});
    }
    return differences;
}
