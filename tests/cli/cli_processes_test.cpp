// The command-line tool as a process (the simulated build of it), where it
// starts processes of its own: --all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <thread>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_rig.h"
#include "support/manual_clock.h"

extern char** environ;

namespace {

struct Ran {
    int status = -1;
    std::string out, err;
};

// The simulated tool started over the loggers `loggers` describes, its
// standard output and error into files of `folder` (or standard error onto
// the descriptor `errFd`, standard output into the file `outFile`), its
// standard input from the file `in` when given.
struct Started {
    pid_t pid = -1;
    std::string out, err;  // their files
};

// `extraEnv` is added to the environment; `ownGroup` starts it in a session
// and process group of its own (setsid), as a terminal's job or a service is.
Started StartSimTool(const std::string& loggers, std::vector<std::string> args, const std::string& folder,
                     int errFd = -1, const std::string& in = "", const std::string& outFile = "",
                     const std::vector<std::string>& extraEnv = {}, bool ownGroup = false) {
    Started started{-1, folder + "/out", folder + "/err"};
    args.insert(args.begin(), CLI_SIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"DATALOGGER_CLI_SIM=" + loggers,
                                    "DATALOGGER_CLI_SIM_SCOPE=" + std::to_string(getpid())};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (char** e = environ; *e; ++e) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.empty() ? started.out.c_str() : outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!in.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    if (errFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, started.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // The tool starts with its standard streams alone, as from a shell: the
    // descriptors it opens are then numbered as they would be there.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (posix_spawn(&started.pid, CLI_SIM_PROGRAM, &actions, &attributes, argv.data(), envp.data()) != 0) {
        started.pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Waits for the tool to end: its exit status (-1 when a signal ended it).
Ran Finish(const Started& started) {
    Ran ran;
    if (started.pid > 0) {
        int status = 0;
        waitpid(started.pid, &status, 0);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ran.out = Slurp(started.out);
    ran.err = Slurp(started.err);
    return ran;
}

Ran RunSimTool(const std::string& loggers, std::vector<std::string> args, const std::string& folder) {
    return Finish(StartSimTool(loggers, std::move(args), folder));
}

// A terminal (a pseudo-terminal) for the tool's standard error, and what
// it has shown, read as it comes.
class TerminalScreen {
public:
    TerminalScreen() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        reader_ = std::thread([this] {
            char buffer[4096];
            for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
                const std::lock_guard lock(mutex_);
                shown_.append(buffer, static_cast<size_t>(n));
            }
        });
    }
    ~TerminalScreen() {
        Handed();
        Ended();
    }
    // The terminal's end for the tool; -1 when none could be made.
    int Terminal() const { return terminal_; }
    // The tool has its copy: the terminal is gone once the tool has ended.
    void Handed() {
        if (terminal_ >= 0) close(terminal_);
        terminal_ = -1;
    }
    std::string Text() {
        const std::lock_guard lock(mutex_);
        return shown_;
    }
    // Once the tool has ended: all it showed.
    std::string Ended() {
        if (reader_.joinable()) reader_.join();  // the terminal's last holder has gone
        if (master_ >= 0) close(master_);
        master_ = -1;
        return Text();
    }

private:
    int master_ = -1, terminal_ = -1;
    std::mutex mutex_;
    std::string shown_;
    std::thread reader_;
};

// Older loggers are upgraded too, one at a time, while the others are
// written; each is followed to the node it comes back on after its restart
// (the simulated tool gives a restarted logger a new one).
TEST(CliProcesses, AllWritesEveryLoggerEachInAProcessOfItsOwn) {
    struct Case {
        const char* loggers;
        std::vector<std::string> upgraded;  // device IDs
    };
    const Case cases[] = {
        {"noise,wind,illuminance,noise", {}},
        {"noise,wind@5010,illuminance,noise", {"SIM-0002"}},
        {"wind@5010,noise@5010,wind", {"SIM-0001", "SIM-0002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loggers);
        CliRig rig;  // for its folder
        const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
            "settings": {"device_name": "Line 2", "start_delay": "5", "enable_alarm": true, "temperature_high_alert": "40.0"}})");
        const std::string log = rig.Path("log.jsonl");
        const Ran ran = RunSimTool(c.loggers, {"--all", "--log", log, "apply", profile}, rig.Path(""));
        EXPECT_EQ(ran.status, CLI_OK) << ran.err;
        // Each logger's line comes as its worker ends, in whatever order they end.
        std::vector<std::string> lines = Lines(ran.out);
        std::sort(lines.begin(), lines.end());
        const size_t count = static_cast<size_t>(std::count(c.loggers, c.loggers + std::strlen(c.loggers), ',') + 1);
        ASSERT_EQ(lines.size(), count) << ran.out;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(lines[i], "/dev/hidraw-sim" + std::to_string(i) + "\tSIM-000" + std::to_string(i + 1) +
                                   "\tLine 2\twritten and verified");
        }
        std::vector<std::string> upgraded;
        const std::vector<std::string> logged = Lines(Slurp(log));
        EXPECT_EQ(logged.size(), count);
        for (const std::string& line : logged) {
            const nlohmann::json entry = nlohmann::json::parse(line);
            EXPECT_EQ(entry["firmware_after"], "V5.016") << line;
            if (entry["firmware_before"] != "V5.016") upgraded.push_back(entry["device_id"]);
        }
        std::sort(upgraded.begin(), upgraded.end());
        EXPECT_EQ(upgraded, c.upgraded);
    }
}

// The simulated tool takes --firmware-dir as the real one does: it upgrades
// with the images of that folder only, and with its built-in stand-ins only
// when no folder is named, as its --help says. --verbose names the folder
// once, not once per worker.
TEST(CliProcesses, TheSimulatedToolUpgradesOnlyWithTheImagesOfANamedFolder) {
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Line 2"}})");
    std::vector<uint8_t> own(STAND_IN_WIND_IMAGE.begin(), STAND_IN_WIND_IMAGE.end());
    own[0x2000] ^= 0xFF;
    mkdir(rig.Path("own").c_str(), 0700);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string folder;        // as --verbose names it
        std::string firmwareAfter;
        std::string imageSha256;   // empty: no image sent
    };
    const Case cases[] = {
        {"no folder", {}, "(built-in stand-in images)", "V5.016",
         WrittenSha256(rig.Path("stand-in.bin"), {STAND_IN_WIND_IMAGE.begin(), STAND_IN_WIND_IMAGE.end()})},
        {"a folder without the image", {"--firmware-dir", "/nonexistent"}, "/nonexistent", "V5.010", ""},
        {"a folder with an image", {"--firmware-dir", rig.Path("own")}, rig.Path("own"), "V5.016",
         WrittenSha256(rig.Path("own/wind.bin"), own)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = rig.Path("log.jsonl");
        std::remove(log.c_str());
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--verbose", "--all", "--log", log, "apply", profile});
        const Ran ran = RunSimTool("wind@5010,noise", args, rig.Path(""));
        EXPECT_EQ(ran.status, CLI_OK) << ran.err;
        EXPECT_EQ(ran.err.rfind("datalogger-cli: firmware images: " + c.folder + "\n", 0), 0u) << ran.err;
        EXPECT_EQ(ran.err.find("firmware images:", ran.err.find('\n')), std::string::npos) << ran.err;
        bool seen = false;
        for (const std::string& line : Lines(Slurp(log))) {
            const nlohmann::json entry = nlohmann::json::parse(line);
            if (entry["device_id"] != "SIM-0001") continue;
            seen = true;
            EXPECT_EQ(entry["firmware_after"], c.firmwareAfter);
            EXPECT_EQ(entry.value("image_sha256", ""), c.imageSha256);
        }
        EXPECT_TRUE(seen) << Slurp(log);
    }
    const Ran help = RunSimTool("", {"--help"}, rig.Path(""));
    EXPECT_NE(help.out.find("Without --firmware-dir it upgrades them with built-in stand-in images; with it, only\n"
                            "with the images in that folder"),
              std::string::npos)
        << help.out;
}

// --all reads a profile on standard input once and hands it to its workers;
// their JSON lines come through as they wrote them.
TEST(CliProcesses, AllHandsAProfileFromStandardInputToItsWorkers) {
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Piped"}})");
    const Ran ran = Finish(StartSimTool("noise,wind+unplug=14", {"--all", "apply", "--json", "-"}, rig.Path(""), -1, profile));
    EXPECT_EQ(ran.status, CLI_LOGGER_FAILED) << ran.err;
    std::vector<std::string> lines = Lines(ran.out);
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 2u) << ran.out;
    const nlohmann::json written = nlohmann::json::parse(lines[0]), unplugged = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(written["name"], "Piped");
    EXPECT_EQ(written["outcome"], "written and verified");
    EXPECT_EQ(unplugged["path"], "/dev/hidraw-sim1");
    EXPECT_EQ(unplugged["status"], CLI_LOGGER_FAILED);

    // A worker names the profile as the user gave it.
    const std::string misfit = rig.File("m.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"third_channel_unit": "Lux"}})");
    const Ran refused = Finish(StartSimTool("noise", {"--all", "apply", "-"}, rig.Path(""), -1, misfit));
    EXPECT_EQ(refused.status, CLI_INVALID);
    EXPECT_NE(refused.err.find("/dev/hidraw-sim0: datalogger-cli: standard input: settings.third_channel_unit: "),
              std::string::npos)
        << refused.err;
}

// With standard error on a terminal, --all shows each upgrade's progress as
// the worker sends it, on a line of its own updated in place, and the
// workers still read the profile their parent handed them.
TEST(CliProcesses, AllOnATerminalShowsTheUpgradeAsItGoes) {
    TerminalScreen screen;
    ASSERT_GE(screen.Terminal(), 0);
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "On a tty"}})");
    const Started started = StartSimTool("noise@5010,wind", {"--all", "apply", profile}, rig.Path(""), screen.Terminal());
    screen.Handed();
    const Ran ran = Finish(started);
    const std::string shown = screen.Ended();
    EXPECT_EQ(ran.status, CLI_OK) << shown;
    EXPECT_EQ(Lines(ran.out).size(), 2u) << ran.out;
    EXPECT_NE(shown.find("\r/dev/hidraw-sim0: upgrading the firmware ["), std::string::npos) << shown;
    EXPECT_NE(shown.find("/dev/hidraw-sim0: upgrading the firmware [####################] 100%"), std::string::npos)
        << shown;
}

// Under --all every line of check names the logger it is about, also the
// logger that agrees with the profile.
TEST(CliProcesses, EveryLineOfCheckAllNamesItsLogger) {
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Line 2", "start_delay": "5"}})");
    const Ran ran = RunSimTool("noise,wind", {"--all", "check", profile}, rig.Path(""));
    EXPECT_EQ(ran.status, CLI_DIFFERS) << ran.err;
    const std::vector<std::string> lines = Lines(ran.out);
    ASSERT_GE(lines.size(), 4u) << ran.out;  // two settings differ on each
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.starts_with("SIM-0001: ") || line.starts_with("SIM-0002: ")) << line;
    }
    CliRig agreeing;
    const std::string same = agreeing.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {}})");
    const Ran agrees = RunSimTool("noise", {"--all", "check", same}, agreeing.Path(""));
    EXPECT_EQ(agrees.status, CLI_OK) << agrees.err;
    EXPECT_EQ(agrees.out, "SIM-0001: agrees with the profile\n");
}

// An output that cannot take what the tool writes (a full disk) is said,
// and the run ends with 2 unless its own status is graver: a script must not
// keep a truncated profile or miss a logger's line.
TEST(CliProcesses, AStandardOutputThatCannotBeWrittenIsAnError) {
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Line 2"}})");
    const struct {
        const char* loggers;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"noise", {"show", "--json"}, CLI_USAGE},
        {"noise,wind", {"list", "--json"}, CLI_USAGE},
        {"noise", {"apply", profile}, CLI_USAGE},
        {"noise,wind", {"--all", "apply", profile}, CLI_USAGE},
        {"noise@6000", {"apply", profile}, CLI_LOGGER_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const Ran ran = Finish(StartSimTool(c.loggers, c.args, rig.Path(""), -1, "", "/dev/full"));
        EXPECT_EQ(ran.status, c.status) << ran.err;
        EXPECT_NE(ran.err.find("datalogger-cli: standard output: No space left on device\n"), std::string::npos)
            << ran.err;
    }
}

// show --all --json keeps every logger: one JSON line each, naming it by its
// path, its USB port and its device ID, with its settings as a profile;
// --output writes them to a new file, and never over one already there.
TEST(CliProcesses, ShowAllKeepsEveryLoggersProfile) {
    CliRig rig;  // for its folder
    const Ran ran = RunSimTool("noise,wind,illuminance", {"--all", "show", "--json"}, rig.Path(""));
    EXPECT_EQ(ran.status, CLI_OK) << ran.err;
    std::vector<std::string> lines = Lines(ran.out);
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u) << ran.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json line = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(line["path"], "/dev/hidraw-sim" + std::to_string(i));
        EXPECT_EQ(line["usb_port"], "sim-usb-" + std::to_string(i));
        EXPECT_EQ(line["device_id"], "SIM-000" + std::to_string(i + 1));
        EXPECT_EQ(line["status"], CLI_OK);
        // What apply takes.
        EXPECT_EQ(line["profile"]["format"], "datalogger-config profile");
        EXPECT_EQ(line["profile"]["settings"]["device_name"], line["name"]);
    }
    const std::string output = rig.Path("all.jsonl");
    const Ran kept = RunSimTool("noise,wind,illuminance", {"--all", "show", "--json", "--output", output}, rig.Path(""));
    EXPECT_EQ(kept.status, CLI_OK) << kept.err;
    EXPECT_EQ(kept.out, "");
    std::vector<std::string> written = Lines(Slurp(output));
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, lines);
    struct stat st {};
    ASSERT_EQ(stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a profile may hold the PDF password
    const Ran again = RunSimTool("noise", {"--all", "show", "--json", "--output", output}, rig.Path(""));
    EXPECT_EQ(again.status, CLI_USAGE);
    EXPECT_NE(again.err.find(output + ": File exists"), std::string::npos) << again.err;
    written = Lines(Slurp(output));
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, lines);
}

// A worker skips the guard because its parent holds it: a --worker that no
// such parent started is refused, and does not touch the logger.
TEST(CliProcesses, AWorkerNotStartedByAParentHoldingTheGuardIsRefused) {
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Line 2"}})");
    const Ran ran = RunSimTool("noise", {"--worker", "apply", profile}, rig.Path(""));
    EXPECT_EQ(ran.status, CLI_USAGE);
    EXPECT_NE(ran.err.find("--worker is only for the processes that --all starts"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out, "");
}

TEST(CliProcesses, HelpAndVersionSayWhatTheToolIs) {
    CliRig rig;
    const Ran help = RunSimTool("", {"--help"}, rig.Path(""));
    EXPECT_EQ(help.status, CLI_OK);
    for (const char* part : {"apply", "check", "watch", "--device", "--all", "--log", "--no-verify", "Exit status:",
                             "7  written, but the logger could not be read back"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    // Named as it was run, not as the tool for real loggers.
    EXPECT_NE(help.out.find("\nUsage: datalogger-cli-sim [OPTIONS]"), std::string::npos) << help.out;
    const Ran version = RunSimTool("", {"--version"}, rig.Path(""));
    EXPECT_EQ(version.status, CLI_OK);
    EXPECT_EQ(version.out.rfind("datalogger-cli V", 0), 0u) << version.out;
    EXPECT_EQ(RunSimTool("", {"frobnicate"}, rig.Path("")).status, CLI_USAGE);
    for (const char* part : {"DATALOGGER_CLI_SIM", "+unplug=N", "+silent[=N]", "+holdwrites=N", "+failwrites=N"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    const Ran wrong = RunSimTool("noise+unplug", {"list"}, rig.Path(""));
    EXPECT_EQ(wrong.status, CLI_USAGE);
    EXPECT_NE(wrong.err.find("\"+unplug\" needs a count: +unplug=N"), std::string::npos) << wrong.err;
}

// A closed terminal (SIGHUP) or a reader of standard error that has gone
// (EPIPE) in the middle of an image: the image is finished, with the
// logger's restart, its settings and their read-back, and only then does
// the tool end.
TEST(CliProcesses, AStopInTheMiddleOfAnImageFinishesTheLoggerFirst) {
    for (const bool hangUp : {true, false}) {
        SCOPED_TRACE(hangUp ? "SIGHUP" : "standard error into a closed pipe");
        CliRig rig;  // for its folder
        const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
            "settings": {"device_name": "Finished"}})");
        int pipeFds[2] = {-1, -1};
        if (!hangUp) {
            ASSERT_EQ(pipe(pipeFds), 0);
            close(pipeFds[0]);  // nobody reads what the tool says
        }
        const Started started = StartSimTool("noise@5010+slow", {"apply", profile}, rig.Path(""), pipeFds[1]);
        ASSERT_GT(started.pid, 0);
        if (hangUp) {
            const bool midImage = WaitByTheWall([&] { return Slurp(started.err).find("firmware: 10%") != std::string::npos; },
                                                std::chrono::seconds(60));
            EXPECT_TRUE(midImage);
            kill(started.pid, SIGHUP);
        } else {
            close(pipeFds[1]);
        }
        const Ran ran = Finish(started);
        EXPECT_EQ(ran.status, CLI_OK) << ran.err;
        EXPECT_EQ(ran.out, "/dev/hidraw-sim0\tSIM-0001\tFinished\twritten and verified\n");
        if (hangUp) {
            EXPECT_NE(ran.err.find("datalogger-cli: stopping: SIGHUP\n"), std::string::npos) << ran.err;
            EXPECT_NE(ran.err.find("the logger's firmware upgrade is finished first"), std::string::npos) << ran.err;
        }
    }
}

// Off a terminal (a log, a pipe) an upgrade's progress is every tenth, in
// order, each once and naming its logger, whether the run has one logger or
// each in a worker of --all.
TEST(CliProcesses, OffATerminalTheProgressIsEveryTenthNamingItsLogger) {
    std::vector<std::string> expected;
    for (int tenth = 0; tenth <= 100; tenth += 10) {
        expected.push_back("/dev/hidraw-sim0: upgrading the firmware: " + std::to_string(tenth) + "%");
    }
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "--all" : "one logger");
        CliRig rig;  // for its folder
        const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
            "settings": {"device_name": "Logged"}})");
        std::vector<std::string> args = {"apply", profile};
        if (all) args.insert(args.begin(), "--all");
        const Ran ran = RunSimTool("noise@5010", args, rig.Path(""));
        EXPECT_EQ(ran.status, CLI_OK) << ran.err;
        std::vector<std::string> progress;
        for (const std::string& line : Lines(ran.err)) {
            if (line.find("upgrading the firmware") != std::string::npos) progress.push_back(line);
        }
        EXPECT_EQ(progress, expected) << ran.err;
    }
}

// A stop asked for while a terminal shows the progress in place is said on a
// line of its own, not written onto the progress line.
TEST(CliProcesses, AStopIsSaidBelowTheProgressLine) {
    TerminalScreen screen;
    ASSERT_GE(screen.Terminal(), 0);
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Stopped"}})");
    const Started started = StartSimTool("noise@5010+slow", {"apply", profile}, rig.Path(""), screen.Terminal());
    screen.Handed();
    EXPECT_TRUE(WaitByTheWall([&] { return screen.Text().find("] 5%") != std::string::npos; },
                              std::chrono::seconds(60)))
        << screen.Text();
    kill(started.pid, SIGINT);
    const Ran ran = Finish(started);
    const std::string shown = screen.Ended();
    EXPECT_EQ(ran.status, CLI_OK) << shown;
    const size_t at = shown.find("datalogger-cli: stopping: SIGINT");
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(shown[at - 1], '\n') << shown;
}

// Whether the process's main thread blocks `signal`, as the tool does once it
// takes its stop signals on a thread of their own.
bool BlocksSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// SIGTERM (as `timeout` sends it) against a logger that refuses every write
// after its block was read: the run ends, with a failure, instead of writing
// to it for as long as it stays plugged and ignoring the signal.
TEST(CliProcesses, TermAgainstAWedgedLoggerEndsTheRun) {
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Wedged"}})");
    const Started started = StartSimTool("noise+wedged", {"apply", profile}, rig.Path(""));
    ASSERT_GT(started.pid, 0);
    // Any moment will do once the tool takes its stop signals; before, the
    // signal would end it as any program, however slow its start.
    EXPECT_TRUE(WaitByTheWall([&] { return BlocksSignal(started.pid, SIGTERM); }, std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(started.pid, SIGTERM);
    int status = 0;
    const bool ended = WaitByTheWall([&] { return waitpid(started.pid, &status, WNOHANG) == started.pid; },
                                     std::chrono::seconds(60));
    if (!ended) {
        kill(started.pid, SIGKILL);
        waitpid(started.pid, &status, 0);
    }
    ASSERT_TRUE(ended) << Slurp(started.err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(WEXITSTATUS(status) == CLI_LOGGER_FAILED || WEXITSTATUS(status) == CLI_STOPPED) << WEXITSTATUS(status);
    EXPECT_NE(Slurp(started.err).find("datalogger-cli: stopping: SIGTERM"), std::string::npos) << Slurp(started.err);
}

// Each report the trace says was written: the process and the report's code.
std::vector<std::pair<pid_t, std::string>> TracedWrites(const std::string& trace) {
    std::vector<std::pair<pid_t, std::string>> writes;
    for (const std::string& line : Lines(Slurp(trace))) {
        std::istringstream fields(line);
        std::string stamp, event, handle, code;
        pid_t pid = 0;
        if (fields >> stamp >> pid >> event >> handle >> code && event == "write") writes.emplace_back(pid, code);
    }
    return writes;
}

// The processes that wrote a report of a configuration (any code but the
// block's read and the image's), and those that sent one its closing command.
struct Configuring {
    std::set<pid_t> begun, closed;
};
Configuring ConfiguringIn(const std::string& trace) {
    Configuring c;
    for (const auto& [pid, code] : TracedWrites(trace)) {
        if (code == "94") c.closed.insert(pid);
        if (code != "91" && code != "93" && code != "7f") c.begun.insert(pid);
    }
    return c;
}

// One stop action reaches every process of --all, the parent and its
// workers, each by its own signal and by the parent's forwarding: it is one
// request in each, which lets every configuration under way finish and be
// read back. A second action, more than a second later, cuts no
// configuration begun either: at most its read-back. The signals go to the
// run's own process group alone, as a terminal, `timeout` or a service
// manager sends them.
TEST(CliProcesses, OneStopActionIsOneRequestInEveryWorker) {
    struct Sender {
        const char* name;
        std::vector<std::pair<bool, int>> signals;  // (to the whole group, signal)
        bool secondAction;
    };
    const Sender senders[] = {
        {"Ctrl-C at the terminal", {{true, SIGINT}}, false},
        {"timeout: its command, then its group", {{false, SIGTERM}, {true, SIGTERM}}, false},
        {"a session's end: SIGTERM, then SIGHUP", {{true, SIGTERM}, {true, SIGHUP}}, false},
        {"Ctrl-C twice, a second and more apart", {{true, SIGINT}}, true},
    };
    for (const Sender& sender : senders) {
        SCOPED_TRACE(sender.name);
        CliRig rig;  // for its folder
        const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
            "settings": {"device_name": "Stopped once"}})");
        const std::string trace = rig.Path("trace");
        // Slow enough that each configuration takes well over a second.
        const Started started = StartSimTool("noise+slow=40,wind+slow=40,illuminance+slow=40",
                                             {"--all", "apply", profile}, rig.Path(""), -1, "", "",
                                             {"DATALOGGER_TRACE=" + trace}, true);
        ASSERT_GT(started.pid, 0);
        // Every worker is under way with its configuration.
        EXPECT_TRUE(WaitByTheWall([&] { return ConfiguringIn(trace).begun.size() == 3; }, std::chrono::seconds(60)))
            << Slurp(trace);
        const auto send = [&] {
            for (const auto& [group, signal] : sender.signals) kill(group ? -started.pid : started.pid, signal);
        };
        send();
        if (sender.secondAction) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            send();
        }
        const Ran ran = Finish(started);
        const Configuring c = ConfiguringIn(trace);
        EXPECT_EQ(c.closed, c.begun) << "a configuration begun was not closed\n" << Slurp(trace);
        const std::vector<std::string> lines = Lines(ran.out);
        EXPECT_EQ(lines.size(), 3u) << ran.out;
        for (const std::string& line : lines) {
            if (sender.secondAction) {
                // Its read-back may have been cut short, and is said so.
                EXPECT_TRUE(line.ends_with("\twritten and verified") ||
                            line.ends_with("\twritten, not verified: stopped before it was read back"))
                    << line;
            } else {
                EXPECT_TRUE(line.ends_with("\tStopped once\twritten and verified")) << line;
            }
        }
        if (!sender.secondAction) {
            EXPECT_EQ(ran.status, CLI_OK) << ran.err;
        }
        EXPECT_EQ(ran.err.find("failed"), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find("datalogger-cli: stopping: SIG"), std::string::npos) << ran.err;
    }
}

// A worker whose parent is killed outright takes that as a request: it
// writes nothing more to a logger it has not begun to configure, and ends.
TEST(CliProcesses, AWorkerWhoseParentDiesStops) {
    // The workers, orphaned, become this process's children to wait for.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Orphan"}})");
    const std::string trace = rig.Path("trace");
    // Reading each block takes a while: the parent dies before any is read.
    const Started started = StartSimTool("noise+slow=100,wind+slow=100", {"--all", "apply", profile}, rig.Path(""),
                                         -1, "", "", {"DATALOGGER_TRACE=" + trace}, true);
    ASSERT_GT(started.pid, 0);
    const auto readers = [&] {
        std::set<pid_t> pids;
        for (const auto& write : TracedWrites(trace)) pids.insert(write.first);
        return pids.size();
    };
    EXPECT_TRUE(WaitByTheWall([&] { return readers() == 2; }, std::chrono::seconds(60))) << Slurp(trace);
    kill(started.pid, SIGKILL);
    // Every process ends: the parent, then its two workers.
    int ended = 0;
    EXPECT_TRUE(WaitByTheWall([&] {
        while (waitpid(-1, nullptr, WNOHANG) > 0) ++ended;
        return ended == 3;
    }, std::chrono::seconds(60)));
    const Configuring c = ConfiguringIn(trace);
    EXPECT_TRUE(c.begun.empty()) << Slurp(trace);
}

}  // namespace
