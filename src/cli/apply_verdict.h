#pragma once

#include <string>
#include <vector>

#include "cli/cli_status.h"
#include "cli/logger_session.h"
#include "cli/result_printer.h"

// What an apply to one logger comes to: its exit status, the result line
// apply and watch print for it, and what standard error says of it.
struct ApplyVerdict {
    CliStatus status = CLI_OK;
    // "written and verified", "failed: ...": the line's last column and the
    // log's outcome.
    std::string result;
    // ResultLine's.
    std::string line;
    // The profile was refused: nothing was sent but the block's reads, and
    // the log keeps the profile rather than the form.
    bool refused = false;
    // Each said after "datalogger-cli: ". A CLI_STOPPED verdict is said by
    // the run's stop announcement instead.
    std::vector<std::string> messages;
};

// The verdict on a loaded logger at `path` that `outcome` tells of; `after`
// is the logger as read once the apply has ended, `fillError` the reason the
// profile did not fit its form, `verify` false under --no-verify.
ApplyVerdict JudgeApply(const ApplyOutcome& outcome, const std::string& fillError, bool verify,
                        const std::string& path, const LoggerIdentity& after);

// The result of a logger that was never loaded, for its line, its --json
// line and its log line alike; `reason` says why ("no logger answers there",
// "refused: firmware V6.000 is newer ...").
std::string NotLoadedResult(const std::string& reason);
