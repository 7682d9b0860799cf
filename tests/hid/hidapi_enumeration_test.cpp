#include <gtest/gtest.h>

#include "hid/hidapi_access.h"
#include "hid/udev_enumeration.h"

namespace {

// The bus, vendor and product of a HID device's uevent; anything else is no
// device of ours (a device going away may leave its attributes unreadable).
TEST(HidapiEnumeration, HidIdIsReadWholeOrNotAtAll) {
    const std::optional<HidId> logger = ParseHidId("0003:00002017:00000003");
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->bus, 0x0003u);
    EXPECT_EQ(logger->vendor, 0x2017u);
    EXPECT_EQ(logger->product, 0x0003u);
    for (const char* bad : {static_cast<const char*>(nullptr), "", "0003:00002017", "0003:00002017:00000003x", "bus"}) {
        EXPECT_FALSE(ParseHidId(bad)) << (bad ? bad : "(null)");
    }
}

// With no logger on this machine the real realisation finds nothing and
// every operation on an unknown handle fails cleanly.
TEST(HidapiEnumeration, UnknownHandlesFailCleanly) {
    HidapiAccess access;
    const uint8_t report[REPORT_SIZE] = {0x01};
    EXPECT_EQ(access.WriteReport(12345, report).outcome, WriteOutcome::FailedAtOnce);
    EXPECT_EQ(access.WriteReportNoWait(12345, report), -1);
    uint8_t into[REPORT_SIZE];
    uint32_t count = 99;
    EXPECT_EQ(access.WaitRead(12345, into, count, READ_WAIT_MS), ReadOutcome::Completed);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(access.DeviceStillPresent("/dev/no-such-hidraw"));
    EXPECT_EQ(access.OpenForReading("/dev/no-such-hidraw"), INVALID_HID_HANDLE);
    access.Close(12345);
}

}  // namespace
