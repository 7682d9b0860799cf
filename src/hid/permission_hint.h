#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hid/hid_access.h"
#include "platform/waits.h"

// How long a logger's node must refuse this user before the refusal is
// believed: a new node is root's until udev has applied the rule that gives
// it to the user, and a reader that looks in that gap is refused too.
constexpr std::chrono::seconds NOT_PERMITTED_AFTER{2};
// A node udev's daemon has not finished with may yet be given to the user:
// its refusal is believed only after this long (a daemon started after the
// logger was plugged never finishes with its node). Within the command
// line's wait for a logger to load, so that it still says why.
constexpr std::chrono::seconds NOT_PERMITTED_UNSETTLED_AFTER{8};

// What the user is told when a logger is found that this user may not open:
// the rule that gives the logged-in user the logger, and the command that
// installs it.
std::u16string NotPermittedMessage(const std::string& path);
// What the user is told when the rule is installed but gives the logger to
// the user at the machine's own seat, which this user is not: who may open
// it, and the two ways to this user's own use.
std::u16string NotSeatedMessage(const std::string& path);
// The message for a refusal this user is told of (NotPermitted,
// NotYetSettled or NotSeated).
std::u16string RefusedMessage(const std::string& path, OpenRefusal refusal);

// When the reader tells the user of a logger this user may not open: once
// per plug, since no retry will ever open it, and only once the refusal has
// lasted, since a node udev has not finished with refuses the user just the
// same for a moment (and, while udev is still busy with the node on a loaded
// machine, for far longer).
class PermissionHint {
public:
    // The loggers the last look found: one that went is a new plug when it
    // comes back.
    void Attached(const std::vector<std::string>& paths);
    // `path` opened, or was refused for another reason: its refusal, if it
    // ran, is over.
    void NotRefused(const std::string& path);
    // `path` refused this user (NotPermitted, NotYetSettled or NotSeated):
    // true when the message is to be shown now, which it is once per plug.
    bool Refused(const std::string& path, OpenRefusal refusal);

private:
    // Paths of loggers this user may not open that were already said.
    std::vector<std::string> said_;
    // Since when each path has refused this user without a break.
    std::map<std::string, MonotonicTime> refusedSince_;
};
