/*
 * Finds a logger's hidraw nodes by reading sysfs directly. Each hidrawN entry of the class folder
 * is resolved to its HID device folder, that folder's uevent supplies HID_ID, and the USB device
 * two folders up supplies bcdDevice. A read that fails, or text that does not parse, drops only
 * that node and never the listing. UsbDeviceOfNode walks the same way from a /dev path, so it
 * gives the same folder that a listing records for that node.
 */
#include "hidraw/hidraw_listing.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

// HID_ID's bus value for USB; a node on another bus is skipped even when its ids match.
constexpr uint32_t BUS_USB = 0x0003;

// A USB device's bcdDevice ("0400\n"); nullopt when it cannot be read.
std::optional<uint16_t> ReleaseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // Rejects text with no hex digits, text followed by anything but one newline, and values over
    // 16 bits: "0400\n" gives 0x0400, while "04zz" gives nullopt.
    if (end == text.c_str() || (*end != '\0' && *end != '\n') || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    // Reading up to a NUL takes a whole text file in one call; a file that cannot be opened gives
    // an empty string, which callers treat as absent.
    std::getline(in, text, '\0');
    return text;
}

// The value of `key` in a uevent file's KEY=value lines; empty when absent.
std::string UeventValue(const std::string& uevent, const std::string& key) {
    const std::string start = key + "=";
    for (size_t at = 0; at < uevent.size();) {
        // A last line without a newline ends at the string's end; clamping npos keeps the
        // substring length in range.
        const size_t end = std::min(uevent.find('\n', at), uevent.size());
        // Only a match at a line start counts, so the key is not found inside another key that
        // ends with the same letters.
        if (uevent.compare(at, start.size(), start) == 0) return uevent.substr(at + start.size(), end - at - start.size());
        at = end + 1;
    }
    return {};
}

std::string Parent(const std::string& folder) {
    const std::string::size_type last = folder.rfind('/');
    // A path without a slash, or with its only slash at the start, gives empty, so the upward walk
    // fails instead of reaching the root.
    return last == std::string::npos || last == 0 ? std::string() : folder.substr(0, last);
}

// The resolved sysfs folder of the HID device of the node `name` (hidrawN);
// empty when it is gone.
std::string HidDeviceOf(const std::string& sysfs, const std::string& name) {
    char resolved[PATH_MAX];
    if (!realpath((sysfs + "/class/hidraw/" + name + "/device").c_str(), resolved)) return {};
    return resolved;
}

// The HID device sits below the USB interface, below the USB device: two
// levels up is what one logger's nodes have in common.
std::string UsbDeviceAbove(const std::string& hid) { return hid.empty() ? std::string() : Parent(Parent(hid)); }

}  // namespace

std::string UsbDeviceOfNode(const std::string& path, const std::string& sysfs) {
    const std::string::size_type slash = path.rfind('/');
    // Only a last component starting with "hidraw" is accepted; any other path gives empty without
    // reading sysfs.
    if (slash == std::string::npos || path.compare(slash + 1, 6, "hidraw") != 0) return {};
    return UsbDeviceAbove(HidDeviceOf(sysfs, path.substr(slash + 1)));
}

std::optional<HidId> ParseHidId(const char* text) {
    if (!text) return std::nullopt;
    HidId id;
    int used = 0;
    // %n records where the three hex fields ended so that trailing text is rejected;
    // "0003:00002017:00000003" gives bus 3, vendor 0x2017, product 3.
    if (std::sscanf(text, "%x:%x:%x%n", &id.bus, &id.vendor, &id.product, &used) != 3 || text[used] != '\0') {
        return std::nullopt;
    }
    return id;
}

std::vector<HidDeviceInfo> ListHidrawDevices(uint16_t vendorId, uint16_t productId, const std::string& sysfs) {
    std::vector<HidDeviceInfo> devices;
    const std::string classFolder = sysfs + "/class/hidraw";
    const std::unique_ptr<DIR, int (*)(DIR*)> nodes(opendir(classFolder.c_str()), closedir);
    if (!nodes) return devices;
    while (const dirent* entry = readdir(nodes.get())) {
        const std::string name = entry->d_name;
        // This also skips "." and "..".
        if (name.compare(0, 6, "hidraw") != 0) continue;
        const std::string hid = HidDeviceOf(sysfs, name);
        if (hid.empty()) continue;
        const std::optional<HidId> id = ParseHidId(UeventValue(ReadSmallFile(hid + "/uevent"), "HID_ID").c_str());
        if (!id || id->bus != BUS_USB || id->vendor != vendorId || id->product != productId) continue;
        const std::string usb = UsbDeviceAbove(hid);
        if (usb.empty()) continue;
        const std::optional<uint16_t> release = ReleaseNumber(ReadSmallFile(usb + "/bcdDevice"));
        if (!release) continue;
        devices.push_back({"/dev/" + name, vendorId, productId, *release, usb});
    }
    return devices;
}
