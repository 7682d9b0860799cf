#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "hid/hidapi_access.h"

namespace {

// A logger played through stand-ins for hidapi's device calls: each call
// gives what the test set.
struct FakeDevice {
    static inline int writeResult = REPORT_SIZE;
    static inline int readResult = 0;
    static inline int token = 0;

    static hid_device* Open(const char*) { return reinterpret_cast<hid_device*>(&token); }
    static int Write(hid_device*, const unsigned char*, size_t) { return writeResult; }
    static int Read(hid_device*, unsigned char*, size_t, int) { return readResult; }
    static void Close(hid_device*) {}
};

// A failed write is no unplug: the logger stays present (the link writes the
// report again); only a failed read, which is how hidraw reports an unplug,
// ends the handle.
TEST(HidapiFailures, OnlyAFailedReadMarksTheLoggerGone) {
    char node[] = "/tmp/hidraw-fake-XXXXXX";
    const int fd = mkstemp(node);
    ASSERT_GE(fd, 0);
    HidapiAccess access(HidapiCalls{FakeDevice::Open, FakeDevice::Write, FakeDevice::Read, FakeDevice::Close});
    const HidHandle read = access.OpenForReading(node);
    const HidHandle write = access.OpenForWriting(node);
    ASSERT_NE(read, INVALID_HID_HANDLE);
    ASSERT_NE(write, INVALID_HID_HANDLE);
    const uint8_t report[REPORT_SIZE] = {0x01, 0x91, 0x06};

    FakeDevice::writeResult = -1;
    EXPECT_EQ(access.WriteReport(write, report).outcome, WriteOutcome::FailedAtOnce);
    EXPECT_EQ(access.WriteReportNoWait(write, report), -1);
    EXPECT_TRUE(access.DeviceStillPresent(node));
    FakeDevice::writeResult = REPORT_SIZE;
    const WriteResult written = access.WriteReport(write, report);
    EXPECT_EQ(written.outcome, WriteOutcome::Completed);
    EXPECT_EQ(written.count, REPORT_SIZE);

    uint8_t into[REPORT_SIZE];
    uint32_t count = 0;
    FakeDevice::readResult = 0;
    EXPECT_EQ(access.WaitRead(read, into, count, 10), ReadOutcome::TimedOut);
    EXPECT_TRUE(access.DeviceStillPresent(node));
    FakeDevice::readResult = -1;
    EXPECT_EQ(access.WaitRead(read, into, count, 10), ReadOutcome::Completed);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(access.DeviceStillPresent(node));

    access.Close(read);
    access.Close(write);
    close(fd);
    unlink(node);
}

}  // namespace
