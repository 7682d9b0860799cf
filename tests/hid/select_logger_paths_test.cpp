/*
 * Checks how SelectLoggerPaths narrows a device listing to the paths the tool will open. A path is
 * kept only for an exact vendor, product and release with a non-empty path. Only one path is kept
 * per node and per USB device, ordered by node number and capped at MAX_DEVICES.
 */
#include <gtest/gtest.h>

#include "hid/hid_access.h"

namespace {

// Builds an entry with the logger's vendor and product, the given release (DEVICE_VERSION by
// default) and an empty last field.
HidDeviceInfo Logger(std::string path, uint16_t release = DEVICE_VERSION) {
    return {std::move(path), DEVICE_VID, DEVICE_PID, release, {}};
}

TEST(SelectLoggerPaths, KeepsOnlyExactIdentity) {
    std::vector<HidDeviceInfo> devices = {
        Logger("/dev/hidraw3"),
        Logger("/dev/hidraw1", 0x0401),                     // newer release: not ours
        {"/dev/hidraw2", DEVICE_VID, 0x0004, DEVICE_VERSION, {}},  // other product
        {"/dev/hidraw4", 0x2018, DEVICE_PID, DEVICE_VERSION, {}},  // other vendor
        Logger(""),                                         // no path
    };
    EXPECT_EQ(SelectLoggerPaths(devices), std::vector<std::string>{"/dev/hidraw3"});
}

TEST(SelectLoggerPaths, OnePathPerDeviceInStableOrder) {
    // hidapi lists a device once per usage, in whatever order udev gives.
    std::vector<HidDeviceInfo> devices = {Logger("/dev/hidraw7"), Logger("/dev/hidraw2"),
                                          Logger("/dev/hidraw7"), Logger("/dev/hidraw2")};
    std::vector<std::string> expected = {"/dev/hidraw2", "/dev/hidraw7"};
    EXPECT_EQ(SelectLoggerPaths(devices), expected);
    // The reversed input must give the same list, so the order comes from sorting, not from the
    // order of the listing.
    std::reverse(devices.begin(), devices.end());
    EXPECT_EQ(SelectLoggerPaths(devices), expected);
}

// A logger showing two HID interfaces is one logger: its lower node is
// kept; nodes go by number, not as strings.
TEST(SelectLoggerPaths, OneLoggerPerUsbDeviceInNodeNumberOrder) {
    auto node = [](std::string path, std::string usb) {
        HidDeviceInfo d = Logger(std::move(path));
        d.usbDevice = std::move(usb);
        return d;
    };
    // hidraw10 and hidraw11 share a USB device, so only hidraw10 stays, while hidraw2, with no USB
    // device, stands alone. As strings, hidraw10 would sort before hidraw2 and hidraw9.
    const std::vector<HidDeviceInfo> devices = {
        node("/dev/hidraw10", "/sys/devices/usb1/1-2"), node("/dev/hidraw9", "/sys/devices/usb1/1-1"),
        node("/dev/hidraw11", "/sys/devices/usb1/1-2"), node("/dev/hidraw2", ""),
    };
    EXPECT_EQ(SelectLoggerPaths(devices),
              (std::vector<std::string>{"/dev/hidraw2", "/dev/hidraw9", "/dev/hidraw10"}));
}

TEST(SelectLoggerPaths, KeepsAtMostTheTableSize) {
    std::vector<HidDeviceInfo> devices;
    for (int i = 0; i < 40; ++i) devices.push_back(Logger("/dev/hidraw" + std::to_string(100 + i)));
    auto paths = SelectLoggerPaths(devices);
    // The nodes run from hidraw100 upward and the last one kept is hidraw126, so the cap keeps the
    // 27 lowest of the 40.
    ASSERT_EQ(paths.size(), static_cast<size_t>(MAX_DEVICES));
    EXPECT_EQ(paths.front(), "/dev/hidraw100");
    EXPECT_EQ(paths.back(), "/dev/hidraw126");
}

TEST(SelectLoggerPaths, NoneIsEmpty) { EXPECT_TRUE(SelectLoggerPaths({}).empty()); }

}  // namespace
