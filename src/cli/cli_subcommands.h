#pragma once

#include <optional>
#include <string>

#include "cli/cli_app.h"
#include "cli/cli_status.h"
#include "cli/in_place_line.h"
#include "cli/logger_result.h"
#include "cli/logger_session.h"
#include "profile/profile.h"

// The command line as parsed.
struct CliOptions {
    std::string device;
    bool all = false;
    std::string log;
    std::string firmwareDir;
    bool noVerify = false;
    bool worker = false;
    bool json = false;
    std::string output;
    std::string profile;
    std::string codePage;
    bool quiet = false;
    bool verbose = false;
    // A worker of --all whose parent shows the progress on a terminal: it
    // tells it on WORKER_PROGRESS_FD.
    bool workerProgress = false;
    // A worker's parent, the --all process: its end is a stop request.
    int workerParent = 0;
    // A worker's profile, handed on by its parent, as the user named it.
    std::string profileName;
};

// The subcommands, each over one logger at a time; each returns its exit
// status.
class CliSubcommands {
public:
    CliSubcommands(CliContext& context, CliOptions options)
        : c_(context), o_(std::move(options)), errLine_(context.err), err_(&errLine_) {}

    int List();
    int Show();
    int Apply(const Profile& profile);
    int Check(const Profile& profile);
    int Watch(const Profile& profile);

private:
    bool Stopped() const { return c_.stop && c_.stop->Requested(); }
    // Says, once for the whole run, that it stops and why; CLI_STOPPED.
    CliStatus SayStopping();
    // The one logger a subcommand works on; empty with the status set when
    // there is none to choose.
    std::optional<std::string> Target(CliStatus& status);
    // What Load found of a logger.
    struct Found {
        LoggerSession::Load load = LoggerSession::Load::Absent;
        CliStatus status = CLI_OK;  // the run's, when it was not loaded
        std::string reason;         // why it was not loaded
        std::string firmware;       // of a logger refused, when its block says
        bool loaded() const { return load == LoggerSession::Load::Loaded; }
    };
    // Loads the logger of `session`; the reason is said when it is not there
    // or refused.
    Found Load(LoggerSession& session);
    // What became of one logger written.
    struct Applied {
        // False when the logger was never opened: nothing was tried with
        // it, and it may be tried again.
        bool settled = true;
        // Where the logger is at the end: its node after its restart, when
        // it was upgraded and came back on another.
        std::string path;
        LoggerResult result;  // its line on standard output (ResultText)
    };
    CliStatus ApplyTo(const std::string& path, const Profile& profile, Applied& applied);
    // An upgrade's progress, of the logger at `path`.
    void Progress(const std::string& path, uint32_t sent, uint32_t size);
    // Makes the session's notes follow --quiet and --verbose.
    void TakeNotes(LoggerSession& session);
    // The --json line of a logger that was not loaded, as Load found it.
    static LoggerResult NotLoaded(const std::string& path, const Found& found);

    CliContext& c_;
    CliOptions o_;
    // Standard error as the subcommands write it: a progress line shown in
    // place on a terminal is ended before anything else is said.
    InPlaceLine errLine_;
    std::ostream err_;
    int shownPercent_ = -1;
    bool watching_ = false;  // under watch, which tries a logger again
};

// --all: one worker process per attached logger, each with this command line
// narrowed to its logger; this process holds the guard for them all.
// `guard` is the descriptor of the guard this process holds, handed on to
// each worker as the proof that its parent holds it. A worker that ended
// before it could say how its logger went gets its line (and, with --log,
// its log line, with `profile` as what was to be written) from here.
int RunAll(CliContext& c, int argc, const char* const* argv, int guard, const CliOptions& o,
           const std::optional<Profile>& profile = std::nullopt);
