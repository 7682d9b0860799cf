#include "platform/local_time.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

class SystemLocalClock : public LocalClock {
public:
    // Also asked on every tick: the calendar time is worked out once a
    // second, as it changes.
    LocalTime GetLocalTime() override {
        thread_local std::time_t takenAt = -1;
        thread_local LocalTime taken;
        const std::time_t now = std::time(nullptr);
        if (now != takenAt) {
            std::tm parts{};
            localtime_r(&now, &parts);
            taken = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec};
            takenAt = now;
        }
        return taken;
    }
    // Asked on every tick of the dialog's timer; the time zone is looked up
    // again (tzset reads the zone file) at most once a second.
    int32_t StandardBias() override {
        thread_local std::time_t askedAt = -1;
        thread_local int32_t bias = 0;
        const std::time_t now = std::time(nullptr);
        if (now != askedAt) {
            bias = StandardBiasAt(now);
            askedAt = now;
        }
        return bias;
    }
};

SystemLocalClock g_systemClock;

// The offset east of UTC, in seconds, in force at noon of the given day of
// `year` (noon keeps clear of every switch-over hour).
long OffsetOn(int year, int month, int day) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    const std::time_t when = std::mktime(&parts);
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_gmtoff;
}
std::atomic<LocalClock*> g_localClock{nullptr};

}  // namespace

void SetLocalClock(LocalClock* clock) { g_localClock.store(clock, std::memory_order_release); }

LocalClock& CurrentLocalClock() {
    LocalClock* clock = g_localClock.load(std::memory_order_acquire);
    return clock ? *clock : g_systemClock;
}

int32_t StandardBiasAt(std::time_t now) {
    // The standard offset is the zone's smaller one in the year: tz data
    // describes some zones (Europe/Dublin) with their summer time as the
    // standard and a negative daylight saving in winter, so `timezone` is
    // not the offset a Windows computer calls standard there.
    tzset();
    std::tm parts{};
    localtime_r(&now, &parts);
    const int year = parts.tm_year + 1900;
    const long standard = std::min(OffsetOn(year, 1, 1), OffsetOn(year, 7, 1));
    return static_cast<int32_t>(-standard / 60);
}
