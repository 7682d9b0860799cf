#pragma once

// The command-line tool's exit statuses. A run over several loggers ends
// with the gravest status any of them had (the highest number, but for
// CLI_DIFFERS, which a failure outranks).
enum CliStatus : int {
    CLI_OK = 0,              // done: written (and verified), or the logger agrees
    CLI_DIFFERS = 1,         // check: the logger differs from the profile; images: one asked for is not usable
    CLI_USAGE = 2,           // the command line is wrong, or an output could not be written
    CLI_INVALID = 3,         // the profile, or the form it makes, is refused; nothing written
    CLI_NO_LOGGER = 4,       // no logger attached, or not the one asked for
    CLI_LOGGER_FAILED = 5,   // the logger was refused, went away, or a write or upgrade failed
    CLI_VERIFY_FAILED = 6,   // written, but reading back shows other values
    CLI_NOT_VERIFIED = 7,    // written, but the logger could not be read back
    CLI_BUSY = 8,            // another configuration tool runs (or that cannot be told)
    CLI_STOPPED = 9,         // asked to stop (a signal, a closed output) before every logger was done
};

// The status of a run of several: the gravest.
inline CliStatus Gravest(CliStatus a, CliStatus b) {
    const auto weight = [](CliStatus s) { return s == CLI_DIFFERS ? 0 : static_cast<int>(s); };
    if (a == CLI_OK) return b;
    if (b == CLI_OK) return a;
    return weight(a) >= weight(b) ? a : b;
}
