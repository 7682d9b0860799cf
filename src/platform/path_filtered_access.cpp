/*
 * Narrows an underlying HID access to one logger's path: only that path can be opened, and
 * enumeration either puts it first before the bus's other loggers or, while following an upgrade,
 * lists only it or a newly appeared logger on its port. FollowUpgrade records that port and the
 * other loggers present, and EnumerateLoggers uses both. mutex_ guards the path and these fields.
 */
#include "platform/path_filtered_access.h"

#include <algorithm>

std::string PathFilteredAccess::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

bool PathFilteredAccess::IsOwnPath(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return path == path_;
}

void PathFilteredAccess::FollowUpgrade(bool follow) {
    // Enumerated before taking mutex_, so the inner bus call runs outside the lock.
    std::vector<std::string> present = follow ? inner_.EnumerateLoggers() : std::vector<std::string>();
    std::lock_guard lock(mutex_);
    following_ = follow;
    port_ = follow ? inner_.UsbDevice(path_) : std::string();
    std::erase(present, path_);
    others_ = std::move(present);
}

// Called with mutex_ held. An unknown port on either side counts as a match.
bool PathFilteredAccess::OnOwnPort(const std::string& path) {
    if (port_.empty()) return true;
    const std::string port = inner_.UsbDevice(path);
    return port.empty() || port == port_;
}

std::vector<std::string> PathFilteredAccess::EnumerateLoggers() {
    std::vector<std::string> paths = inner_.EnumerateLoggers();
    std::lock_guard lock(mutex_);
    const auto own = std::find(paths.begin(), paths.end(), path_);
    if (!following_) {
        if (own == paths.end()) return {};
        // E.g. {a, b, own, c} becomes {own, a, b, c}: the reader opens the first path.
        std::rotate(paths.begin(), own, own + 1);
        return paths;
    }
    if (own != paths.end() && OnOwnPort(path_) && !inner_.OpenHeldElsewhere(path_)) return {path_};
    for (const std::string& path : paths) {
        if (path == path_ || std::find(others_.begin(), others_.end(), path) != others_.end()) continue;
        // Another worker's logger is passed over without a word: its port
        // differs, or, where the bus cannot tell ports, its node is held.
        if (!OnOwnPort(path) || inner_.OpenHeldElsewhere(path)) continue;
        // A path absent when following began, on the same port, is taken as this logger's new
        // path.
        path_ = path;
        return {path_};
    }
    return {};
}

HidHandle PathFilteredAccess::OpenForReading(const std::string& path) {
    return IsOwnPath(path) ? inner_.OpenForReading(path) : INVALID_HID_HANDLE;
}

HidHandle PathFilteredAccess::OpenForWriting(const std::string& path) {
    return IsOwnPath(path) ? inner_.OpenForWriting(path) : INVALID_HID_HANDLE;
}
