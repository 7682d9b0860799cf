// What the command line's lines look like: each names its logger once, in
// the order a run of its own says them, and its messages are the tool's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_rig.h"

namespace {

// A worker of --all writes its steps and messages, naming its logger as a
// run of its own does, and then its result line: the parent names the
// logger once on each line, and says them in that order.
TEST(CliLines, AllSaysAWorkersLinesInOrderNamingItsLoggerOnce) {
    CliRig rig("noise");
    rig.workerProgram = rig.File("worker.sh", "#!/bin/sh\n"
                                              "echo \"datalogger-cli: $3: waiting for another logger's firmware upgrade to end\" >&2\n"
                                              "echo \"$3: upgrading the firmware: 40%\" >&2\n"
                                              "echo 'datalogger-cli: a message of no logger' >&2\n"
                                              "printf '%s\\tSIM-0001\\tLine 2\\twritten and verified\\n' \"$3\"\n");
    chmod(rig.workerProgram.c_str(), 0700);
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {}})");
    std::ostringstream both;
    CliContext context{rig.bus, both, both};
    context.workerProgram = rig.workerProgram;
    const char* argv[] = {"datalogger-cli", "--all", "--verbose", "apply", profile.c_str()};
    EXPECT_EQ(RunCli(5, argv, context), CLI_OK) << both.str();
    EXPECT_EQ(both.str(), "/dev/hidraw-sim0: datalogger-cli: waiting for another logger's firmware upgrade to end\n"
                          "/dev/hidraw-sim0: upgrading the firmware: 40%\n"
                          "/dev/hidraw-sim0: datalogger-cli: a message of no logger\n"
                          "/dev/hidraw-sim0\tSIM-0001\tLine 2\twritten and verified\n");
}

// The option library's messages in the tool's own style: lower case, and a
// missing subcommand named with the choices.
TEST(CliLines, ACommandLineThatIsWrongIsSaidInTheToolsOwnStyle) {
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{}, "datalogger-cli: a subcommand is required: list, show, apply, check"},
        {{"--quiet"}, "datalogger-cli: a subcommand is required: list, show, apply, check"},
        {{"list", "extra"}, "datalogger-cli: the following argument was not expected: extra\n"},
        {{"--bogus", "list"}, "datalogger-cli: the following argument was not expected: --bogus\n"},
        {{"apply"}, "datalogger-cli: PROFILE is required\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        CliRig rig;
        EXPECT_EQ(rig.Run(c.args), CLI_USAGE);
        EXPECT_TRUE(rig.err.str().starts_with(c.said)) << rig.err.str();
        EXPECT_TRUE(rig.err.str().ends_with("\nRun with --help for the options.\n")) << rig.err.str();
    }
}

}  // namespace
