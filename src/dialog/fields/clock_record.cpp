/*
 * Date arithmetic for the logger's clock. ShiftClock moves a local time by a signed minute delta,
 * and for each day crossed it steps one day through DaysInMonth, carrying months into a one-byte
 * year offset.
 */
#include "dialog/fields/clock_record.h"

// A month outside 1 to 12 returns 31 rather than reading past the table.
int DaysInMonth(int month, uint8_t yearByte) {
    if (month < 1 || month > 12) return 31;
    return DAYS_IN_MONTH[month] + ((month == 2 && yearByte % 4 == 0) ? 1 : 0);
}

ClockRecord ShiftClock(int year, int month, int day, int hour, int minute, int second,
                       int32_t deltaMinutes) {
    // The double modulo keeps earlier years in range: 1999 gives -1, which maps to 255.
    uint8_t yearByte = static_cast<uint8_t>(((year - 2000) % 256 + 256) % 256);
    hour += deltaMinutes / 60;    // truncated toward zero
    minute += deltaMinutes % 60;  // with the sign of the delta
    if (deltaMinutes > 0) {
        if (minute >= 60) {
            hour += minute / 60;
            minute %= 60;
        }
        if (hour >= 24) {
            const int days = hour / 24;
            hour %= 24;
            for (int n = 0; n < days; ++n) {
                if (++day > DaysInMonth(month, yearByte)) {
                    day = 1;
                    if (++month > 12) {
                        month = 1;
                        ++yearByte;
                    }
                }
            }
        }
    } else {
        if (minute < 0) {
            // The number of hours to borrow, rounded up. For 10:20 shifted by -90, the time
            // becomes hour 9, minute -10; k = 1 then gives 08:50.
            const int k = (-minute - 1) / 60 + 1;
            hour -= k;
            minute += 60 * k;
        }
        if (hour < 0) {
            // The same rounding up counts the days to step back. Hour -1 gives one day and hour
            // 23.
            const int days = (-hour - 1) / 24 + 1;
            hour += 24 * days;
            for (int n = 0; n < days; ++n) {
                if (--day < 1) {
                    if (--month < 1) {
                        month = 12;
                        --yearByte;
                    }
                    day = DaysInMonth(month, yearByte);
                }
            }
        }
    }
    return {yearByte,
            static_cast<uint8_t>(month),
            static_cast<uint8_t>(day),
            static_cast<uint8_t>(hour),
            static_cast<uint8_t>(minute),
            static_cast<uint8_t>(second)};
}
