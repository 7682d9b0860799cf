// The command-line tool as a process (the simulated build of it), where it
// starts processes of its own: --all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_rig.h"

extern char** environ;

namespace {

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the simulated tool over the loggers `loggers` describes.
Ran RunSimTool(const std::string& loggers, std::vector<std::string> args, const std::string& folder) {
    const std::string out = folder + "/out", err = folder + "/err";
    args.insert(args.begin(), CLI_SIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"DATALOGGER_CLI_SIM=" + loggers,
                                    "DATALOGGER_CLI_SIM_SCOPE=" + std::to_string(getpid())};
    for (char** e = environ; *e; ++e) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Ran ran;
    pid_t pid = -1;
    if (posix_spawn(&pid, CLI_SIM_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ran.out = Slurp(out);
    ran.err = Slurp(err);
    return ran;
}

TEST(CliProcesses, AllWritesEveryLoggerEachInAProcessOfItsOwn) {
    CliRig rig;  // for its folder
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1,
        "settings": {"device_name": "Line 2", "start_delay": "5", "enable_alarm": true, "temperature_high_alert": "40.0"}})");
    const std::string log = rig.Path("log.jsonl");
    const Ran ran = RunSimTool("noise,wind,illuminance,noise", {"--all", "--log", log, "apply", profile}, rig.Path(""));
    EXPECT_EQ(ran.status, CLI_OK) << ran.err;
    const std::vector<std::string> lines = Lines(ran.out);
    ASSERT_EQ(lines.size(), 4u) << ran.out;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[static_cast<size_t>(i)], "SIM-000" + std::to_string(i + 1) + "\tLine 2\twritten and verified");
    }
    EXPECT_EQ(Lines(Slurp(log)).size(), 4u);
}

TEST(CliProcesses, HelpAndVersionSayWhatTheToolIs) {
    CliRig rig;
    const Ran help = RunSimTool("", {"--help"}, rig.Path(""));
    EXPECT_EQ(help.status, CLI_OK);
    for (const char* part : {"apply", "check", "watch", "--device", "--all", "--log", "--no-verify", "Exit status:",
                             "7  written, but the logger could not be read back"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    const Ran version = RunSimTool("", {"--version"}, rig.Path(""));
    EXPECT_EQ(version.status, CLI_OK);
    EXPECT_EQ(version.out.rfind("datalogger-cli V", 0), 0u) << version.out;
    EXPECT_EQ(RunSimTool("", {"frobnicate"}, rig.Path("")).status, CLI_USAGE);
}

}  // namespace
