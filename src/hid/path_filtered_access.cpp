#include "hid/path_filtered_access.h"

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
    std::vector<std::string> present = follow ? inner_.EnumerateLoggers() : std::vector<std::string>();
    std::lock_guard lock(mutex_);
    following_ = follow;
    if (port_.empty()) port_ = inner_.UsbDevice(path_);
    std::erase(present, path_);
    others_ = std::move(present);
}

PathFilteredAccess::Port PathFilteredAccess::PortOf(const std::string& path) {
    if (port_.empty()) return Port::Unknown;
    const std::string port = inner_.UsbDevice(path);
    if (port.empty()) return Port::Unknown;
    return port == port_ ? Port::Own : Port::Other;
}

std::vector<std::string> PathFilteredAccess::EnumerateLoggers() {
    std::vector<std::string> paths = inner_.EnumerateLoggers();
    std::lock_guard lock(mutex_);
    const auto own = std::find(paths.begin(), paths.end(), path_);
    // The kernel gives a node's number to the next device as soon as the
    // node has gone: a node is this logger's only while it is on its port.
    const bool ownThere = own != paths.end() && PortOf(path_) != Port::Other;
    if (!following_) {
        if (!ownThere) return {};
        if (port_.empty()) port_ = inner_.UsbDevice(path_);
        std::rotate(paths.begin(), own, own + 1);
        return paths;
    }
    if (ownThere && inner_.OpenRefused(path_) != OpenRefusal::HeldElsewhere) return {path_};
    for (const std::string& path : paths) {
        if (path == path_) continue;
        // Another worker's logger is passed over without a word: its port
        // differs, or, where the bus cannot tell ports, its node was another
        // logger's when the upgrade began, or is held.
        const Port port = PortOf(path);
        if (port == Port::Other) continue;
        if (port == Port::Unknown && std::find(others_.begin(), others_.end(), path) != others_.end()) continue;
        if (inner_.OpenRefused(path) == OpenRefusal::HeldElsewhere) continue;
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
