#pragma once

#include <string_view>

// The command-line tool's exit statuses. A run over several loggers ends
// with the gravest status any of them had (the highest number, but for
// CLI_DIFFERS, which a failure outranks).
enum CliStatus : int {
    CLI_OK = 0,
    CLI_DIFFERS = 1,
    CLI_USAGE = 2,
    CLI_INVALID = 3,
    CLI_NO_LOGGER = 4,
    CLI_LOGGER_FAILED = 5,
    CLI_VERIFY_FAILED = 6,
    CLI_NOT_VERIFIED = 7,
    CLI_BUSY = 8,
    CLI_STOPPED = 9,
};

// What each status means, in the words --help prints; the manual page and
// the README list the same words (tests/docs holds them to these).
struct CliStatusMeaning {
    CliStatus status;
    std::string_view meaning;
};

inline constexpr CliStatusMeaning CLI_STATUS_MEANINGS[] = {
    {CLI_OK, "done: written (and verified), or the logger agrees with the profile"},
    {CLI_DIFFERS, "check: the logger differs from the profile; images: an image asked for is not usable"},
    {CLI_USAGE,
     "the command line is wrong (also: several loggers and none chosen), or an output could not be written "
     "(standard output, --output, a --log line); said on standard error"},
    {CLI_INVALID,
     "the profile, or the form it makes, is refused; nothing was written (but for an image sent first, when "
     "the new firmware's form refuses a field); check: apply would refuse it"},
    {CLI_NO_LOGGER,
     "no logger is attached, or not the one asked for, or another program holds it, or this user may not open "
     "it (list without --device: no logger is an empty list, status 0)"},
    {CLI_LOGGER_FAILED,
     "the logger was refused or went away (also after its settings went out, before they were read back: "
     "nothing says it kept them), or a write or its upgrade failed (its image refused or wrongly summed), or "
     "its worker of --all ended by a signal or could not be started"},
    {CLI_VERIFY_FAILED, "written, but reading it back shows other values"},
    {CLI_NOT_VERIFIED,
     "written, but the logger could not be read back: it did not answer (still attached), or a second stop "
     "request skipped the read-back"},
    {CLI_BUSY,
     "another configuration tool (or the calibration tool) is running, or that cannot be told (an account "
     "without a home of its own: give its systemd unit RuntimeDirectory=datalogger-config)"},
    {CLI_STOPPED, "stopped (SIGHUP, SIGINT, SIGTERM or a closed output) before every logger was done"},
};

// Every status once, in order.
static_assert([] {
    int next = CLI_OK;
    for (const CliStatusMeaning& m : CLI_STATUS_MEANINGS) {
        if (m.status != next++) return false;
    }
    return next == CLI_STOPPED + 1;
}());

// The status of a run of several: the gravest.
inline CliStatus Gravest(CliStatus a, CliStatus b) {
    const auto weight = [](CliStatus s) { return s == CLI_DIFFERS ? 0 : static_cast<int>(s); };
    if (a == CLI_OK) return b;
    if (b == CLI_OK) return a;
    return weight(a) >= weight(b) ? a : b;
}
