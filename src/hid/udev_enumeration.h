#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid_access.h"

// The hidraw nodes of the USB HID devices with `vendorId` and `productId`,
// listed through libudev, each with its USB device's release number.
// hidapi 0.13's own listing takes every HID device's uevent for granted and
// passes it to strlen: a device unplugged while it lists ends the process.
// Here a device whose attributes are gone by the time they are read is
// passed over, as one that was not there.
std::vector<HidDeviceInfo> ListHidrawDevices(uint16_t vendorId, uint16_t productId);

// A HID device's HID_ID ("0003:00002017:00000003": bus, vendor, product).
struct HidId {
    uint32_t bus = 0;
    uint32_t vendor = 0;
    uint32_t product = 0;
};
std::optional<HidId> ParseHidId(const char* text);
