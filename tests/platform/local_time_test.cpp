#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/local_time.h"

namespace {

// 15 January and 15 July 2026, noon UTC.
constexpr std::time_t WINTER = 1768478400;
constexpr std::time_t SUMMER = 1784116800;

// The standard bias is the same all year, and it is the smaller offset of
// the year also where tz data calls winter time a negative daylight saving.
TEST(LocalTime, StandardBiasIsTheZonesSmallerOffsetAllYear) {
    struct Case {
        const char* zone;
        int32_t bias;
    };
    const Case cases[] = {
        {"Europe/Dublin", 0},        {"Europe/London", 0},     {"America/New_York", 300},
        {"Australia/Sydney", -600},  {"Asia/Shanghai", -480},  {"Asia/Kolkata", -330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        EXPECT_EQ(StandardBiasAt(WINTER), c.bias);
        EXPECT_EQ(StandardBiasAt(SUMMER), c.bias);
    }
}

}  // namespace
