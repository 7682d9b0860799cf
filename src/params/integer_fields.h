#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The form's whole-number settings and the values a logger takes for each:
// the form's validation and the profiles' help read them here.
enum class IntegerField { RecordLedDuty, AlertLedDuty, StartDelay, LogInterval };

struct IntegerFieldInfo {
    IntegerField field;
    int32_t min;
    int32_t max;
    // Validation: the name that begins the message of a value refused.
    std::u16string_view errorName;
};

// The names are kept to the letter, the recording interval's trailing blank
// included.
inline constexpr std::array INTEGER_FIELDS = {
    IntegerFieldInfo{IntegerField::RecordLedDuty, 0, 60, u"Invalid Recording LED Blinking Interval Parameter Error"},
    IntegerFieldInfo{IntegerField::AlertLedDuty, 0, 60, u"Invalid Alert LED Blinking Interval Parameter Error"},
    // In minutes, though the block holds seconds.
    IntegerFieldInfo{IntegerField::StartDelay, 0, 1440, u"Startup Delay Parameter Configuration Error"},
    IntegerFieldInfo{IntegerField::LogInterval, 1, 86400, u"Recording Interval Parameter Configuration Error "},
};

constexpr const IntegerFieldInfo& FindIntegerField(IntegerField field) {
    return INTEGER_FIELDS[static_cast<size_t>(field)];
}

static_assert([] {
    for (size_t i = 0; i < INTEGER_FIELDS.size(); ++i) {
        if (static_cast<size_t>(INTEGER_FIELDS[i].field) != i) return false;
    }
    return true;
}(), "INTEGER_FIELDS is in the order of IntegerField");
