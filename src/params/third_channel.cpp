/*
 * Holds one table row per third-channel type, each with its unit list, limit codes, reserved
 * codes, labels and messages, and converts limit values between the base unit the block keeps, the
 * unit shown and the value stored. Ch3UnitAt goes through FindCh3Type to read a unit by list
 * position, and ShownCh3Unit picks the entry the limits are shown in. The conversions then take
 * that unit. For the air-flow units, BaseToShown multiplies by the duct area and FlowToSpeed
 * divides by it.
 */
#include "params/third_channel.h"

#include "params/parameter_codes.h"

namespace {

constexpr double LUX_PER_FOOT_CANDLE = 10.76;
constexpr double METRES_PER_FOOT = 0.3048;
constexpr double METRES_PER_NAUTICAL_MILE = 1852;
constexpr double METRES_PER_MILE = 1609.344;

// A unit's position in its list is what SET_CH3_UNIT and PARAM_CH3_UNIT carry, so reordering these
// rows changes what a stored index means.
constexpr std::array ILLUMINANCE_UNITS = {
    Ch3UnitEntry{Ch3Unit::Lux, u"Lux", u"Lux"},
    Ch3UnitEntry{Ch3Unit::Fc, u"Fc", u"Fc"},
};
constexpr std::array NOISE_UNITS = {
    Ch3UnitEntry{Ch3Unit::DbA, u"dB(A)", u"dB(A)"},
    Ch3UnitEntry{Ch3Unit::DbC, u"dB(C)", u"dB(C)"},
};
constexpr std::array WIND_SPEED_UNITS = {
    Ch3UnitEntry{Ch3Unit::MetresPerSecond, u"m/s", u"m/s"},
    Ch3UnitEntry{Ch3Unit::KmPerHour, u"km/h", u"km/h"},
    Ch3UnitEntry{Ch3Unit::FeetPerMinute, u"ft/min", u"ft/min"},
    Ch3UnitEntry{Ch3Unit::Knot, u"knot", u"knots"},
    Ch3UnitEntry{Ch3Unit::Mph, u"MPH", u"MPH"},
    Ch3UnitEntry{Ch3Unit::Cmm, u"CMM", u"CMM"},
    Ch3UnitEntry{Ch3Unit::Cfm, u"CFM", u"CFM"},
};

// The texts are kept to the letter: the illuminance labels begin with a
// zero-width space, unlike the dialog template's own, and the low wind
// message writes "speed" in lower case.
constexpr std::array CH3_TYPES = {
    Ch3TypeInfo{
        .type = CH3_ILLUMINANCE,
        .name = "illuminance",
        .units = ILLUMINANCE_UNITS,
        .unitOutsideList = 1,  // anything but lux is foot-candles
        .unitsKeepTheNumber = false,
        .rawPerBase = 10,
        .highCode = PARAM_ILLUM_HIGH,
        .lowCode = PARAM_ILLUM_LOW,
        .reservedCodes = {PARAM_RESERVED_68, PARAM_RESERVED_69},
        .unitLabel = u"Illuminance Unit:",
        .lowLabel = u"\u200BLow Illumination Alert:",
        .highLabel = u"\u200BHigh Illumination Alert:",
        .lowAlertName = u"Low Illumination Alert Parameter Configuration Error!",
        .highAlertName = u"High Illumination Alert Parameter Configuration Error!",
        .orderMessage = u"High Illumination Alert Value Must Be Greater Than Low Illumination Alert Value",
    },
    Ch3TypeInfo{
        .type = CH3_NOISE,
        .name = "noise",
        .units = NOISE_UNITS,
        .unitOutsideList = 1,
        .unitsKeepTheNumber = true,
        .rawPerBase = 10,
        .highCode = PARAM_NOISE_HIGH,
        .lowCode = PARAM_NOISE_LOW,
        .reservedCodes = {PARAM_RESERVED_72, PARAM_RESERVED_73},
        .unitLabel = u"Noise Unit:",
        .lowLabel = u"Low Noise Alert:",
        .highLabel = u"High Noise Alert:",
        .lowAlertName = u"Low Noise Alert Parameter Configuration Error!",
        .highAlertName = u"High Noise Alert Parameter Configuration Error!",
        .orderMessage = u"High Noise Alert Value Must Be Greater Than Low Noise Alert Value",
    },
    Ch3TypeInfo{
        .type = CH3_WIND_SPEED,
        .name = "wind speed",
        .units = WIND_SPEED_UNITS,
        .unitOutsideList = std::nullopt,
        .unitsKeepTheNumber = false,
        .rawPerBase = 1000,
        .highCode = PARAM_WIND_HIGH,
        .lowCode = PARAM_WIND_LOW,
        .reservedCodes = {PARAM_RESERVED_76, PARAM_RESERVED_77},
        .unitLabel = u"Wind Speed Unit:",
        .lowLabel = u"Low Wind Speed Alert:",
        .highLabel = u"High Wind Speed Alert:",
        .lowAlertName = u"Low Wind speed Alert Parameter Configuration Error!",
        .highAlertName = u"High Wind Speed Alert Parameter Configuration Error!",
        .orderMessage = u"High Wind Speed Alert Value Must Be Greater Than Low Wind Speed Alert Value",
    },
};

}  // namespace

// The rows are typed 0, 1 and 2 in that order, so a row's position matches its type code.
std::span<const Ch3TypeInfo> Ch3Types() { return CH3_TYPES; }

// A linear search of three rows; the pointer refers to the static table and stays valid for the
// whole run.
const Ch3TypeInfo* FindCh3Type(uint8_t ch3Type) {
    for (const Ch3TypeInfo& info : CH3_TYPES) {
        if (info.type == ch3Type) return &info;
    }
    return nullptr;
}

// `index` is unsigned, so only the upper bound needs checking: the wind list has seven units, so
// index 7 gives none.
std::optional<Ch3Unit> Ch3UnitAt(uint8_t ch3Type, unsigned index) {
    const Ch3TypeInfo* info = FindCh3Type(ch3Type);
    if (info == nullptr || index >= info->units.size()) return std::nullopt;
    return info->units[index].unit;
}

// The sign is tested before the cast, so -1 never becomes a huge size_t. Illuminance with -1 falls
// back to entry 1 (Fc), while wind speed with -1 has no fallback and gives nullptr.
const Ch3UnitEntry* ShownCh3Unit(const Ch3TypeInfo& info, int index) {
    if (index >= 0 && static_cast<size_t>(index) < info.units.size()) return &info.units[static_cast<size_t>(index)];
    if (info.unitOutsideList) return &info.units[*info.unitOutsideList];
    return nullptr;
}

bool IsAirFlow(Ch3Unit unit) { return unit == Ch3Unit::Cmm || unit == Ch3Unit::Cfm; }

// The factors below are the logger family's own, kept in their written order:
// a reordered product can differ in the last bit and show another rounding.
double BaseToShown(Ch3Unit unit, double base, uint32_t ductArea) {
    // Fc: 107.6 lux gives 107.6 / 10.76 + 0.0001 = 10.0001. KmPerHour: 10 m/s gives 36. Cmm with
    // ductArea 50 (0.5 m²): 2 m/s gives 2 * 60 * 50 / 100 = 60 m³/min. Cfm divides that further by
    // 0.3048³.
    switch (unit) {
        case Ch3Unit::Fc: return base / LUX_PER_FOOT_CANDLE + 0.0001;
        case Ch3Unit::KmPerHour: return base * 3600 / 1000;
        case Ch3Unit::FeetPerMinute: return base * 60 / METRES_PER_FOOT;
        case Ch3Unit::Knot: return base * 3600 / METRES_PER_NAUTICAL_MILE;
        case Ch3Unit::Mph: return base * 3600 / METRES_PER_MILE;
        case Ch3Unit::Cmm: return base * 60 * ductArea / 100;
        case Ch3Unit::Cfm:
            return base * 60 * ductArea /
                   (METRES_PER_FOOT * METRES_PER_FOOT * METRES_PER_FOOT * 100);
        case Ch3Unit::Lux:
        case Ch3Unit::DbA:
        case Ch3Unit::DbC:
        case Ch3Unit::MetresPerSecond: return base;
    }
    return base;
}

// This mirrors BaseToShown for the speeds and Fc: 36 km/h gives 10, and 10 Fc gives 107.6001. CFM
// is turned into cubic metres per minute by multiplying by 0.3048³, and CMM is returned unchanged,
// so neither becomes a speed here.
double EnteredToStored(Ch3Unit unit, double entered) {
    switch (unit) {
        case Ch3Unit::Fc: return entered * LUX_PER_FOOT_CANDLE + 0.0001;
        case Ch3Unit::KmPerHour: return entered * 1000 / 3600;
        case Ch3Unit::FeetPerMinute: return entered * METRES_PER_FOOT / 60;
        case Ch3Unit::Knot: return entered * METRES_PER_NAUTICAL_MILE / 3600;
        case Ch3Unit::Mph: return entered * METRES_PER_MILE / 3600;
        case Ch3Unit::Cfm: return entered * METRES_PER_FOOT * METRES_PER_FOOT * METRES_PER_FOOT;
        case Ch3Unit::Cmm:
        case Ch3Unit::Lux:
        case Ch3Unit::DbA:
        case Ch3Unit::DbC:
        case Ch3Unit::MetresPerSecond: return entered;
    }
    return entered;
}

// This inverts the Cmm branch of BaseToShown: 60 m³/min with ductArea 50 gives 60 * 100 / (60.0 *
// 50) = 2 m/s. Because 60.0 is a double, the product is formed in double and cannot overflow
// uint32_t.
std::optional<double> FlowToSpeed(double cubicMetresPerMinute, uint32_t ductArea) {
    if (ductArea == 0) return std::nullopt;
    return cubicMetresPerMinute * 100 / (60.0 * ductArea);
}
