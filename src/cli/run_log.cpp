#include "cli/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "profile/profile_json.h"
#include "profile/profile_settings.h"

namespace {

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

std::string CheckRunLog(const std::string& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return file + ": " + std::strerror(errno);
    close(fd);
    return {};
}

std::string AppendRunLog(const std::string& file, const RunLogEntry& entry) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::parse(ProfileToJson(entry.settings))["settings"];
    // A secret is logged only as whether it is set, under "<name>_set".
    std::vector<std::pair<std::string, bool>> secrets;
    for (const ProfileSettingInfo& info : ProfileSettings()) {
        if (!info.secret) continue;
        const std::string name(info.name);
        secrets.emplace_back(name + "_set", settings.contains(name) && !settings[name].get<std::string>().empty());
        settings.erase(name);
    }
    nlohmann::ordered_json line;
    line["time"] = UtcNow();
    line["path"] = entry.path;
    line["device_id"] = entry.deviceId;
    line["firmware_before"] = entry.firmwareBefore;
    line["firmware_after"] = entry.firmwareAfter;
    if (!entry.imageSha256.empty()) line["image_sha256"] = entry.imageSha256;
    line["settings"] = settings;
    for (const auto& [key, set] : secrets) line[key] = set;
    line["outcome"] = entry.outcome;
    line["status"] = entry.status;
    // Bytes the logger holds that are not UTF-8 are replaced, not refused.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return file + ": " + std::strerror(errno);
    const ssize_t written = write(fd, text.data(), text.size());
    int error = errno;
    if (written != static_cast<ssize_t>(text.size())) {
        close(fd);
        return file + ": " + (written < 0 ? std::strerror(error) : "the line was written only in part");
    }
    // On the disk before the run says the logger is done: a machine that
    // loses its power then still has the line. A file that cannot be synced
    // (a pipe, a terminal) has nothing to lose that way.
    error = 0;
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) return file + ": " + std::strerror(error);
    return {};
}
