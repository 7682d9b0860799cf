// The subcommands: which logger each works on, what it prints, and --all's
// worker processes.
#include "cli/cli_subcommands.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "cli/apply_verdict.h"
#include "cli/fd_output.h"
#include "cli/progress_relay.h"
#include "cli/refusal_reason.h"
#include "cli/result_printer.h"
#include "cli/run_log.h"
#include "cli/upgrade_due.h"
#include "cli/workers.h"
#include "hid/permission_hint.h"
#include "hid/search_policy.h"
#include "platform/waits.h"
#include "profile/profile_comparison.h"
#include "profile/profile_file.h"
#include "profile/profile_in_form.h"
#include "profile/profile_json.h"
#include "profile/profile_settings.h"

namespace {

// A logger just enumerated answers well within this; one that does not is
// taken for one that cannot be read.
constexpr std::chrono::seconds LOAD_LIMIT{10};
// A logger whose node is not this user's is said to be so within the wait,
// even while udev's daemon has not finished with the node.
static_assert(NOT_PERMITTED_UNSETTLED_AFTER < LOAD_LIMIT);
// `watch`'s short period (SearchPolicy): when the bus does not tell it of
// plugs, for a while after it was told of one, and while a logger it found
// waits to be tried again. Told of plugs, it looks when one comes (with udev's
// daemon, once the rule has made the node the user's).
constexpr std::chrono::milliseconds WATCH_PERIOD{100};

// A line the log could not keep is said, and the run's status says it too:
// a script that reads only the status must not take the log for whole.
void LogLine(CliContext& c, const std::string& log, const RunLogEntry& entry) {
    if (const std::string error = AppendRunLog(log, entry); !error.empty()) {
        ToolSays(c.err) << "--log " << error << "; the line of " << entry.path << " is lost\n";
        c.outputLost = true;
    }
}

// A line of the worker of the logger at `path`, named by that logger; where
// the worker named it too ("datalogger-cli: <path>: ..."), not twice.
std::string WorkerLine(const std::string& path, std::string line) {
    const std::string named = path + ": ";
    const std::string tool(TOOL_PREFIX);
    if (line.starts_with(named)) {
        line.erase(0, named.size());
    } else if (line.starts_with(tool + named)) {
        line.erase(tool.size(), named.size());
    }
    return named + line;
}

}  // namespace

CliStatus CliSubcommands::SayStopping() {
    if (c_.stop) c_.stop->Announce(err_);
    return CLI_STOPPED;
}

CliSubcommands::Found CliSubcommands::Load(LoggerSession& session) {
    TakeNotes(session);
    Found found;
    found.load = session.AwaitLoaded(LOAD_LIMIT);
    const std::string path = session.Identity().path;
    switch (found.load) {
    case LoggerSession::Load::Loaded: return found;
    case LoggerSession::Load::Stopped:
        found.status = SayStopping();
        found.reason = "stopped before it was read";
        return found;
    case LoggerSession::Load::Refused:
        // Named with its firmware and the rule it fails: the user can tell
        // which logger it is and whether another tool takes it.
        found.reason = "refused: " + RefusalReason(session.Refusal(), found.firmware);
        ToolSays(err_) << path << ": the logger is " << found.reason << '\n';
        found.status = CLI_LOGGER_FAILED;
        return found;
    case LoggerSession::Load::NotPermitted:
        found.reason = "this user may not open the logger";
        found.status = CLI_NO_LOGGER;  // said with its fix already
        return found;
    case LoggerSession::Load::InUse:
        found.reason = "the logger is in use by another program";
        ToolSays(err_) << path << ": " << found.reason << '\n';
        found.status = CLI_NO_LOGGER;
        return found;
    case LoggerSession::Load::Absent: break;
    }
    found.reason = "no logger answers there";
    ToolSays(err_) << path << ": " << found.reason << '\n';
    found.status = CLI_NO_LOGGER;
    return found;
}

void CliSubcommands::TakeNotes(LoggerSession& session) {
    session.SetNotes([this, path = session.Identity().path](LoggerSession::Note kind, const std::string& text) {
        const bool said = kind == LoggerSession::Note::Step ? o_.verbose : !o_.quiet;
        if (said) ToolSays(err_) << path << ": " << text << '\n' << std::flush;
    });
}

LoggerResult CliSubcommands::NotLoaded(const std::string& path, const Found& found) {
    LoggerResult result;
    result.path = path;
    result.firmware = found.firmware;
    result.outcome = found.reason;
    result.status = found.status;
    return result;
}

std::optional<std::string> CliSubcommands::Target(CliStatus& status) {
    const std::vector<std::string> paths = c_.bus.EnumerateLoggers();
    if (!o_.device.empty() && o_.device.front() == '/') {
        if (std::find(paths.begin(), paths.end(), o_.device) != paths.end()) return o_.device;
        ToolSays(err_) << "no logger is attached at " << o_.device << '\n';
        status = CLI_NO_LOGGER;
        return std::nullopt;
    }
    if (!o_.device.empty()) {
        // A device ID: each logger is read until one carries it.
        for (const std::string& path : paths) {
            if (Stopped()) {
                status = SayStopping();
                return std::nullopt;
            }
            LoggerSession session(c_.bus, path, false, err_, c_.stop);
            if (session.AwaitLoaded(LOAD_LIMIT) == LoggerSession::Load::Loaded &&
                session.Identity().deviceId == o_.device) {
                return path;
            }
        }
        ToolSays(err_) << "no attached logger has the device ID " << o_.device << '\n';
        status = CLI_NO_LOGGER;
        return std::nullopt;
    }
    if (paths.size() == 1) return paths.front();
    if (paths.empty()) {
        ToolSays(err_) << "no logger is attached\n";
        status = CLI_NO_LOGGER;
    } else {
        ToolSays(err_) << paths.size()
                       << " loggers are attached: choose one with --device PATH|DEVICE-ID, or take them all with --all\n";
        status = CLI_USAGE;
    }
    return std::nullopt;
}

int CliSubcommands::List() {
    CliStatus status = CLI_OK;
    std::vector<std::string> paths;
    if (!o_.device.empty()) {
        // A logger asked for that is not there is a failure, as for the
        // other subcommands.
        const std::optional<std::string> path = Target(status);
        if (!path) return status;
        paths = {*path};
    } else {
        // No logger at all is an empty list: a script's loop over the lines
        // runs no times, and the run has not failed.
        paths = c_.bus.EnumerateLoggers();
        if (paths.empty() && !o_.quiet) ToolSays(err_) << "no logger is attached\n";
    }
    for (const std::string& path : paths) {
        if (Stopped()) return Gravest(status, SayStopping());
        LoggerSession session(c_.bus, path, false, err_, c_.stop);
        const Found found = Load(session);
        if (!found.loaded()) {
            status = Gravest(status, found.status);
            if (o_.json) c_.out << ResultJson(NotLoaded(path, found)) << '\n';
            continue;
        }
        const LoggerIdentity id = session.Identity();
        const UpgradePlan plan = session.PlannedUpgrade();
        if (o_.json) {
            LoggerResult result{id.path, id.deviceId, id.name, id.firmware, "read", CLI_OK, {}};
            result.upgrade = UpgradeDueJson(plan);
            c_.out << ResultJson(result) << '\n';
            continue;
        }
        c_.out << id.path << '\t' << id.firmware << '\t' << id.channel << '\t' << id.deviceId << '\t' << id.name
               << '\t' << UpgradeDueText(id.firmware, plan) << '\n';
    }
    return status;
}

int CliSubcommands::Show() {
    CliStatus status = CLI_OK;
    const std::optional<std::string> path = Target(status);
    if (!path) return status;
    LoggerSession session(c_.bus, *path, false, err_, c_.stop);
    // Under --all each logger's profile is one JSON line that names the
    // logger, also by its USB port (device IDs need not be unique); the
    // parent keeps them all, where --output says.
    const bool asLine = o_.worker && o_.json;
    if (const Found found = Load(session); !found.loaded()) {
        if (asLine) c_.out << ResultJson(NotLoaded(*path, found)) << '\n';
        return found.status;
    }
    const Profile profile = ProfileFromForm(session.form());
    if (asLine) {
        const LoggerIdentity id = session.Identity();
        LoggerResult result{id.path, id.deviceId, id.name, id.firmware, "read", CLI_OK, {}};
        const std::string device = c_.bus.UsbDevice(id.path);
        result.usbPort = device.substr(device.rfind('/') + 1);
        result.profile = nlohmann::ordered_json::parse(ProfileToJson(profile));
        c_.out << ResultJson(result) << '\n';
        return CLI_OK;
    }
    if (o_.json) {
        if (o_.output.empty()) {
            c_.out << ProfileToJson(profile);
        } else if (const std::string error = WriteProfileFile(o_.output, profile); !error.empty()) {
            ToolSays(err_) << error << '\n';
            return CLI_USAGE;
        }
        return CLI_OK;
    }
    const LoggerIdentity id = session.Identity();
    c_.out << "path: " << id.path << "\nfirmware: " << id.firmware << "\nthird_channel: " << id.channel
           << "\ndevice_id: " << id.deviceId << '\n';
    for (const ProfileSetting& s : profile.settings) {
        std::string value = JsonText(s.value);
        // Said only whether there is one: the terminal may be watched.
        if (s.info->secret) {
            value = std::get<std::u16string>(s.value).empty() ? "(none)" : "(set)";
        }
        c_.out << s.info->name << ": " << value << '\n';
    }
    return CLI_OK;
}

void CliSubcommands::Progress(const std::string& path, uint32_t sent, uint32_t size) {
    if (size == 0 || o_.quiet) return;
    const int percent = static_cast<int>(uint64_t{sent} * 100 / size);
    if (o_.workerProgress) {
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        const std::string line = std::to_string(percent) + '\n';
        // The parent shows it; a parent gone takes nothing more.
        if (write(WORKER_PROGRESS_FD, line.data(), line.size()) < 0) o_.workerProgress = false;
        return;
    }
    if (c_.terminal) {
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        errLine_.Show(ProgressLine(percent), sent >= size);
        return;
    }
    // Off a terminal (a log, a pipe): every tenth, in order, each once and
    // with its logger, also those the image passed between two looks.
    for (int tenth = shownPercent_ < 0 ? 0 : shownPercent_ + 10; tenth <= percent / 10 * 10; tenth += 10) {
        err_ << path << ": upgrading the firmware: " << tenth << "%\n";
        shownPercent_ = tenth;
    }
    err_.flush();
}

CliStatus CliSubcommands::ApplyTo(const std::string& path, const Profile& profile, Applied& applied) {
    LoggerSession session(c_.bus, path, !o_.noVerify, err_, c_.stop);
    applied.path = path;
    if (const Found found = Load(session); !found.loaded()) {
        // Watch tries again a logger it could not open: one another program
        // held may be free at the next look.
        applied.settled = found.load != LoggerSession::Load::Absent && found.load != LoggerSession::Load::InUse;
        // The line, the --json line and the log say the same of it.
        applied.result = NotLoaded(path, found);
        applied.result.outcome = NotLoadedResult(found.reason);
        // Each logger tried has its log line; one watch tries again gets it then.
        if ((applied.settled || !watching_) && !o_.log.empty()) {
            LogLine(c_, o_.log,
                    {path, "", found.firmware, found.firmware, "", profile, applied.result.outcome, found.status});
        }
        return found.status;
    }
    const LoggerIdentity before = session.Identity();
    std::string fillError;
    shownPercent_ = -1;
    const ApplyOutcome outcome =
        session.Apply(profile, fillError, [&](uint32_t sent, uint32_t size) { Progress(path, sent, size); });
    const ApplyVerdict verdict = JudgeApply(outcome, fillError, !o_.noVerify, path, session.Identity());
    for (const std::string& message : verdict.messages) ToolSays(err_) << message << '\n';
    if (verdict.status == CLI_STOPPED) SayStopping();
    errLine_.End();  // before the logger's line, on standard output
    const CliStatus status = verdict.status;
    applied.path = session.Identity().path;
    const LoggerIdentity after = session.Identity();
    applied.result = {path, after.deviceId, after.name, outcome.firmwareAfter, verdict.result, status, {}};
    if (outcome.readBack) applied.result.differences = ReadBackDifferencesJson(outcome.readBack->records);

    if (!o_.log.empty()) {
        RunLogEntry entry{path,
                          before.deviceId,
                          outcome.firmwareBefore,
                          outcome.firmwareAfter,
                          outcome.imageSha256,
                          verdict.refused ? profile : ProfileFromForm(session.form()),
                          verdict.result,
                          status};
        LogLine(c_, o_.log, entry);
    }
    return status;
}

int CliSubcommands::Apply(const Profile& profile) {
    CliStatus status = CLI_OK;
    const std::optional<std::string> path = Target(status);
    if (!path) return status;
    Applied applied;
    status = ApplyTo(*path, profile, applied);
    c_.out << ResultText(applied.result, o_.json) << '\n';
    return status;
}

int CliSubcommands::Check(const Profile& profile) {
    CliStatus status = CLI_OK;
    const std::optional<std::string> path = Target(status);
    if (!path) return status;
    LoggerSession session(c_.bus, *path, false, err_, c_.stop);
    if (const Found found = Load(session); !found.loaded()) {
        if (o_.json) c_.out << ResultJson(NotLoaded(*path, found)) << '\n';
        return found.status;
    }
    // The logger as it was read, before the form is filled from the profile.
    const std::vector<SettingDifference> differences = CompareProfileWithForm(profile, session.form());
    const LoggerIdentity id = session.Identity();
    const UpgradePlan plan = session.PlannedUpgrade();
    // Then a dry run of apply: the same filling and validation, and nothing
    // pressed, so that the logger is sent only the block's reads.
    const ProfileFit fit = session.FillAndValidate(profile);
    std::vector<std::string> refusals;
    for (const SettingRefusal& r : fit.refused) {
        std::string line = "would be refused: " + r.setting + ": " + r.reason;
        std::replace(line.begin(), line.end(), '\n', ' ');
        refusals.push_back(std::move(line));
    }
    status = !fit.ok() ? CLI_INVALID : differences.empty() ? CLI_OK : CLI_DIFFERS;
    if (o_.json) {
        std::string outcome = differences.empty() ? "agrees" : "differs";
        if (!fit.ok()) {
            outcome.clear();
            for (const std::string& r : refusals) outcome += (outcome.empty() ? "" : "; ") + r;
        }
        LoggerResult result{id.path, id.deviceId, id.name, id.firmware, outcome, status, {}};
        for (const SettingDifference& d : differences) result.differences.push_back(DifferenceJson(d));
        result.upgrade = UpgradeDueJson(plan);
        c_.out << ResultJson(result) << '\n';
        return status;
    }
    // Under --all the lines of every logger come together: each names its own.
    const std::string who = o_.worker ? id.deviceId + ": " : std::string();
    for (const std::string& r : refusals) c_.out << who << r << '\n';
    if (const std::string upgrade = UpgradeDueText(id.firmware, plan); !upgrade.empty()) {
        c_.out << who << upgrade << '\n';
    }
    for (const SettingDifference& d : differences) {
        // The terminal may be watched: a secret is never shown.
        if (d.info->secret) {
            c_.out << who << d.info->name << ": differs\n";
            continue;
        }
        c_.out << who << d.info->name << ": logger " << JsonText(d.shown) << ", profile " << JsonText(d.profile)
               << (d.units.empty() ? "" : " (" + d.units + ")") << '\n';
    }
    if (o_.worker && differences.empty() && fit.ok()) c_.out << who << "agrees with the profile\n";
    return status;
}

int CliSubcommands::Watch(const Profile& profile) {
    if (!o_.quiet) ToolSays(err_) << "waiting for loggers; Ctrl-C ends\n" << std::flush;
    watching_ = true;
    // Loggers whose outcome is final (written, refused, failed, or not this
    // user's) and that are still attached. One that could not be opened yet
    // (udev not done with its node, another program holding it) has none.
    // Each by its path and its plug: a logger swapped in at a node between two
    // looks is another logger, and is written too.
    std::vector<std::pair<std::string, std::string>> done;
    CliStatus status = CLI_OK;
    const bool told = c_.bus.WatchesDeviceChanges();
    SearchPolicy search(WATCH_PERIOD, c_.bus.DeviceChanges());
    while (!Stopped()) {
        search.Looking(c_.bus.DeviceChanges(), Now());
        const std::vector<std::string> paths = c_.bus.EnumerateLoggers();
        std::erase_if(done, [&](const auto& d) {
            return std::find(paths.begin(), paths.end(), d.first) == paths.end() ||
                   c_.bus.PlugIdentity(d.first) != d.second;
        });
        bool wrote = false, tryAgain = false;
        for (const std::string& path : paths) {
            if (Stopped() || std::find_if(done.begin(), done.end(), [&](const auto& d) { return d.first == path; }) !=
                                 done.end()) {
                continue;
            }
            Applied applied;
            const CliStatus one = ApplyTo(path, profile, applied);
            if (!applied.settled) {
                tryAgain = true;  // in the next round
                continue;
            }
            c_.out << ResultText(applied.result, o_.json) << '\n' << std::flush;
            // Stopped before it was written: a stop is how watch ends.
            if (one != CLI_STOPPED) status = Gravest(status, one);
            // An upgraded logger is followed to the node it came back on.
            done.emplace_back(applied.path, c_.bus.PlugIdentity(applied.path));
            wrote = true;
        }
        search.LookNext(wrote      ? SearchPolicy::Next::AtOnce
                        : tryAgain ? SearchPolicy::Next::Soon
                                   : SearchPolicy::Next::WhenDue);
        const std::chrono::milliseconds pause = search.Pause(told, c_.bus.DeviceChanges(), Now());
        if (pause.count() == 0) continue;
        // A stop and a plug both notify: nothing needs a recheck.
        const uint64_t seen = search.ChangesSeen();
        WaitFor([&] { return Stopped() || (told && c_.bus.DeviceChanges() != seen); }, pause, {}, pause);
    }
    // A stop is how watch ends: the status is its loggers'.
    SayStopping();
    return status;
}

int RunAll(CliContext& c, int argc, const char* const* argv, int guard, const CliOptions& o,
           const std::optional<Profile>& profile) {
    const std::vector<std::string> paths = c.bus.EnumerateLoggers();
    if (paths.empty()) {
        ToolSays(c.err) << "no logger is attached\n";
        return CLI_NO_LOGGER;
    }
    // show --all --output: every logger's line into one new file, made
    // before any logger is read; one already there is not overwritten.
    std::optional<FdOutput> file;
    if (!o.output.empty()) {
        const int fd = open(o.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            ToolSays(c.err) << o.output << ": " << std::strerror(error)
                  << (error == EEXIST ? "; show --all writes a new file, one JSON line per logger" : "") << '\n';
            return CLI_USAGE;
        }
        file.emplace(fd, nullptr, o.output);
    }
    std::ostream fileLines(file ? &*file : nullptr);
    std::ostream& lines = file ? fileLines : c.out;
    // The profile is read once, here, and handed to every worker in a file
    // that lives only in memory: standard input or a pipe can be read only
    // once, a file may change meanwhile, and nothing is left behind however
    // the run ends. The worker names it in its messages as the user did.
    int handedProfile = -1;
    if (profile) {
        // Above the descriptors a worker is given, so that none of them is
        // this one before it is moved to its own.
        const int made = memfd_create("profile", MFD_CLOEXEC);
        handedProfile = made < 0 ? -1 : fcntl(made, F_DUPFD_CLOEXEC, 10);
        if (made >= 0) close(made);
        const std::string text = ProfileToJson(*profile);
        if (handedProfile < 0 || write(handedProfile, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            ToolSays(c.err) << "the profile could not be handed to the workers\n";
            if (handedProfile >= 0) close(handedProfile);
            return CLI_USAGE;
        }
    }
    // The profile is the last word that names it (an option's value before
    // it may be the same word).
    int profileAt = -1;
    for (int i = 1; i < argc; ++i) {
        if (profile && argv[i] == o.profile) profileAt = i;
    }
    // On a terminal each upgrade's progress is shown as it goes, not with
    // the worker's other lines when it has ended.
    ProgressRelay relay(c.err, paths);
    const bool relayed = c.terminal && !o.quiet && relay.Open();
    std::vector<std::vector<std::string>> argvs;
    for (const std::string& path : paths) {
        std::vector<std::string> args = {"--worker", "--device", path};
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--all") continue;
            args.push_back(i == profileAt ? "/dev/fd/" + std::to_string(WORKER_PROFILE_FD) : arg);
        }
        if (profileAt > 0) args.insert(args.end(), {"--profile-name", profile->source});
        if (relayed) args.push_back("--worker-progress");
        args.insert(args.end(), {"--worker-parent", std::to_string(getpid())});
        argvs.push_back(std::move(args));
    }
    // Each logger's lines as its worker ends, while the others still work.
    CliStatus status = CLI_OK;
    const auto ended = [&](size_t i, const WorkerResult& result) {
        const auto lock = relay.Lock();
        // Its steps and messages first, then its result line, as a run of
        // its own says them.
        std::istringstream err(result.err);
        for (std::string line; std::getline(err, line);) c.err << WorkerLine(paths[i], line) << '\n';
        c.err.flush();
        lines << result.out;
        CliStatus one = static_cast<CliStatus>(result.status);
        // Its logger may be half-written, or was never tried: a failure,
        // whatever the shell would make of the signal or the start.
        std::string why;
        if (result.signal != 0) why = "failed: the worker ended by signal " + std::to_string(result.signal);
        if (result.startError != 0) {
            why = NotLoadedResult(std::string("its worker process could not be started (") +
                                  std::strerror(result.startError) + ")");
        }
        if (!why.empty()) {
            one = CLI_LOGGER_FAILED;
            c.err << paths[i] << ": " << TOOL_PREFIX << why << '\n' << std::flush;
            // A worker that said nothing of its logger logged nothing either.
            if (result.out.empty()) {
                lines << ResultText({paths[i], "", "", "", why, one, {}}, o.json) << '\n';
                if (!o.log.empty() && profile) LogLine(c, o.log, {paths[i], "", "", "", "", *profile, why, one});
            }
        }
        lines.flush();
        c.err.flush();
        status = Gravest(status, one);
    };
    if (relayed) relay.Start();
    RunWorkers(c.workerProgram.empty() ? OwnProgram() : c.workerProgram, argvs, c.stop, ended, guard,
               relayed ? relay.WriteEnds() : std::vector<int>(), handedProfile);
    relay.Finish();
    if (handedProfile >= 0) close(handedProfile);
    if (c.stop) c.stop->Announce(c.err);
    return file ? CloseOutput(*file, c.err, status) : status;
}
