#include "hidraw/node_refusal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <fstream>

namespace {

// udev's record of the character device at `path` in its database
// (c<major>:<minor>); empty when `path` is no such device.
std::string RecordOf(const std::string& path, const NodeRefusalSources& sources) {
    struct stat node {};
    if (stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return {};
    return sources.udevRuntime + "/data/c" + std::to_string(major(node.st_rdev)) + ":" +
           std::to_string(minor(node.st_rdev));
}

bool DaemonRuns(const NodeRefusalSources& sources) {
    return access((sources.udevRuntime + "/control").c_str(), F_OK) == 0;
}

// The record lists the node's tags as "G:<tag>" (every tag it was given)
// and "Q:<tag>" (those of its last event); the rule's is "uaccess".
bool TaggedForTheSeat(const std::string& record) {
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line == "G:uaccess" || line == "Q:uaccess") return true;
    }
    return false;
}

// udev's daemon has finished with the node at `path` (its rules are
// applied; it records each device it has finished with), or no such daemon
// runs to wait for.
bool NodeSettled(const std::string& path, const NodeRefusalSources& sources) {
    if (!DaemonRuns(sources)) return true;
    const std::string record = RecordOf(path, sources);
    return record.empty() || access(record.c_str(), F_OK) == 0;
}

}  // namespace

bool NodeRefusalSources::UserIsSeated() { return sd_uid_get_seats(getuid(), 1, nullptr) > 0; }

OpenRefusal NodeRefusal(const std::string& path, const NodeRefusalSources& sources) {
    if (!NodeSettled(path, sources)) return OpenRefusal::NotYetSettled;
    const std::string record = RecordOf(path, sources);
    if (record.empty() || !TaggedForTheSeat(record)) return OpenRefusal::NotPermitted;
    return sources.seated() ? OpenRefusal::NotPermitted : OpenRefusal::NotSeated;
}
