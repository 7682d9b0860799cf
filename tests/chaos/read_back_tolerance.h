#pragma once

#include <cstdint>
#include <optional>

#include "params/third_channel.h"

// How far a limit typed in the unit shown may read back from its text once
// the logger holds it. The records carry a limit truncated to the logger's
// own resolution (temperatures to the tenth of a degree Celsius, a
// Fahrenheit entry rounded to the twentieth first; wind to the thousandth
// of a metre per second, or of a cubic metre per minute; light and sound to
// the tenth), and the form shows what it loads to the tenth.

// Fahrenheit: under 0.125 °C kept off, and the tenth the form rounds to.
constexpr double FAHRENHEIT_READ_BACK_TOLERANCE = 0.125 * 1.8 + 0.05 + 1e-6;

// The third channel's limits in the unit at `unitIndex` of its list.
inline double Ch3ReadBackTolerance(uint8_t ch3Type, int unitIndex, uint32_t ductArea) {
    // The unit as a plain value and a flag: g++ under ThreadSanitizer takes
    // an optional's payload here for one that may be read uninitialised.
    bool known = false;
    Ch3Unit unit = Ch3Unit::Lux;
    if (unitIndex >= 0) {
        if (const std::optional<Ch3Unit> found = Ch3UnitAt(ch3Type, static_cast<unsigned>(unitIndex))) {
            known = true;
            unit = found.value();
        }
    }
    double step = 0.1;
    if (ch3Type == CH3_ILLUMINANCE) step = BaseToShown(known ? unit : Ch3Unit::Lux, 0.1, ductArea);
    if (ch3Type == CH3_WIND_SPEED && known) {
        constexpr double CUBIC_METRES_PER_CUBIC_FOOT = 0.3048 * 0.3048 * 0.3048;
        step = unit == Ch3Unit::Cmm   ? 0.001
               : unit == Ch3Unit::Cfm ? 0.001 / CUBIC_METRES_PER_CUBIC_FOOT
                                      : BaseToShown(unit, 0.001, ductArea);
    }
    return step + 0.05 + 1e-6;
}
