#include "cli/cli_app.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/code_page_option.h"
#include "app/usb_app.h"
#include "cli/cli_status.h"
#include "cli/logger_session.h"
#include "cli/record_settings.h"
#include "cli/run_log.h"
#include "cli/workers.h"
#include "platform/ansi_code_page.h"
#include "platform/message_box.h"
#include "platform/tool_version.h"
#include "platform/utf8.h"
#include "profile/profile_comparison.h"
#include "profile/profile_file.h"
#include "profile/profile_form.h"
#include "profile/profile_json.h"
#include "profile/profile_settings.h"

namespace {

using namespace std::chrono_literals;

// A logger just enumerated answers well within this; one that does not is
// taken for one that cannot be read.
constexpr std::chrono::seconds LOAD_LIMIT{10};
// How often `watch` looks for loggers plugged in.
constexpr std::chrono::milliseconds WATCH_PERIOD{100};

const char EXIT_STATUSES[] =
    "Exit status:\n"
    "  0  done: written (and verified), or the logger agrees with the profile\n"
    "  1  check: the logger differs from the profile\n"
    "  2  the command line is wrong\n"
    "  3  the profile, or the form it makes, is refused; nothing was written\n"
    "  4  no logger is attached, or not the one asked for\n"
    "  5  the logger was refused, went away, or a write or its upgrade failed\n"
    "  6  written, but reading it back shows other values\n"
    "  7  written, but the logger could not be read back\n"
    "  8  another configuration tool (or the calibration tool) is running\n"
    "  9  stopped (SIGHUP, SIGINT, SIGTERM, or a closed output) before every logger was done\n"
    "With --all, the gravest status of all the loggers.\n"
    "\n"
    "A stop request ends the run where no logger is half-written: a logger whose firmware\n"
    "image is being sent is finished first, with its restart and settings. A second request\n"
    "ends it sooner, but never in the middle of an image.\n";

struct Options {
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
};

class Cli {
public:
    Cli(CliContext& context, Options options) : c_(context), o_(std::move(options)) {}

    int List();
    int Show();
    int Apply(const Profile& profile);
    int Check(const Profile& profile);
    int Watch(const Profile& profile);

    // The one logger a subcommand works on; empty with the status set when
    // there is none to choose.
    std::optional<std::string> Target(CliStatus& status);

private:
    bool Stopped() const { return c_.stop && c_.stop->Requested(); }
    // Says, once for the whole run, that it stops and why; CLI_STOPPED.
    CliStatus SayStopping();
    // Loads the logger at `path`; false, with the reason said, when it is
    // not there or refused.
    bool Load(LoggerSession& session, CliStatus& status);
    // `settled` (when asked for) is false when the logger was never opened:
    // nothing was tried with it, and it may be tried again.
    CliStatus ApplyTo(const std::string& path, const Profile& profile, std::string& line, bool* settled = nullptr);
    void Progress(uint32_t sent, uint32_t size);

    CliContext& c_;
    Options o_;
    int shownPercent_ = -1;
    LoggerSession::Load lastLoad_ = LoggerSession::Load::Absent;  // of the last Load
};

CliStatus Cli::SayStopping() {
    if (c_.stop) c_.stop->Announce(c_.err);
    return CLI_STOPPED;
}

bool Cli::Load(LoggerSession& session, CliStatus& status) {
    lastLoad_ = session.AwaitLoaded(LOAD_LIMIT);
    switch (lastLoad_) {
    case LoggerSession::Load::Loaded: return true;
    case LoggerSession::Load::Stopped:
        status = SayStopping();
        return false;
    case LoggerSession::Load::Refused:
        c_.err << "datalogger-cli: " << session.Identity().path << ": the logger cannot be read or is not supported\n";
        status = CLI_LOGGER_FAILED;
        return false;
    case LoggerSession::Load::NotPermitted:
        status = CLI_NO_LOGGER;  // said with its fix already
        return false;
    case LoggerSession::Load::Absent: break;
    }
    c_.err << "datalogger-cli: " << session.Identity().path << ": no logger answers there\n";
    status = CLI_NO_LOGGER;
    return false;
}

std::optional<std::string> Cli::Target(CliStatus& status) {
    const std::vector<std::string> paths = c_.bus.EnumerateLoggers();
    if (!o_.device.empty() && o_.device.front() == '/') {
        if (std::find(paths.begin(), paths.end(), o_.device) != paths.end()) return o_.device;
        c_.err << "datalogger-cli: no logger is attached at " << o_.device << '\n';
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
            LoggerSession session(c_.bus, path, false, c_.err, c_.stop);
            if (session.AwaitLoaded(LOAD_LIMIT) == LoggerSession::Load::Loaded &&
                session.Identity().deviceId == o_.device) {
                return path;
            }
        }
        c_.err << "datalogger-cli: no attached logger has the device ID " << o_.device << '\n';
        status = CLI_NO_LOGGER;
        return std::nullopt;
    }
    if (paths.size() == 1) return paths.front();
    if (paths.empty()) {
        c_.err << "datalogger-cli: no logger is attached\n";
        status = CLI_NO_LOGGER;
    } else {
        c_.err << "datalogger-cli: " << paths.size()
               << " loggers are attached: choose one with --device PATH|DEVICE-ID, or take them all with --all\n";
        status = CLI_USAGE;
    }
    return std::nullopt;
}

int Cli::List() {
    const std::vector<std::string> paths = c_.bus.EnumerateLoggers();
    if (paths.empty()) {
        c_.err << "datalogger-cli: no logger is attached\n";
        return CLI_NO_LOGGER;
    }
    CliStatus status = CLI_OK;
    for (const std::string& path : paths) {
        if (Stopped()) return Gravest(status, SayStopping());
        LoggerSession session(c_.bus, path, false, c_.err, c_.stop);
        CliStatus one = CLI_OK;
        if (!Load(session, one)) {
            status = Gravest(status, one);
            continue;
        }
        const LoggerIdentity id = session.Identity();
        c_.out << id.path << '\t' << id.firmware << '\t' << id.channel << '\t' << id.deviceId << '\t' << id.name
               << '\n';
    }
    return status;
}

int Cli::Show() {
    CliStatus status = CLI_OK;
    const std::optional<std::string> path = Target(status);
    if (!path) return status;
    LoggerSession session(c_.bus, *path, false, c_.err, c_.stop);
    if (!Load(session, status)) return status;
    const Profile profile = ProfileFromForm(session.form());
    if (o_.json) {
        if (o_.output.empty()) {
            c_.out << ProfileToJson(profile);
        } else if (const std::string error = WriteProfileFile(o_.output, profile); !error.empty()) {
            c_.err << "datalogger-cli: " << error << '\n';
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
        if (s.info->name == "pdf_password") {
            value = std::get<std::u16string>(s.value).empty() ? "(none)" : "(set)";
        }
        c_.out << s.info->name << ": " << value << '\n';
    }
    return CLI_OK;
}

void Cli::Progress(uint32_t sent, uint32_t size) {
    if (size == 0) return;
    const int percent = static_cast<int>(uint64_t{sent} * 100 / size);
    if (c_.terminal) {
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        const int bar = percent / 5;
        c_.err << "\rupgrading the firmware [" << std::string(static_cast<size_t>(bar), '#')
               << std::string(static_cast<size_t>(20 - bar), ' ') << "] " << percent << '%'
               << (sent >= size ? "\n" : "") << std::flush;
        return;
    }
    if (percent / 10 == shownPercent_ / 10 && shownPercent_ >= 0) return;
    shownPercent_ = percent;
    c_.err << "upgrading the firmware: " << percent / 10 * 10 << "%\n" << std::flush;
}

CliStatus Cli::ApplyTo(const std::string& path, const Profile& profile, std::string& line, bool* settled) {
    LoggerSession session(c_.bus, path, !o_.noVerify, c_.err, c_.stop);
    CliStatus status = CLI_OK;
    if (settled) *settled = true;
    if (!Load(session, status)) {
        if (settled) *settled = lastLoad_ != LoggerSession::Load::Absent;
        line = path + "\t\tnot written: " + (status == CLI_STOPPED ? "stopped before it was read" : "no logger to write to");
        return status;
    }
    const LoggerIdentity before = session.Identity();
    std::string fillError;
    shownPercent_ = -1;
    const ApplyOutcome outcome =
        session.Apply(profile, fillError, [this](uint32_t sent, uint32_t size) { Progress(sent, size); });
    const LoggerIdentity after = session.Identity();
    const bool didNotTake =
        !outcome.upgrades.empty() && outcome.upgrades.back() == UpgradeOutcome::DidNotTake;
    // Its image was confirmed and the restart sent: whatever follows, its
    // firmware was replaced.
    const bool upgraded = !didNotTake && (outcome.firmwareAfter != outcome.firmwareBefore ||
                                          std::find(outcome.upgrades.begin(), outcome.upgrades.end(),
                                                    UpgradeOutcome::Restarting) != outcome.upgrades.end());

    std::string result;
    bool refused = false;  // the profile: nothing was sent but the block's reads
    if (!fillError.empty()) {
        c_.err << "datalogger-cli: " << fillError << '\n';
        status = CLI_INVALID;
        refused = true;
        result = "not written: the profile does not fit this logger";
    } else if (outcome.configuration == ConfigurationOutcome::FormInvalid && !upgraded) {
        status = CLI_INVALID;
        refused = true;
        result = "not written: a field was refused";
    } else if (outcome.stopped && !outcome.configuration && !upgraded) {
        status = SayStopping();
        result = "not written: stopped before it was written";
    } else if (outcome.written) {
        if (o_.noVerify) {
            result = "written";
        } else if (!outcome.readBack || outcome.readBack->outcome == ReadBackOutcome::NotVerified) {
            status = CLI_NOT_VERIFIED;
            result = "written, not verified: the logger could not be read back";
        } else if (outcome.readBack->outcome == ReadBackOutcome::Differs) {
            status = CLI_VERIFY_FAILED;
            result = "written, but it reads back otherwise";
            for (const RecordCheck& check : outcome.readBack->records) {
                if (check.result == RecordReadBack::Differs) {
                    c_.err << "datalogger-cli: " << after.deviceId << ": " << DescribeDifference(check) << '\n';
                }
            }
        } else {
            result = "written and verified";
        }
    } else {
        status = CLI_LOGGER_FAILED;
        if (outcome.upgradeStalled) {
            c_.err << "datalogger-cli: " << path << ": upgrade interrupted: the logger accepted no block of its image for "
                   << UPGRADE_STALL_LIMIT.count() << " s\n";
            result = "failed: upgrade interrupted";
        } else if (didNotTake) {
            result = "failed: its firmware upgrade did not take";
        } else if (upgraded) {
            const bool known = outcome.firmwareAfter != outcome.firmwareBefore;
            result = "failed: the firmware was replaced (" + outcome.firmwareBefore + " to " +
                     (known ? outcome.firmwareAfter : std::string("a newer one")) +
                     "), but the settings were not written";
        } else {
            result = outcome.stopped    ? "failed: stopped while it was written"
                     : outcome.timedOut ? "failed: the logger did not finish"
                     : outcome.lost     ? "failed: the logger went away"
                                        : "failed: the logger did not take the configuration";
        }
    }
    line = after.deviceId + '\t' + after.name + '\t' + result;

    if (!o_.log.empty()) {
        RunLogEntry entry{path, before.deviceId, outcome.firmwareBefore, outcome.firmwareAfter,
                          refused ? profile : ProfileFromForm(session.form()), result, status};
        if (const std::string error = AppendRunLog(o_.log, entry); !error.empty()) {
            c_.err << "datalogger-cli: " << error << '\n';
        }
    }
    return status;
}

int Cli::Apply(const Profile& profile) {
    CliStatus status = CLI_OK;
    const std::optional<std::string> path = Target(status);
    if (!path) return status;
    std::string line;
    status = ApplyTo(*path, profile, line);
    c_.out << line << '\n';
    return status;
}

int Cli::Check(const Profile& profile) {
    CliStatus status = CLI_OK;
    const std::optional<std::string> path = Target(status);
    if (!path) return status;
    LoggerSession session(c_.bus, *path, false, c_.err, c_.stop);
    if (!Load(session, status)) return status;
    const std::vector<SettingDifference> differences = CompareProfileWithForm(profile, session.form());
    for (const SettingDifference& d : differences) {
        c_.out << d.info->name << ": logger " << JsonText(d.shown) << ", profile " << JsonText(d.profile) << '\n';
    }
    return differences.empty() ? CLI_OK : CLI_DIFFERS;
}

int Cli::Watch(const Profile& profile) {
    c_.err << "datalogger-cli: waiting for loggers; Ctrl-C ends\n" << std::flush;
    // Loggers whose outcome is final (written, refused, failed, or not this
    // user's) and that are still attached. One that could not be opened yet
    // (udev not done with its node, another program holding it) has none.
    std::vector<std::string> done;
    CliStatus status = CLI_OK;
    while (!Stopped()) {
        const std::vector<std::string> paths = c_.bus.EnumerateLoggers();
        std::erase_if(done, [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) == paths.end(); });
        bool wrote = false;
        for (const std::string& path : paths) {
            if (Stopped() || std::find(done.begin(), done.end(), path) != done.end()) continue;
            std::string line;
            bool settled = true;
            const CliStatus one = ApplyTo(path, profile, line, &settled);
            if (!settled) continue;  // tried again in the next round
            c_.out << line << '\n' << std::flush;
            // Stopped before it was written: a stop is how watch ends.
            if (one != CLI_STOPPED) status = Gravest(status, one);
            done.push_back(path);
            wrote = true;
        }
        if (!wrote) WaitFor([this] { return Stopped(); }, WATCH_PERIOD);
    }
    // A stop is how watch ends: the status is its loggers'.
    SayStopping();
    return status;
}

// --all: one worker process per attached logger, each with this command line
// narrowed to its logger; this process holds the guard for them all.
int RunAll(CliContext& c, int argc, const char* const* argv) {
    const std::vector<std::string> paths = c.bus.EnumerateLoggers();
    if (paths.empty()) {
        c.err << "datalogger-cli: no logger is attached\n";
        return CLI_NO_LOGGER;
    }
    std::vector<std::vector<std::string>> argvs;
    for (const std::string& path : paths) {
        std::vector<std::string> args = {"--worker", "--device", path};
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) != "--all") args.push_back(argv[i]);
        }
        argvs.push_back(std::move(args));
    }
    const std::vector<WorkerResult> results =
        RunWorkers(c.workerProgram.empty() ? OwnProgram() : c.workerProgram, argvs, c.stop);
    CliStatus status = CLI_OK;
    for (size_t i = 0; i < results.size(); ++i) {
        c.out << results[i].out;
        std::istringstream err(results[i].err);
        for (std::string line; std::getline(err, line);) c.err << paths[i] << ": " << line << '\n';
        CliStatus one = static_cast<CliStatus>(results[i].status);
        if (results[i].signal != 0) {
            // Its logger may be half-written: a failure, whatever the shell
            // would make of the signal.
            one = CLI_LOGGER_FAILED;
            const std::string why = "failed: the worker ended by signal " + std::to_string(results[i].signal);
            if (results[i].out.empty()) c.out << paths[i] << "\t\t" << why << '\n';
            c.err << paths[i] << ": datalogger-cli: " << why << '\n';
        }
        status = Gravest(status, one);
    }
    if (c.stop) c.stop->Announce(c.err);
    return status;
}

// The boxes of the start-up guard, as lines on standard error.
class GuardMessages : public MessageBoxHost {
public:
    explicit GuardMessages(std::ostream& err) : err_(err) { SetMessageBoxHost(this); }
    ~GuardMessages() override { SetMessageBoxHost(nullptr); }
    void Show(std::u16string_view text) override { err_ << "datalogger-cli: " << ToUtf8(text) << '\n'; }

private:
    std::ostream& err_;
};

std::optional<Profile> ReadProfileOrSay(CliContext& c, const std::string& path) {
    ParsedProfile parsed = ReadProfile(path);
    if (parsed.ok()) return std::move(parsed.profile);
    c.err << parsed.error << (parsed.error.ends_with('\n') ? "" : "\n");
    return std::nullopt;
}

}  // namespace

int RunCli(int argc, const char* const* argv, CliContext& context) {
    Options o;
    CLI::App app{"Configures the USB data loggers attached to this computer, from settings profiles.",
                 "datalogger-cli"};
    app.footer(EXIT_STATUSES);
    app.set_version_flag("--version", "datalogger-cli " + ToUtf8(TOOL_VERSION_TEXT));
    app.require_subcommand(1);
    app.add_option("--device", o.device, "the logger to work on: its path (/dev/hidrawN) or its device ID");
    app.add_flag("--all", o.all, "every attached logger, each in a process of its own, side by side");
    app.add_option("--log", o.log, "append one JSON line per logger written to FILE");
    app.add_option("--firmware-dir", o.firmwareDir, "the folder of the firmware images (noise.bin, wind.bin, illuminance.bin)");
    app.add_flag("--no-verify", o.noVerify, "do not read the logger back after writing");
    app.add_option("--codepage", o.codePage,
                   "the ANSI code page of the logger's texts when the locale's is not the one they were written "
                   "in: " + CodePageChoices() + " (default: " + CodePageDefault() + ")");
    app.add_flag("--worker", o.worker, "")->group("");  // one logger of --all; the parent holds the guard
    app.get_formatter()->column_width(34);

    CLI::App* list = app.add_subcommand("list", "the attached loggers: path, firmware, third channel, device ID, name");
    CLI::App* show = app.add_subcommand("show", "one logger's settings");
    show->add_flag("--json", o.json, "as a profile that apply takes");
    show->add_option("--output", o.output, "write the profile to FILE (readable by its owner only)")->needs("--json");
    CLI::App* apply = app.add_subcommand("apply", "write a profile to the logger, upgrading first where due, then read it back");
    apply->add_option("PROFILE", o.profile, "the profile file")->required();
    CLI::App* check = app.add_subcommand("check", "compare the logger with a profile and write nothing");
    check->add_option("PROFILE", o.profile, "the profile file")->required();
    CLI::App* watch = app.add_subcommand("watch", "apply a profile to every logger plugged in, until Ctrl-C");
    watch->add_option("PROFILE", o.profile, "the profile file")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        context.out << app.help();
        return CLI_OK;
    } catch (const CLI::CallForVersion&) {
        context.out << "datalogger-cli " << ToUtf8(TOOL_VERSION_TEXT) << '\n';
        return CLI_OK;
    } catch (const CLI::ParseError& e) {
        context.err << "datalogger-cli: " << e.what() << "\nRun with --help for the options.\n";
        return CLI_USAGE;
    }
    if (!o.codePage.empty()) {
        std::string error;
        const std::optional<CodePage> chosen = ParseCodePageOption(o.codePage, error);
        if (!chosen) {
            context.err << "datalogger-cli: " << error << "\nRun with --help for the options.\n";
            return CLI_USAGE;
        }
        SetAnsiCodePage(*chosen);
    }
    if (o.all && !o.device.empty()) {
        context.err << "datalogger-cli: --all and --device exclude each other\n";
        return CLI_USAGE;
    }
    if ((*watch || *list) && o.all) {
        context.err << "datalogger-cli: " << (*watch ? "watch" : "list") << " takes every logger already; --all is not for it\n";
        return CLI_USAGE;
    }

    std::optional<Profile> profile;
    if (!o.profile.empty()) {
        profile = ReadProfileOrSay(context, o.profile);
        if (!profile) return CLI_INVALID;
    }
    if (context.loadFirmware && !o.firmwareDir.empty()) context.loadFirmware(o.firmwareDir);

    // The same guard as the window's: the two never drive loggers at once.
    // Workers of --all run under their parent's.
    CUSBApp guard;
    if (!o.worker) {
        const GuardMessages messages(context.err);
        if (!guard.TakeStartUpGuard()) return CLI_BUSY;
    }
    if (o.all) return RunAll(context, argc, argv);

    Cli cli(context, o);
    const int status = *list    ? cli.List()
                       : *show  ? cli.Show()
                       : *apply ? cli.Apply(*profile)
                       : *check ? cli.Check(*profile)
                                : cli.Watch(*profile);
    // A request that came while the last logger was finished is said too.
    if (context.stop) context.stop->Announce(context.err);
    return status;
}
