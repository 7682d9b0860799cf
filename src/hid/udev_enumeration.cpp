/*
 * Lists hidraw nodes through libudev and keeps those whose HID parent's HID_ID names the USB bus
 * with the wanted vendor and product, and whose USB parent has a readable bcdDevice. UdevPtr frees
 * each udev object as its scope ends, and any missing attribute skips the node.
 */
#include "hid/udev_enumeration.h"

#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "hid/hidapi_access.h"

namespace {

constexpr uint32_t BUS_USB = 0x0003;

// One deleter for the three libudev types, chosen by overload, so each UdevPtr calls the matching
// unref.
struct UdevFree {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevFree>;

// A USB device's bcdDevice ("0400"); nullopt when it cannot be read.
std::optional<uint16_t> ReleaseNumber(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    // Read as hex, e.g. "0400" gives 0x0400; no digits parsed, or a value past 16 bits, counts as
    // unreadable.
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<HidId> ParseHidId(const char* text) {
    if (!text) return std::nullopt;
    HidId id;
    int used = 0;
    // %n records how far the three hex fields reached, so trailing text fails:
    // "0003:00002017:00000003" gives bus 3, vendor 0x2017, product 3.
    if (std::sscanf(text, "%x:%x:%x%n", &id.bus, &id.vendor, &id.product, &used) != 3 || text[used] != '\0') {
        return std::nullopt;
    }
    return id;
}

std::vector<HidDeviceInfo> ListHidrawDevices(uint16_t vendorId, uint16_t productId) {
    std::vector<HidDeviceInfo> devices;
    const UdevPtr<udev> context(udev_new());
    // Without a context or a working scan the list is empty, as when no logger is plugged.
    if (!context) return devices;
    const UdevPtr<udev_enumerate> listing(udev_enumerate_new(context.get()));
    if (!listing || udev_enumerate_add_match_subsystem(listing.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(listing.get()) < 0) {
        return devices;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(listing.get())) {
        const char* syspath = udev_list_entry_get_name(entry);
        // A node gone since the scan gives null and is skipped.
        const UdevPtr<udev_device> node(syspath ? udev_device_new_from_syspath(context.get(), syspath) : nullptr);
        if (!node) continue;
        const char* devnode = udev_device_get_devnode(node.get());
        // Parents belong to the child they were found from: not unref'd.
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(node.get(), "hid", nullptr);
        udev_device* usb = udev_device_get_parent_with_subsystem_devtype(node.get(), "usb", "usb_device");
        if (!devnode || !hid || !usb) continue;
        const std::optional<HidId> id = ParseHidId(udev_device_get_property_value(hid, "HID_ID"));
        if (!id || id->bus != BUS_USB || id->vendor != vendorId || id->product != productId) continue;
        const std::optional<uint16_t> release = ReleaseNumber(udev_device_get_sysattr_value(usb, "bcdDevice"));
        if (!release) continue;
        devices.push_back({devnode, vendorId, productId, *release, UsbDeviceOfNode(devnode)});
    }
    return devices;
}
