/*
 * Picks logger paths out of an enumeration, gives HidAccess its default wait for a hot-plug
 * change, and keeps the process-wide pointer to the access in use. Paths are ordered by their
 * trailing node number, cut to one per USB device, then capped at MAX_DEVICES. The pointer is
 * stored with release and loaded with acquire, so a thread that sees it also sees the object it
 * points to.
 */
#include "hid/hid_access.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <set>
#include <string_view>
#include <utility>

namespace {

// "/dev/hidraw10" as ("/dev/hidraw", 10): nodes compare by their number.
std::pair<std::string_view, unsigned long> NodeKey(std::string_view path) {
    size_t digits = path.size();
    while (digits > 0 && path[digits - 1] >= '0' && path[digits - 1] <= '9') --digits;
    unsigned long number = 0;
    // Only the first nine trailing digits are read, which keeps the number within 32 bits; a path
    // with no trailing digits gets number 0 and the whole path as prefix.
    for (size_t i = digits; i < path.size() && i < digits + 9; ++i) number = number * 10 + (path[i] - '0');
    return {path.substr(0, digits), number};
}

bool NodeBefore(const std::string& a, const std::string& b) {
    const auto ka = NodeKey(a);
    const auto kb = NodeKey(b);
    // Equal keys, as for "/dev/hidraw07" and "/dev/hidraw7", fall back to plain string order, so
    // the sort still has a strict ordering.
    return ka != kb ? ka < kb : a < b;
}

}  // namespace

std::vector<std::string> SelectLoggerPaths(const std::vector<HidDeviceInfo>& devices) {
    std::vector<const HidDeviceInfo*> matching;
    for (const HidDeviceInfo& d : devices) {
        if (d.vendorId == DEVICE_VID && d.productId == DEVICE_PID &&
            d.releaseNumber == DEVICE_VERSION && !d.path.empty()) {
            matching.push_back(&d);
        }
    }
    std::sort(matching.begin(), matching.end(),
              [](const HidDeviceInfo* a, const HidDeviceInfo* b) { return NodeBefore(a->path, b->path); });
    std::vector<std::string> paths;
    std::set<std::string> seenDevices;
    for (const HidDeviceInfo* d : matching) {
        if (!paths.empty() && paths.back() == d->path) continue;
        // Thanks to the sort, the node kept for a USB device is its lowest-numbered one; an
        // interface with no known USB device counts as a device of its own.
        const std::string& device = d->usbDevice.empty() ? d->path : d->usbDevice;
        if (!seenDevices.insert(device).second) continue;
        paths.push_back(d->path);
    }
    if (paths.size() > static_cast<size_t>(MAX_DEVICES)) paths.resize(MAX_DEVICES);
    return paths;
}

bool HidAccess::WaitForDeviceChange(uint64_t seen, MonotonicTime until, std::stop_token stop) {
    // Nothing is told between two changes, so nothing needs a recheck.
    const auto whole = std::chrono::duration_cast<milliseconds>(until - Now()) + milliseconds(1);
    return WaitUntil([this, seen] { return DeviceChanges() != seen; }, until, std::move(stop),
                     std::max(whole, milliseconds(1)));
}

namespace {
std::atomic<HidAccess*> g_hidAccess{nullptr};
}

void SetHidAccess(HidAccess* access) { g_hidAccess.store(access, std::memory_order_release); }

HidAccess* HidIfSet() { return g_hidAccess.load(std::memory_order_acquire); }

HidAccess& Hid() {
    HidAccess* access = g_hidAccess.load(std::memory_order_acquire);
    assert(access != nullptr && "SetHidAccess must run before the link is used");
    return *access;
}
