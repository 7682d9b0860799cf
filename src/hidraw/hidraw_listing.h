#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid/hid_access.h"

// The hidraw nodes of the USB HID devices with `vendorId` and `productId`,
// each with its USB device's release number, read from sysfs (`sysfs` is its
// mount point; a test gives a tree of its own).
//
// Not hid_enumerate: hidapi 0.13 takes every HID device's uevent for granted
// and passes it to strlen, so a device unplugged while it lists ended the
// process. Not libudev's enumeration either: a listing follows every plug on
// the way to opening the logger, and libudev reads every parent and udev's
// database where three small reads of sysfs tell all that is needed. A node
// whose files are gone by the time they are read is passed over, as one
// that was not there.
std::vector<HidDeviceInfo> ListHidrawDevices(uint16_t vendorId, uint16_t productId,
                                             const std::string& sysfs = "/sys");

// The sysfs folder of the USB device that the hidraw node at `path` belongs
// to (/sys/devices/.../usb1/1-2, which names the port); empty when it cannot
// be told. The listing gives each node's the same way.
std::string UsbDeviceOfNode(const std::string& path, const std::string& sysfs = "/sys");

// A HID device's HID_ID ("0003:00002017:00000003": bus, vendor, product).
struct HidId {
    uint32_t bus = 0;
    uint32_t vendor = 0;
    uint32_t product = 0;
};
std::optional<HidId> ParseHidId(const char* text);
