#include "platform/path_filtered_access.h"

#include <algorithm>

std::vector<std::string> PathFilteredAccess::EnumerateLoggers() {
    std::vector<std::string> paths = inner_.EnumerateLoggers();
    const auto own = std::find(paths.begin(), paths.end(), path_);
    if (own == paths.end()) return {};
    std::rotate(paths.begin(), own, own + 1);
    return paths;
}

HidHandle PathFilteredAccess::OpenForReading(const std::string& path) {
    return path == path_ ? inner_.OpenForReading(path) : INVALID_HID_HANDLE;
}

HidHandle PathFilteredAccess::OpenForWriting(const std::string& path) {
    return path == path_ ? inner_.OpenForWriting(path) : INVALID_HID_HANDLE;
}
