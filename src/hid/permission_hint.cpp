/*
 * Builds the messages shown when a logger's node refuses this user, and decides when one of them
 * is shown. Attached drops the state of every path the last look no longer found, so a logger that
 * comes back counts as a new plug. NotRefused ends a path's run of refusals. Refused keeps when
 * the run began and returns true at most once per path per plug, and only once the run has lasted
 * long enough for its kind of refusal.
 */
#include "hid/permission_hint.h"

#include <algorithm>

#include "hid/udev_rule.h"
#include "platform/utf8.h"

std::u16string NotPermittedMessage(const std::string& path) {
    // The rule as the project installs it, in one command that works
    // without the project's files at hand.
    return u"The logger at " + FromUtf8(path) +
           u" is attached, but this user may not open it: the rule that gives the logged-in user "
           u"the logger is not installed. Install it with\n\n"
           u"echo '" + std::u16string(UDEV_RULE) + u"' | sudo tee /etc/udev/rules.d/" + UDEV_RULE_FILE +
           u" && sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"
           u"and plug the logger in again.";
}

std::u16string NotSeatedMessage(const std::string& path) {
    return u"The logger at " + FromUtf8(path) +
           u" is attached, but this user may not open it: the installed rule gives the logger to the user "
           u"logged in at this machine's own seat (its screen and keyboard), and this user is not that user "
           u"(logged in over SSH, for example, or running in the background). Log in at the seat and run the "
           u"tool there, or ask the administrator for a rule that gives the logger to a group of this user.";
}

std::u16string RefusedMessage(const std::string& path, OpenRefusal refusal) {
    return refusal == OpenRefusal::NotSeated ? NotSeatedMessage(path) : NotPermittedMessage(path);
}

void PermissionHint::Attached(const std::vector<std::string>& paths) {
    // True for a path missing from this look, so a later find of it is a new plug.
    const auto gone = [&paths](const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) == paths.end();
    };
    std::erase_if(said_, gone);
    std::erase_if(refusedSince_, [&gone](const auto& refused) { return gone(refused.first); });
}

void PermissionHint::NotRefused(const std::string& path) { refusedSince_.erase(path); }

bool PermissionHint::Refused(const std::string& path, OpenRefusal refusal) {
    // try_emplace keeps the first refusal's time, so repeats do not restart the run: refused at 0
    // s, asked again at 1 s, refusedFor is 1 s, under 2 s, so false.
    const MonotonicTime since = refusedSince_.try_emplace(path, Now()).first->second;
    const auto refusedFor = Now() - since;
    if (refusedFor < NOT_PERMITTED_AFTER) return false;
    // An unsettled node waits longer: refused for 3 s, NotPermitted is said but NotYetSettled is
    // not until 8 s.
    if (refusedFor < NOT_PERMITTED_UNSETTLED_AFTER && refusal == OpenRefusal::NotYetSettled) return false;
    // said_ is cleared only by Attached, not by NotRefused, so a path is said once per plug.
    if (std::find(said_.begin(), said_.end(), path) != said_.end()) return false;
    said_.push_back(path);
    return true;
}
