#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hid/forwarding_access.h"

// The HID access of a process that drives exactly one logger, the one at
// `path`, on a bus that may carry others: a front end that configures
// several loggers at once runs one dialog per logger, each over its own
// filter. Only enumeration and opening are filtered; everything else goes to
// the access underneath.
//
// The count of loggers is the bus's, not 1. A logger due for an upgrade is
// refused with "升级失败,请确保只有一个设备插入USB!" while another logger is
// attached, and that rule must hold for the bus, not for one dialog's view of
// it: so the enumeration gives this logger's path first (the reader opens
// the first path) and the other loggers' paths after it, and any other path
// cannot be opened through the filter. Each dialog then applies the rule by
// itself. When this logger is not on the bus the enumeration is empty,
// whatever else is attached: a dialog never takes another logger for its own.
// The kernel gives a node's number to the next device as soon as the node
// has gone, so this logger's node counts as gone once another USB device
// (port) has it.
//
// A front end that lets one logger at a time be upgraded (and knows it has
// the turn) follows the upgrade instead: from FollowUpgrade(true) the
// enumeration gives this logger alone, and once its node has gone with the
// restart, the node it comes back on, whatever its number: a node on this
// logger's port (where the bus cannot tell ports, one that was not another
// logger's when the upgrade began), not held by another program; the
// filter's path moves to it. A node another logger had is someone else's
// only while it is still on someone else's port. Loggers that share a device ID (factory-fresh
// ones) are told apart by the port; the dialog still checks the device ID of
// what it finds.
class PathFilteredAccess : public ForwardingAccess {
public:
    PathFilteredAccess(HidAccess& inner, std::string path) : ForwardingAccess(inner), path_(std::move(path)) {}

    // The logger's path: where it was given, or the node it came back on.
    std::string Path() const;

    void FollowUpgrade(bool follow);

    std::vector<std::string> EnumerateLoggers() override;
    HidHandle OpenForReading(const std::string& path) override;
    HidHandle OpenForWriting(const std::string& path) override;

private:
    // Whether the node at `path` is on this logger's USB device (port), as
    // far as the bus tells. Under mutex_.
    enum class Port { Own, Other, Unknown };
    Port PortOf(const std::string& path);
    bool IsOwnPath(const std::string& path) const;

    mutable std::mutex mutex_;
    std::string path_;
    bool following_ = false;
    std::string port_;                 // its USB device, once known
    std::vector<std::string> others_;  // while following: the other loggers' nodes when it began
};
