#pragma once

#include <string>

#include "hid/hid_access.h"

// Where the refusal of a logger's node to this user is looked into: udev's
// runtime folder (its control socket while its daemon runs, its database
// under data/) and whether this user is the active user of a seat. A test
// gives a folder and an answer of its own.
struct NodeRefusalSources {
    std::string udevRuntime = "/run/udev";
    bool (*seated)() = UserIsSeated;
    // logind's answer: this user has an active session on a seat.
    static bool UserIsSeated();
};

// Why the node at `path` refuses this user (its opening failed with EACCES
// or EPERM): NotYetSettled while udev's daemon may still apply the rule that
// gives it to the user; NotSeated when that rule is applied (udev's record of
// the node carries the "uaccess" tag) and logind gives the node to the
// active user of a seat, which this user is not; NotPermitted otherwise (the
// rule is missing).
OpenRefusal NodeRefusal(const std::string& path, const NodeRefusalSources& sources);
