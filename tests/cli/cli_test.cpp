// The command-line tool in this process, over simulated loggers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <thread>

#include "cli_rig.h"
#include "dialog/control_ids.h"
#include "hid/hid_protocol.h"
#include "hid/permission_hint.h"
#include "hid/reader_thread.h"
#include "params/block_layout.h"
#include "params/parameter_codes.h"
#include "platform/ansi_code_page.h"
#include "platform/utf8.h"
#include "profile/profile_in_form.h"
#include "profile/profile_json.h"
#include "sim/stand_in_images.h"
#include "params/third_channel.h"
#include "upgrade/image_digest.h"
#include "upgrade/image_files.h"
#include "support/auto_advancing_clock.h"
#include "support/dialog_rig.h"
#include "support/manual_clock.h"
#include "support/wait_driven_clock.h"
#include "upgrade/upgrade_state.h"

namespace {

using json = nlohmann::ordered_json;

// The profile `show --json` gives, with `changes` made to its settings.
std::string Changed(const std::string& shown, const json& changes) {
    json profile = json::parse(shown);
    for (const auto& [name, value] : changes.items()) profile["settings"][name] = value;
    return profile.dump(2) + "\n";
}

// The reports of a configuration, from the first record to the closing
// command; the clock, which moves, left out.
std::vector<Report> ConfigurationReports(const std::vector<Report>& received) {
    std::vector<Report> reports;
    bool inside = false;
    for (const Report& r : received) {
        inside = inside || r[REPORT_CODE] != CMD_READ_PARAMETERS;
        if (!inside) continue;
        if (r[REPORT_CODE] != PARAM_CLOCK) reports.push_back(r);
        if (r[REPORT_CODE] == CMD_CONFIG_CLOSE) break;
    }
    return reports;
}

// What the window sends for the same profile put into its form.
std::vector<Report> WindowReports(const std::string& loggers, const std::string& profileText) {
    DialogRig rig;
    rig.Tick();
    PlugFromText(rig.bus, loggers);
    EXPECT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
    const ParsedProfile profile = ParseProfile(profileText, "p");
    EXPECT_TRUE(FillForm(profile.profile, rig.form(), [&] { rig.Tick(); }).ok());
    rig.Click(IDC_CONFIGURE);
    EXPECT_TRUE(rig.TickUntil([&] {
        const std::vector<Report> received = rig.bus.Received(0);
        return !received.empty() && std::any_of(received.begin(), received.end(), [](const Report& r) {
            return r[REPORT_CODE] == CMD_CONFIG_CLOSE;
        });
    }));
    return ConfigurationReports(rig.bus.Received(0));
}

TEST(Cli, ApplyWritesWhatTheWindowWouldAndShowGivesTheProfileBack) {
    const struct {
        const char* loggers;
        json changes;
    } cases[] = {
        {"illuminance", {{"device_name", "Cold Room 7"}, {"start_delay", "15"}, {"enable_alarm", true},
                         {"third_channel_unit", "Fc"}}},
        {"noise", {{"user_information", "Shipment 42"}, {"enable_alarm", true}, {"temperature_unit", "℉"},
                   {"temperature_low_alert", "35.6"}, {"temperature_high_alert", "95.0"}}},
        {"wind", {{"date_format", "YYYY/MM/DD"}, {"logging_interval", "300"}, {"report_language", "Chinese"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loggers);
        std::string profile;
        std::vector<Report> sent;
        {
            CliRig rig(c.loggers);
            ASSERT_EQ(rig.Run({"show", "--json"}), CLI_OK) << rig.err.str();
            profile = Changed(rig.out.str(), c.changes);
            const std::string file = rig.File("p.json", profile);
            ASSERT_EQ(rig.Run({"apply", file}), CLI_OK) << rig.err.str();
            EXPECT_EQ(rig.out.str(), "/dev/hidraw-sim0\tSIM-0001\t" + json::parse(profile)["settings"]["device_name"].get<std::string>() +
                                         "\twritten and verified\n");
            ASSERT_EQ(rig.Run({"show", "--json"}), CLI_OK);
            EXPECT_EQ(rig.out.str(), profile);
            sent = ConfigurationReports(rig.bus.Received(0));
        }
        EXPECT_EQ(sent, WindowReports(c.loggers, profile));
    }
}

TEST(Cli, CheckListsWhatDiffersAndWritesNothing) {
    CliRig rig("noise");
    ASSERT_EQ(rig.Run({"show", "--json"}), CLI_OK);
    const std::string shown = rig.out.str();
    const size_t reports = rig.bus.Received(0).size();

    EXPECT_EQ(rig.Run({"check", rig.File("same.json", shown)}), CLI_OK);
    EXPECT_EQ(rig.out.str(), "");
    const std::string name = json::parse(shown)["settings"]["device_name"];
    EXPECT_EQ(rig.Run({"check", rig.File("other.json", Changed(shown, {{"device_name", "Other"}, {"start_delay", "031"}}))}),
              CLI_DIFFERS);
    EXPECT_EQ(rig.out.str(), "start_delay: logger \"" + json::parse(shown)["settings"]["start_delay"].get<std::string>() +
                                 "\", profile \"031\"\ndevice_name: logger \"" + name + "\", profile \"Other\"\n");
    for (const Report& r : rig.bus.Received(0)) EXPECT_EQ(r[REPORT_CODE], CMD_READ_PARAMETERS);
    EXPECT_GT(rig.bus.Received(0).size(), reports);
}

// Every way an apply can end, with its exit status, what it says, and what
// the log file keeps of it.
TEST(Cli, EachOutcomeHasItsExitStatusAndItsLogLine) {
    const std::string good = R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Batch 3"}})";
    struct Case {
        const char* what;
        const char* loggers;
        std::function<void(SimLogger&)> fault;
        std::string profile;
        int status;
        std::string said;    // a part of standard error
        bool logged;         // a line in the log file
    };
    const Case cases[] = {
        {"no logger", "", nullptr, good, CLI_NO_LOGGER, "no logger is attached", false},
        {"two loggers, none chosen", "noise,wind", nullptr, good, CLI_USAGE, "2 loggers are attached", false},
        {"malformed profile", "noise", nullptr, "{\"format\": ", CLI_INVALID, "p.json", false},
        {"a value the form refuses", "noise", nullptr,
         R"({"format": "datalogger-config profile", "version": 1, "settings": {"start_delay": "99999"}})",
         CLI_INVALID,
         "datalogger-cli: start_delay: Startup Delay Parameter Configuration Error: must be between 0 and 1440 "
         "(Startup Delay Parameter Configuration Error: 数值必须在0至1440之内!)\n",
         true},
        {"silent in the middle of the write", "noise",
         [](SimLogger& l) {
             l.faults.silentFromReport = 14;
             l.faults.silentAnswers = -1;
         },
         good, CLI_LOGGER_FAILED, "", true},
        {"a record answered with a status error", "noise",
         [](SimLogger& l) {
             l.faults.statusFromReport = 14;
             l.faults.statusAnswers = 1;
         },
         good, CLI_LOGGER_FAILED, "datalogger-cli: Command error: the logger refused a setting (命令错误!)\n", true},
        {"a setting that does not stay", "noise", [](SimLogger& l) { l.faults.ignoredRecord = PARAM_DEVICE_NAME; },
         good, CLI_VERIFY_FAILED, "device_name: sent", true},
        {"no answer to the read-back", "noise", [](SimLogger& l) { l.faults.silentAfterClose = true; }, good,
         CLI_NOT_VERIFIED, "", true},
        {"gone as the configuration is closed", "noise", [](SimLogger& l) { l.faults.goAwayAtClose = true; }, good,
         CLI_LOGGER_FAILED, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliRig rig(c.loggers);
        if (c.fault) rig.bus.Modify(0, c.fault);
        const std::string log = rig.Path("log.jsonl");
        EXPECT_EQ(rig.Run({"--log", log, "apply", rig.File("p.json", c.profile)}), c.status) << rig.err.str();
        EXPECT_NE(rig.err.str().find(c.said), std::string::npos) << rig.err.str();
        const std::vector<std::string> lines = Lines(Slurp(log));
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u);
        if (!c.logged) continue;
        const json line = json::parse(lines[0]);
        EXPECT_EQ(line["status"], c.status);
        EXPECT_EQ(line["device_id"], "SIM-0001");
        EXPECT_NE(rig.out.str().find("\t" + line["outcome"].get<std::string>() + "\n"), std::string::npos);
        EXPECT_FALSE(line["settings"].contains("pdf_password"));
    }
}

// Each way a logger is not written has its own reason, said alike on its
// result line, in --json and in the log, with the firmware it has and the
// image it was sent.
TEST(Cli, EachOutcomeIsToldByItsOwnReasonAlikeInItsLineJsonAndLog) {
    const std::string good = R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Batch 3"}})";
    struct Case {
        const char* loggers;
        std::function<void(SimLogger&)> fault;
        int status;
        std::string result;
        std::string firmware;  // before; the logger keeps it
        bool imageSent;
    };
    const Case cases[] = {
        {"noise@6000", nullptr, CLI_LOGGER_FAILED,
         "not written: refused: firmware V6.000 is newer than this tool supports (it takes loggers below V6.000)",
         "V6.000", false},
        {"noise@5010", [](SimLogger& l) { l.faults.refuseImageReport = 40; }, CLI_LOGGER_FAILED,
         "failed: the logger refused the firmware upgrade", "V5.010", true},
        {"noise@5010", [](SimLogger& l) { l.faults.wrongImageSum = true; }, CLI_LOGGER_FAILED,
         "failed: the firmware image's checksum was wrong", "V5.010", true},
        {"noise", [](SimLogger& l) { l.faults.openable = false; }, CLI_NO_LOGGER,
         "not written: the logger is in use by another program", "", false},
    };
    for (const Case& c : cases) {
        for (const bool asJson : {false, true}) {
            SCOPED_TRACE(c.result + (asJson ? " --json" : ""));
            CliRig rig(c.loggers);
            if (c.fault) rig.bus.Modify(0, c.fault);
            const std::string log = rig.Path("log.jsonl");
            const std::string profile = rig.File("p.json", good);
            EXPECT_EQ(asJson ? rig.Run({"--log", log, "--json", "apply", profile}) : rig.Run({"--log", log, "apply", profile}),
                      c.status)
                << rig.err.str();
            const std::vector<std::string> out = Lines(rig.out.str());
            ASSERT_EQ(out.size(), 1u) << rig.out.str();
            if (asJson) {
                const json line = json::parse(out[0]);
                EXPECT_EQ(line["outcome"], c.result);
                EXPECT_EQ(line["status"], c.status);
                EXPECT_EQ(line["firmware"], c.firmware);
            } else {
                EXPECT_TRUE(out[0].ends_with("\t" + c.result)) << out[0];
            }
            const std::vector<std::string> logged = Lines(Slurp(log));
            ASSERT_EQ(logged.size(), 1u);
            const json entry = json::parse(logged[0]);
            EXPECT_EQ(entry["outcome"], c.result);
            EXPECT_EQ(entry["status"], c.status);
            EXPECT_EQ(entry["firmware_before"], c.firmware);
            EXPECT_EQ(entry["firmware_after"], c.firmware);
            EXPECT_EQ(entry.value("image_sha256", ""),
                      c.imageSent ? ImageSha256(*FirmwareImageFor(CH3_NOISE)->image) : "");
        }
    }
}

// A log line that cannot be written (a full disk) is said, and the run's
// status says it too: the logger is written, but the log is not whole.
TEST(Cli, ALogLineThatCannotBeWrittenFailsTheRun) {
    const std::string good = R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Batch 3"}})";
    const struct {
        const char* loggers;
        int status;
    } cases[] = {{"noise", CLI_USAGE}, {"noise@6000", CLI_LOGGER_FAILED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loggers);
        CliRig rig(c.loggers);
        EXPECT_EQ(rig.Run({"--log", "/dev/full", "apply", rig.File("p.json", good)}), c.status);
        EXPECT_NE(rig.err.str().find("datalogger-cli: --log /dev/full: No space left on device; the line of "
                                     "/dev/hidraw-sim0 is lost\n"),
                  std::string::npos)
            << rig.err.str();
    }
}

// A log that cannot take its lines is found before any logger is written.
TEST(Cli, ALogFileThatCannotBeWrittenEndsTheRunBeforeAnythingIsWritten) {
    const std::string good = R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Batch 3"}})";
    CliRig rig("noise");
    const std::string profile = rig.File("p.json", good);
    // A missing folder, a folder, and a path through a plain file (a file root
    // may not write would do too, but the tests may run as root).
    for (const std::string& log : {rig.Path("missing/log.jsonl"), rig.Path(""), rig.File("plain", "") + "/log.jsonl"}) {
        SCOPED_TRACE(log);
        rig.err.str("");
        EXPECT_EQ(rig.Run({"--log", log, "apply", profile}), CLI_USAGE);
        EXPECT_NE(rig.err.str().find("--log " + log + ": "), std::string::npos) << rig.err.str();
        EXPECT_TRUE(rig.bus.Received(0).empty());
    }
}

// An older logger is upgraded first, as the window would, and then written;
// off a terminal the progress comes as percentage lines.
TEST(Cli, ApplyUpgradesAnOlderLoggerFirst) {
    CliRig rig("noise@5010");
    const std::string log = rig.Path("log.jsonl");
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Upgraded"}})");
    EXPECT_EQ(rig.Run({"--log", log, "apply", profile}), CLI_OK) << rig.err.str();
    EXPECT_EQ(rig.out.str(), "/dev/hidraw-sim0\tSIM-0001\tUpgraded\twritten and verified\n");
    EXPECT_NE(rig.err.str().find("upgrading the firmware: 100%\n"), std::string::npos) << rig.err.str();
    const json line = json::parse(Lines(Slurp(log)).at(0));
    EXPECT_EQ(line["firmware_before"], "V5.010");
    EXPECT_EQ(line["firmware_after"], "V5.016");
    // The image sent, as sha256sum names the file it came from.
    const std::string image = rig.Path("noise.bin");
    {
        std::ofstream out(image, std::ios::binary);
        out.write(reinterpret_cast<const char*>(STAND_IN_NOISE_IMAGE.data()), STAND_IN_NOISE_IMAGE.size());
    }
    std::string sum(64, ' ');
    if (FILE* pipe = popen(("sha256sum " + image).c_str(), "r")) {
        sum.resize(std::fread(sum.data(), 1, sum.size(), pipe));
        pclose(pipe);
    }
    EXPECT_EQ(line["image_sha256"], sum);
}

constexpr int BLOCK_READS = 9;      // the parameter block in chunks of 58
constexpr int IMAGE_REPORTS = 1045; // 1043 blocks, the close and the restart

// An image ends with the image, or when the logger falls silent for 30 s,
// never on a limit of the whole run; and a logger that comes back from its
// restart still old is not sent the image again.
TEST(Cli, AnUpgradeEndsWithItsImageNotOnTheClock) {
    const std::string good = R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Slow"}})";
    struct Case {
        const char* what;
        std::function<void(SimLogger&)> fault;
        int status;
        std::string line;  // its end, on standard output
        std::string said;  // a part of standard error
        size_t imageReports;
        std::string firmwareAfter;
    };
    const Case cases[] = {
        {"200 ms an answer: 3.5 minutes for the image",
         [](SimLogger& l) { l.faults.answerDelay = std::chrono::milliseconds(200); }, CLI_OK,
         "\twritten and verified", "upgrading the firmware: 100%", IMAGE_REPORTS, "V5.016"},
        {"silent half-way", [](SimLogger& l) {
             l.faults.silentFromReport = BLOCK_READS + 500;
             l.faults.silentAnswers = -1;
         },
         CLI_LOGGER_FAILED, "\tfailed: upgrade interrupted", "upgrade interrupted: the logger accepted no block of its image for 30 s",
         0, "V5.010"},
        {"still old after its restart", [](SimLogger& l) { l.faults.keepsOldFirmware = true; }, CLI_LOGGER_FAILED,
         "\tfailed: its firmware upgrade did not take",
         "datalogger-cli: the logger restarted but still reports V5.010: its upgrade did not take", IMAGE_REPORTS,
         "V5.010"},
        {"a record refused after the upgrade", [](SimLogger& l) {
             l.faults.statusFromReport = BLOCK_READS + IMAGE_REPORTS + BLOCK_READS + 2;
             l.faults.statusAnswers = 1;
         },
         CLI_LOGGER_FAILED, "\tfailed: the firmware was replaced (V5.010 to V5.016), but the settings were not written",
         "命令错误!", IMAGE_REPORTS, "V5.016"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitDrivenClock time;
        CliRig rig("noise@5010");
        rig.bus.Modify(0, c.fault);
        const std::string log = rig.Path("log.jsonl");
        EXPECT_EQ(rig.Run({"--log", log, "apply", rig.File("p.json", good)}), c.status) << rig.err.str();
        EXPECT_TRUE(rig.out.str().ends_with(c.line + "\n")) << rig.out.str();
        EXPECT_NE(rig.err.str().find(c.said), std::string::npos) << rig.err.str();
        const std::vector<Report> received = rig.bus.Received(0);
        const size_t image = static_cast<size_t>(std::count_if(received.begin(), received.end(), [](const Report& r) {
            return r[REPORT_CODE] == CMD_FIRMWARE || r[REPORT_CODE] == CMD_FIRMWARE_CLOSE;
        }));
        if (c.imageReports != 0) {
            EXPECT_EQ(image, c.imageReports);
        }
        if (c.status == CLI_LOGGER_FAILED) {
            // Given up within moments of the logger's last answer, not
            // after the three minutes a whole run may take.
            EXPECT_LT(time.Elapsed(), std::chrono::seconds(c.imageReports == 0 ? 60 : 30));
        }
        const json line = json::parse(Lines(Slurp(log)).at(0));
        EXPECT_EQ(line["status"], c.status);
        EXPECT_EQ(line["firmware_after"], c.firmwareAfter);
    }
}

// A profile the form refuses is refused before an older logger's upgrade:
// nothing but the block's reads reaches it.
TEST(Cli, AProfileTheFormRefusesSendsNothingToAnOlderLogger) {
    CliRig rig("wind@5010");
    const std::string log = rig.Path("log.jsonl");
    const std::string profile = rig.File(
        "p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"start_delay": "99999"}})");
    EXPECT_EQ(rig.Run({"--log", log, "apply", profile}), CLI_INVALID);
    EXPECT_NE(rig.err.str().find("start_delay: "), std::string::npos) << rig.err.str();
    for (const Report& r : rig.bus.Received(0)) EXPECT_EQ(r[REPORT_CODE], CMD_READ_PARAMETERS);
    const json line = json::parse(Lines(Slurp(log)).at(0));
    EXPECT_EQ(line["status"], CLI_INVALID);
    EXPECT_EQ(line["firmware_after"], "V5.010");
}

// A logger that stays attached but refuses every write once it has been read
// (a wedged endpoint: at once, or each write after the kernel's 5 s) is lost
// after 3 s of failures, and the run ends as when the logger is unplugged at
// that point, instead of writing to it for as long as it stays plugged.
TEST(Cli, ALoggerThatRefusesEveryWriteEndsTheRunAsAnUnplugDoes) {
    using namespace std::chrono_literals;
    constexpr int FIRST_RECORD = 10;  // after the nine reports that read the block
    struct Case {
        const char* what;
        std::function<void(SimFaults&)> fault;
    };
    const Case cases[] = {
        {"unplugged", [](SimFaults& f) { f.goAwayAtReport = FIRST_RECORD; }},
        {"writes refused at once", [](SimFaults& f) {
             f.failedWrites = -1;
             f.failedWritesFromReport = FIRST_RECORD;
         }},
        {"writes failing after 5 s each", [](SimFaults& f) {
             f.failedWrites = -1;
             f.failedWritesFromReport = FIRST_RECORD;
             f.failedWriteHold = 5000ms;
         }},
    };
    std::string unplugged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitDrivenClock clock;
        CliRig rig("noise");
        rig.bus.Modify(0, [&](SimLogger& l) { c.fault(l.faults); });
        const std::string profile = rig.File(
            "p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Wedged"}})");
        const MonotonicTime start = Now();
        EXPECT_EQ(rig.Run({"apply", profile}), CLI_LOGGER_FAILED);
        EXPECT_LT(Now() - start, 15s);
        if (unplugged.empty()) {
            unplugged = rig.err.str();
            EXPECT_FALSE(unplugged.empty());
        } else {
            EXPECT_EQ(rig.err.str(), unplugged);
            EXPECT_EQ(rig.bus.Received(0).size(), size_t{FIRST_RECORD - 1});
        }
    }
}

// A write the logger holds in the middle of the image (while it erases its
// flash) is waited out, not written again: the image goes whole, the logger
// restarts into it and is written.
TEST(Cli, AWriteHeldInTheMiddleOfTheImageIsWaitedOut) {
    using namespace std::chrono_literals;
    WaitDrivenClock clock;
    CliRig rig("noise@5010");
    rig.bus.SlowWrites(0, 1, 1500ms, 500);
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Held"}})");
    EXPECT_EQ(rig.Run({"apply", profile}), CLI_OK) << rig.err.str();
    EXPECT_EQ(rig.out.str(), "/dev/hidraw-sim0\tSIM-0001\tHeld\twritten and verified\n");
    EXPECT_FALSE(rig.bus.WriteHeld(0));
}

TEST(Cli, ADeviceIdChoosesTheLoggerAmongSeveral) {
    CliRig rig("noise,wind,illuminance");
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Picked"}})");
    EXPECT_EQ(rig.Run({"--device", "SIM-0002", "apply", profile}), CLI_OK) << rig.err.str();
    EXPECT_EQ(rig.out.str(), "/dev/hidraw-sim1\tSIM-0002\tPicked\twritten and verified\n");
    for (int id : {0, 2}) {
        for (const Report& r : rig.bus.Received(id)) EXPECT_EQ(r[REPORT_CODE], CMD_READ_PARAMETERS);
    }
    EXPECT_EQ(rig.Run({"--device", "NOPE", "show"}), CLI_NO_LOGGER);
    EXPECT_EQ(rig.Run({"--device", rig.bus.Path(2), "show"}), CLI_OK);
    EXPECT_NE(rig.out.str().find("third_channel: illuminance"), std::string::npos);
}

// A session lets go of its logger when it ends, whether the logger stays or
// not: a node kept open keeps its number on a real kernel (the logger would
// come back from an upgrade's restart elsewhere) and holds one of the few
// hidraw numbers. So nothing is open after a command, and at no time is
// more than one logger's pair of handles: a probe of each logger for a
// device ID lets go of it before the next is tried.
TEST(Cli, EverySessionLetsGoOfItsLogger) {
    const std::string profile =
        R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Batch 3"}})";
    const std::vector<std::vector<std::string>> commands = {
        {"list"},
        {"--device", "/dev/hidraw-sim1", "show"},
        {"--device", "/dev/hidraw-sim0", "check", "PROFILE"},
        {"--device", "/dev/hidraw-sim0", "apply", "PROFILE"},
        {"--device", "SIM-0002", "show"},
        {"--device", "SIM-0002", "apply", "PROFILE"},
    };
    for (const std::vector<std::string>& command : commands) {
        std::string said;
        for (const std::string& arg : command) said += arg + " ";
        SCOPED_TRACE(said);
        CliRig rig("noise,wind");
        std::vector<std::string> args = {"datalogger-cli"};
        for (const std::string& arg : command) args.push_back(arg == "PROFILE" ? rig.File("p.json", profile) : arg);
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        CliContext context{rig.bus, rig.out, rig.err};
        const int status = RunCli(static_cast<int>(argv.size()), argv.data(), context);
        EXPECT_TRUE(status == CLI_OK || status == CLI_DIFFERS) << rig.err.str();
        EXPECT_EQ(rig.bus.OpenHandles(), 0);
        EXPECT_EQ(rig.bus.MostOpenHandles(), 2);
    }
}

// `watch` with a profile (and `options` after the subcommand), run on a
// thread of its own until Stop.
class WatchRun {
public:
    explicit WatchRun(CliRig& rig, std::vector<std::string> options = {})
        : rig_(rig),
          profile_(rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"user_information": "Watched"}})")),
          options_(std::move(options)),
          thread_([this] {
              CliContext context{rig_.bus, out_, rig_.err};
              context.stop = &rig_.stop;
              std::vector<const char*> argv = {"datalogger-cli", "watch"};
              for (const std::string& option : options_) argv.push_back(option.c_str());
              argv.push_back(profile_.c_str());
              status_ = RunCli(static_cast<int>(argv.size()), argv.data(), context);
          }) {}
    // Whether the run has printed `count` lines, waited for up to 20 s.
    bool Printed(size_t count) {
        for (int tries = 0; tries < 4000 && Lines(printed_.Text()).size() < count; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Lines(printed_.Text()).size() == count;
    }
    std::vector<std::string> Printed() { return Lines(printed_.Text()); }
    int Stop() {
        rig_.stop.Request("the test");
        thread_.join();
        return status_;
    }

private:
    CliRig& rig_;
    const std::string profile_;
    const std::vector<std::string> options_;
    SharedText printed_;
    std::ostream out_{&printed_};
    int status_ = -1;
    std::thread thread_;
};

// A logger swapped in at a node between two looks of watch (the node's path
// reused, the device ID the same) is another logger: it is written too, and
// neither is written twice.
TEST(Cli, WatchWritesALoggerSwappedInAtTheSameNode) {
    CliRig rig;
    WatchRun watch(rig);
    const int first = rig.bus.Plug(SimLogger(), "/dev/hidraw0");
    EXPECT_TRUE(watch.Printed(1));
    const int second = rig.bus.Swap(first, SimLogger());
    EXPECT_TRUE(watch.Printed(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few more looks: nothing new
    EXPECT_EQ(watch.Stop(), CLI_OK);
    EXPECT_EQ(watch.Printed().size(), 2u);
    EXPECT_FALSE(ConfigurationReports(rig.bus.Received(second)).empty());
}

// A worker that ends by a signal (killed, or crashed) before it said how its
// logger went is a failed logger with its line and its log line, never lost
// among the others, which are told as their workers told them.
TEST(Cli, AWorkerEndedByASignalIsAFailedLoggerWithItsLines) {
    CliRig rig("noise,wind,illuminance");
    rig.workerProgram = rig.File("worker.sh", "#!/bin/sh\n"
                                              "case \"$3\" in\n"
                                              "  /dev/hidraw-sim0) kill -KILL $$ ;;\n"
                                              "  /dev/hidraw-sim1) kill -SEGV $$ ;;\n"
                                              "esac\n"
                                              "printf '%s\\tSIM-0003\\tLine 2\\twritten and verified\\n' \"$3\"\n");
    chmod(rig.workerProgram.c_str(), 0700);
    const std::string log = rig.Path("log.jsonl");
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Line 2"}})");
    EXPECT_EQ(rig.Run({"--all", "--log", log, "apply", profile}), CLI_LOGGER_FAILED) << rig.err.str();
    std::vector<std::string> lines = Lines(rig.out.str());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "/dev/hidraw-sim0\t\t\tfailed: the worker ended by signal 9",
                         "/dev/hidraw-sim1\t\t\tfailed: the worker ended by signal 11",
                         "/dev/hidraw-sim2\tSIM-0003\tLine 2\twritten and verified",
                     }));
    std::vector<std::string> logged;
    for (const std::string& line : Lines(Slurp(log))) {
        const json entry = json::parse(line);
        EXPECT_EQ(entry["status"], CLI_LOGGER_FAILED);
        EXPECT_EQ(entry["settings"]["device_name"], "Line 2");
        logged.push_back(entry["path"].get<std::string>() + " " + entry["outcome"].get<std::string>());
    }
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"/dev/hidraw-sim0 failed: the worker ended by signal 9",
                                                "/dev/hidraw-sim1 failed: the worker ended by signal 11"}));
    // With --json, the line said for such a worker is a JSON line too.
    EXPECT_EQ(rig.Run({"--all", "--json", "apply", profile}), CLI_LOGGER_FAILED);
    std::vector<std::string> outcomes;
    for (const std::string& line : Lines(rig.out.str())) {
        if (!line.starts_with("{")) continue;  // the stand-in worker's own line
        const json entry = json::parse(line);
        EXPECT_EQ(entry["status"], CLI_LOGGER_FAILED);
        outcomes.push_back(entry["path"].get<std::string>() + " " + entry["outcome"].get<std::string>());
    }
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"/dev/hidraw-sim0 failed: the worker ended by signal 9",
                                                  "/dev/hidraw-sim1 failed: the worker ended by signal 11"}));
}

// A worker that cannot be started leaves its logger untouched and says so:
// its line, its --json line, its log line and a status of the table.
TEST(Cli, AWorkerThatCannotBeStartedIsAccountedFor) {
    CliRig rig("noise,wind");
    rig.workerProgram = rig.Path("no-such-worker");
    const std::string log = rig.Path("log.jsonl");
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Line 2"}})");
    const std::string why = "not written: its worker process could not be started (No such file or directory)";
    EXPECT_EQ(rig.Run({"--all", "--log", log, "apply", profile}), CLI_LOGGER_FAILED) << rig.err.str();
    std::vector<std::string> lines = Lines(rig.out.str());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"/dev/hidraw-sim0\t\t\t" + why, "/dev/hidraw-sim1\t\t\t" + why}));
    EXPECT_NE(rig.err.str().find("/dev/hidraw-sim0: datalogger-cli: " + why + "\n"), std::string::npos) << rig.err.str();
    std::vector<std::string> logged;
    for (const std::string& line : Lines(Slurp(log))) {
        const json entry = json::parse(line);
        EXPECT_EQ(entry["status"], CLI_LOGGER_FAILED);
        EXPECT_EQ(entry["outcome"], why);
        logged.push_back(entry["path"]);
    }
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{"/dev/hidraw-sim0", "/dev/hidraw-sim1"}));
    EXPECT_EQ(rig.Run({"--all", "--json", "apply", profile}), CLI_LOGGER_FAILED);
    for (const std::string& line : Lines(rig.out.str())) {
        const json entry = json::parse(line);
        EXPECT_EQ(entry["outcome"], why);
        EXPECT_EQ(entry["status"], CLI_LOGGER_FAILED);
    }
    EXPECT_TRUE(rig.bus.Received(0).empty());
}

// On a terminal, --all shows each worker's upgrade progress as it comes, as
// one line updated in place; off a terminal the workers say it themselves.
TEST(Cli, AllPassesTheUpgradeProgressOnToATerminalAsItComes) {
    CliRig rig("noise");
    rig.workerProgram = rig.File("worker.sh", "#!/bin/sh\n"
                                              "case \"$*\" in\n"
                                              "  *--worker-progress*) printf '40\\n100\\n' >&4 ;;\n"
                                              "  *) echo 'upgrading the firmware: 40%' >&2 ;;\n"
                                              "esac\n"
                                              "printf '%s\\tSIM-0001\\tLine 2\\twritten and verified\\n' \"$3\"\n");
    chmod(rig.workerProgram.c_str(), 0700);
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {}})");
    for (const bool terminal : {true, false}) {
        rig.terminal = terminal;
        EXPECT_EQ(rig.Run({"--all", "apply", profile}), CLI_OK) << rig.err.str();
        EXPECT_EQ(rig.err.str(), terminal ? "\r/dev/hidraw-sim0: upgrading the firmware [########            ] 40%"
                                            "\r/dev/hidraw-sim0: upgrading the firmware [####################] 100%\n"
                                          : "/dev/hidraw-sim0: upgrading the firmware: 40%\n");
        EXPECT_EQ(rig.out.str(), "/dev/hidraw-sim0\tSIM-0001\tLine 2\twritten and verified\n");
    }
}

// An older logger comes back from its upgrade on another node: watch writes
// it there once, and does not take it for a new plug.
TEST(Cli, WatchWritesAnUpgradedLoggerOnceOnTheNodeItCameBackOn) {
    CliRig rig;
    rig.bus.SetRestartOnNewNode(true);
    WatchRun watch(rig);
    PlugFromText(rig.bus, "wind@5010");
    EXPECT_TRUE(watch.Printed(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few more looks: nothing new
    EXPECT_EQ(watch.Stop(), CLI_OK);
    ASSERT_EQ(watch.Printed().size(), 1u);
    EXPECT_NE(watch.Printed().front().find("\twritten and verified"), std::string::npos);
    EXPECT_NE(rig.bus.Path(0), "/dev/hidraw-sim0");
    const std::vector<Report> received = rig.bus.Received(0);
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [](const Report& r) { return r[REPORT_CODE] == CMD_FIRMWARE_CLOSE; }),
              1);
}

TEST(Cli, WatchWritesEveryLoggerPluggedInUntilStopped) {
    CliRig rig;
    WatchRun watch(rig);
    PlugFromText(rig.bus, "noise");
    EXPECT_TRUE(watch.Printed(1));
    rig.bus.Unplug(0);
    PlugFromText(rig.bus, "wind");  // SIM-0001 as well: each text numbers its own loggers
    EXPECT_TRUE(watch.Printed(2));
    EXPECT_EQ(watch.Stop(), CLI_OK);
    for (const std::string& line : watch.Printed()) {
        EXPECT_NE(line.find("\twritten and verified"), std::string::npos) << line;
    }
    EXPECT_TRUE(rig.bus.Received(0).size() > 0 && rig.bus.Received(1).size() > 0);
}

TEST(Cli, WatchQuietWithJsonSaysOnlyEachLoggersLine) {
    CliRig rig;
    WatchRun watch(rig, {"--quiet", "--json"});
    PlugFromText(rig.bus, "noise@5010");
    EXPECT_TRUE(watch.Printed(1));
    EXPECT_EQ(watch.Stop(), CLI_OK);
    const json line = json::parse(watch.Printed().front());
    EXPECT_EQ(line["outcome"], "written and verified");
    EXPECT_EQ(line["firmware"], "V5.016");
    EXPECT_EQ(rig.err.str().find("waiting for loggers"), std::string::npos) << rig.err.str();
    EXPECT_EQ(rig.err.str().find("upgrading"), std::string::npos) << rig.err.str();
}

// Watch comes upon loggers as they are plugged, when their node may not be
// openable yet: a new node refuses the user until udev has applied the rule
// that gives it to the user, and another program may hold it for a while.
// Neither is an outcome: the logger is written once it can be opened, not
// passed over as one this user may never open or that is not there.
TEST(Cli, WatchWritesALoggerWhoseNodeCouldNotBeOpenedAtFirst) {
    const struct {
        const char* what;
        bool permitted;
        std::chrono::seconds unopenableFor;
    } cases[] = {
        {"not yet the user's", false, std::chrono::seconds(1)},
        {"held by another program past a load's time limit", true, std::chrono::seconds(12)},
    };
    AutoAdvancingClock clock;  // the tool's threads all take part in it
    SetReaderThreadStarter(&StartWaitingThread);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CliRig rig("noise");
        rig.bus.Modify(0, [&](SimLogger& l) {
            l.faults.unopenableFor = c.unopenableFor;
            l.faults.permitted = c.permitted;
        });
        const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {"user_information": "Watched"}})");
        SharedText printed;
        std::ostream out(&printed);
        int status = -1;
        std::thread watch = StartWaitingThread([&] {
            CliContext context{rig.bus, out, rig.err};
            context.stop = &rig.stop;
            const char* argv[] = {"datalogger-cli", "watch", profile.c_str()};
            status = RunCli(3, argv, context);
        });
        EXPECT_TRUE(WaitByTheWall([&] { return !printed.Text().empty(); }, std::chrono::seconds(60)));
        rig.stop.Request("the test");
        watch.join();
        EXPECT_EQ(status, CLI_OK);
        const std::vector<std::string> lines = Lines(printed.Text());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].find("\tSIM-0001\t") != std::string::npos && lines[0].ends_with("\twritten and verified")) << lines[0];
        EXPECT_EQ(rig.err.str().find("may not open"), std::string::npos) << rig.err.str();
    }
    SetReaderThreadStarter(nullptr);
}

// Told of plugs, watch looks as one comes (with udev's daemon, once the rule
// has made the node the user's), not at its next look of its own.
TEST(Cli, WatchLooksAsAPlugIsTold) {
    AutoAdvancingClock clock;  // the tool's threads all take part in it
    SetReaderThreadStarter(&StartWaitingThread);
    {
        CliRig rig;
        // This thread, too, until it joins the watch (the clock stands still
        // while a thread taking part does anything but wait).
        std::optional<TakingPart> waiting(std::in_place);
        const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {}})");
        SharedText printed;
        std::ostream out(&printed);
        std::thread watch = StartWaitingThread([&] {
            CliContext context{rig.bus, out, rig.err};
            context.stop = &rig.stop;
            const char* argv[] = {"datalogger-cli", "watch", profile.c_str()};
            RunCli(3, argv, context);
        });
        // Watch settles into its pauses; the plug comes off their beat.
        WaitFor([] { return false; }, std::chrono::milliseconds(5010));
        const MonotonicTime plugged = Now();
        const int id = rig.bus.Plug();
        // Looked at after the wait: a wait's condition must take no lock the
        // bus holds while it notifies.
        WaitUntil([] { return false; }, plugged + std::chrono::milliseconds(5));
        EXPECT_FALSE(rig.bus.Received(id).empty());
        waiting.reset();
        rig.stop.Request("the test");
        watch.join();
    }
    SetReaderThreadStarter(nullptr);
}

TEST(Cli, AnotherToolRunningRefusesTheStart) {
    CliRig rig("noise");
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {}})");
    NamedMutex window = NamedMutex::Create("_Configuration_");
    ASSERT_TRUE(window.Held());
    EXPECT_EQ(rig.Run({"apply", profile}), CLI_BUSY);
    EXPECT_NE(rig.err.str().find("The configuration tool is already running!"), std::string::npos);
    EXPECT_NE(rig.err.str().find("it is held by test_cli (process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << rig.err.str();
    EXPECT_TRUE(rig.bus.Received(0).empty());
    // Reading needs no guard: list, show and check run beside the window.
    EXPECT_EQ(rig.Run({"list"}), CLI_OK);
    EXPECT_NE(rig.out.str().find("SIM-0001"), std::string::npos);
    EXPECT_EQ(rig.Run({"check", profile}), CLI_OK);
    window.Release();
    EXPECT_EQ(rig.Run({"apply", profile}), CLI_OK) << rig.err.str();
}

// A logger another program holds is said at once, not after the wait for a
// logger that does not answer.
TEST(Cli, ALoggerAnotherProgramHoldsIsSaidAtOnce) {
    CliRig rig("noise");
    rig.bus.Modify(0, [](SimLogger& l) { l.faults.openable = false; });
    EXPECT_EQ(rig.Run({"show"}), CLI_NO_LOGGER);
    EXPECT_EQ(rig.err.str(), "datalogger-cli: " + rig.bus.Path(0) + ": the logger is in use by another program\n");
    // apply tried it: its line and its log line say it was not written.
    const std::string log = rig.Path("log.jsonl");
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {}})");
    EXPECT_EQ(rig.Run({"--log", log, "apply", profile}), CLI_NO_LOGGER);
    EXPECT_EQ(rig.out.str(), rig.bus.Path(0) + "\t\t\tnot written: the logger is in use by another program\n");
    const std::vector<std::string> logged = Lines(Slurp(log));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(json::parse(logged[0])["status"], CLI_NO_LOGGER);
}

// A logger this user may not open is said once, with the command that fixes
// it, and ends the run as no logger; one held by another program is not
// said.
TEST(Cli, ALoggerThisUserMayNotOpenIsSaidWithItsFix) {
    CliRig rig("noise");
    rig.bus.Modify(0, [](SimLogger& l) {
        l.faults.openable = false;
        l.faults.permitted = false;
    });
    EXPECT_EQ(rig.Run({"show"}), CLI_NO_LOGGER);
    const std::string said = ToUtf8(NotPermittedMessage(rig.bus.Path(0)));
    EXPECT_EQ(rig.err.str(), "datalogger-cli: " + said + "\n");
}

// A logger whose rule is installed but gives it to the seat's user is said
// so to a user with no seat, not with the rule to install, and ends the run
// as a logger this user may not open; apply's line says so too.
TEST(Cli, ALoggerGivenToTheSeatsUserIsSaidToAnUnseatedUser) {
    CliRig rig("noise+notseated");
    EXPECT_EQ(rig.Run({"show"}), CLI_NO_LOGGER);
    EXPECT_EQ(rig.err.str(), "datalogger-cli: " + ToUtf8(NotSeatedMessage(rig.bus.Path(0))) + "\n");
    const std::string profile = rig.File("p.json", R"({"format": "datalogger-config profile", "version": 1, "settings": {}})");
    EXPECT_EQ(rig.Run({"apply", profile}), CLI_NO_LOGGER);
    EXPECT_EQ(rig.out.str(), rig.bus.Path(0) + "\t\t\tnot written: this user may not open the logger\n");
}

// A logger's texts in another code page than the locale's read right only
// with --codepage; a code page that is not an ANSI one is a wrong command line.
TEST(Cli, TheCodePageOptionChoosesHowTheLoggersTextsRead) {
    CliRig rig("noise");
    rig.bus.Modify(0, [](SimLogger& l) {
        std::vector<uint8_t> block = l.Block();
        const uint8_t gbk[] = {0xC0, 0xE4, 0xBF, 0xE2, 0};  // "冷库"
        std::copy(std::begin(gbk), std::end(gbk), block.begin() + BLOCK_DEVICE_NAME.offset);
        l = SimLogger(block);
    });
    SetAnsiCodePage(1252);
    EXPECT_EQ(rig.Run({"list"}), CLI_OK);
    EXPECT_EQ(rig.out.str().find("冷库"), std::string::npos);
    EXPECT_EQ(rig.Run({"--codepage", "936", "list"}), CLI_OK);
    EXPECT_NE(rig.out.str().find("冷库"), std::string::npos);
    EXPECT_EQ(rig.Run({"--codepage", "65001", "list"}), CLI_USAGE);
    EXPECT_NE(rig.err.str().find("--codepage 65001: not an ANSI code page"), std::string::npos);
    SetAnsiCodePage(CP_ACP);
}

TEST(Cli, TheCodePageHelpNamesTheChoicesAndTheLocalesDefault) {
    CliRig rig;
    ASSERT_EQ(rig.Run({"--help"}), CLI_OK);
    EXPECT_NE(rig.out.str().find(
                  "\n  --codepage CP                   the ANSI code page of the logger's texts when the locale's is "
                  "not the one they were written in: 936 Simplified Chinese, 950 Traditional Chinese, 932 Japanese, "
                  "949 Korean, 874 Thai, 1250 to 1258 (default: the locale's, now " +
                  std::to_string(GetACP()) + ")\n"),
              std::string::npos)
        << rig.out.str();
}

}  // namespace
