// The command line as people use Linux tools: where options go, JSON lines,
// a profile on standard input, quiet and verbose runs, and what the tool says
// of a profile or a logger it cannot take.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/refusal_reason.h"
#include "cli_rig.h"
#include "hid/link_state.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/parameter_codes.h"
#include "support/wait_driven_clock.h"

namespace {

using json = nlohmann::json;

// Wraps the given settings in the profile's format and version envelope. An empty argument gives
// an empty settings object.
std::string ProfileText(const std::string& settings) {
    return R"({"format": "datalogger-config profile", "version": 1, "settings": {)" + settings + "}}";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliHabits, OptionsGoBeforeOrAfterTheSubcommand) {
    CliRig rig("noise");
    const std::string profile = rig.File("p.json", ProfileText(R"("device_name": "Batch 4")"));
    // Only one of the runs below passes --log. The single line checked in this file after the loop
    // therefore shows one line per logger and run.
    const std::string log = rig.Path("log.jsonl");
    const std::vector<std::vector<std::string>> written = {
        {"apply", "--device", "/dev/hidraw-sim0", profile},
        {"--device", "/dev/hidraw-sim0", "apply", profile},
        {"apply", "--log", log, profile},
        {"apply", profile, "--no-verify"},
    };
    for (const std::vector<std::string>& args : written) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // RunCli is called directly with a hand-built argv, whose first entry is the program name.
        // The pointers stay valid because args outlives the call.
        std::vector<const char*> argv = {"datalogger-cli"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        // The streams are emptied by hand before each run, since rig.Run is not used here.
        rig.out.str("");
        rig.err.str("");
        CliContext context{rig.bus, rig.out, rig.err};
        EXPECT_EQ(RunCli(static_cast<int>(argv.size()), argv.data(), context), CLI_OK) << rig.err.str();
    }
    EXPECT_EQ(Lines(Slurp(log)).size(), 1u);

    // A flag takes no value: the word after it is where the subcommand was due.
    for (const std::initializer_list<std::string> args : {std::initializer_list<std::string>{"frobnicate"},
                                                          {"--device", "SIM-0001", "lsit", "--json"},
                                                          {"--all", "--log", "l.jsonl", "aply", "p.json"}}) {
        // A misspelled or unknown word where the subcommand belongs gives a usage status. The
        // message quotes the word and lists the six subcommands.
        EXPECT_EQ(rig.Run(args), CLI_USAGE);
        EXPECT_TRUE(Has(rig.err.str(), "unknown subcommand \"")) << rig.err.str();
        EXPECT_TRUE(Has(rig.err.str(), "list, show, apply, check, watch and images")) << rig.err.str();
    }
}

// Each line one logger, the same fields for every subcommand; a secret never
// in them.
TEST(CliHabits, JsonGivesOneObjectPerLoggerAndLine) {
    // The two simulated loggers take paths hidraw-sim0 and hidraw-sim1 and ids SIM-0001 and
    // SIM-0002, in the order they are given.
    CliRig rig("noise,wind");
    ASSERT_EQ(rig.Run({"list", "--json"}), CLI_OK) << rig.err.str();
    const std::vector<std::string> listed = Lines(rig.out.str());
    ASSERT_EQ(listed.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const json line = json::parse(listed[i]);
        EXPECT_EQ(line["path"], "/dev/hidraw-sim" + std::to_string(i));
        EXPECT_EQ(line["device_id"], "SIM-000" + std::to_string(i + 1));
        EXPECT_EQ(line["firmware"], "V5.016");
        EXPECT_EQ(line["status"], CLI_OK);
        // list gives differences too, as an empty array for each logger, so every subcommand's
        // lines carry the same fields.
        EXPECT_EQ(line["differences"], json::array());
    }

    const std::string profile =
        rig.File("p.json", ProfileText(R"("start_delay": "45", "pdf_password": "Secret77")"));
    // Against the second logger, start_delay shows both values, logger 30 and profile 45.
    // pdf_password is named with no values at all, in either the JSON or the plain output.
    EXPECT_EQ(rig.Run({"check", "--device", "SIM-0002", "--json", profile}), CLI_DIFFERS);
    const json checked = json::parse(rig.out.str());
    EXPECT_EQ(checked["outcome"], "differs");
    EXPECT_EQ(checked["status"], CLI_DIFFERS);
    EXPECT_EQ(checked["differences"], json::parse(R"([{"setting": "start_delay", "logger": "30", "profile": "45"},
                                                      {"setting": "pdf_password"}])"));
    EXPECT_EQ(rig.Run({"check", "--device", "SIM-0002", profile}), CLI_DIFFERS);
    EXPECT_TRUE(Has(rig.out.str(), "pdf_password: differs\n")) << rig.out.str();
    EXPECT_FALSE(Has(rig.out.str() + rig.err.str(), "Secret77"));

    // The fault makes the first logger drop the device name record. The write is then followed by
    // a read-back that differs, giving exactly one difference, for device_name.
    rig.bus.Modify(0, [](SimLogger& l) { l.faults.ignoredRecord = PARAM_DEVICE_NAME; });
    const std::string other = rig.File("o.json", ProfileText(R"("device_name": "Batch 5")"));
    EXPECT_EQ(rig.Run({"apply", "--json", "--device", "/dev/hidraw-sim0", other}), CLI_VERIFY_FAILED);
    const json applied = json::parse(rig.out.str());
    EXPECT_EQ(applied["outcome"], "written, but it reads back otherwise");
    EXPECT_EQ(applied["status"], CLI_VERIFY_FAILED);
    ASSERT_EQ(applied["differences"].size(), 1u);
    EXPECT_EQ(applied["differences"][0]["setting"], "device_name");
}

TEST(CliHabits, ADashReadsTheProfileFromStandardInput) {
    CliRig rig("noise");
    for (const auto& [text, status, said] :
         {std::tuple{ProfileText(R"("device_name": "From a pipe")"), CLI_OK, ""},
          std::tuple{std::string("{\"format\": "), CLI_INVALID, "standard input: "}}) {
        // A file opened for reading is handed to the rig as its input descriptor, and "-" makes
        // apply read the profile from it.
        const int fd = open(rig.File("in", text).c_str(), O_RDONLY);
        rig.inFd = fd;
        // The first text is a whole profile and applies, with an empty expected message that any
        // error output contains. The second is cut short and gives CLI_INVALID with an error
        // beginning "standard input: ".
        EXPECT_EQ(rig.Run({"apply", "-"}), status) << rig.err.str();
        EXPECT_TRUE(Has(rig.err.str(), said)) << rig.err.str();
        close(fd);
    }
    // The block keeps its size, and the name written by the first run is still there after the
    // refused second run.
    EXPECT_EQ(rig.bus.Block(0).size(), SimLogger::DefaultBlock().size());
    EXPECT_EQ(ReadBlockText(rig.bus.Block(0), BLOCK_DEVICE_NAME), "From a pipe");
}

// --quiet: errors and the result line only; --verbose: each step besides.
TEST(CliHabits, QuietAndVerboseSayLessAndMore) {
    const std::string settings = R"("device_name": "Steps")";
    {
        // An older logger, so that apply also upgrades it and --verbose has upgrade and restart
        // steps to show.
        CliRig rig("noise@5010");
        EXPECT_EQ(rig.Run({"apply", "--quiet", rig.File("p.json", ProfileText(settings))}), CLI_OK);
        EXPECT_EQ(rig.err.str(), "");
        EXPECT_EQ(Lines(rig.out.str()).size(), 1u);
    }
    CliRig rig("noise@5010");
    EXPECT_EQ(rig.Run({"apply", "--verbose", rig.File("p.json", ProfileText(settings))}), CLI_OK);
    // Each search starts where the last step was found, so the five steps must appear in this
    // order, each after the logger's path.
    size_t at = 0;
    for (const char* step : {"reading the logger", "upgrading the firmware", "waiting for the logger to restart",
                             "writing the settings", "verifying the settings"}) {
        at = rig.err.str().find(std::string("/dev/hidraw-sim0: ") + step, at);
        EXPECT_NE(at, std::string::npos) << step << "\n" << rig.err.str();
    }
    // --quiet and --verbose together are a usage error.
    EXPECT_EQ(rig.Run({"list", "--quiet", "--verbose"}), CLI_USAGE);
}

TEST(CliHabits, AProfileTheLoggerCannotTakeSaysWhatToWrite) {
    CliRig rig("noise");  // its alarm is off
    const std::string limit = rig.File("limit.json", ProfileText(R"("temperature_high_alert": "30.0")"));
    // With the alarm off, the limit is refused, and the message says which setting to add to turn
    // it on.
    EXPECT_EQ(rig.Run({"apply", limit}), CLI_INVALID);
    EXPECT_TRUE(Has(rig.err.str(), "temperature_high_alert: not set to \"30.0\": the field is disabled: the logger's "
                                    "alarm is off; set \"enable_alarm\": true"))
        << rig.err.str();
    // Turning the alarm off explicitly while changing the temperature unit is refused too, with
    // the same advice. The unit is disabled while the alarm is off.
    const std::string off = rig.File("off.json", ProfileText(R"("enable_alarm": false, "temperature_unit": "℉")"));
    EXPECT_EQ(rig.Run({"apply", off}), CLI_INVALID);
    EXPECT_TRUE(Has(rig.err.str(), "set \"enable_alarm\": true")) << rig.err.str();
    // Once the same profile turns the alarm on, the limit is taken.
    EXPECT_EQ(rig.Run({"apply", rig.File("on.json", ProfileText(R"("enable_alarm": true, "temperature_high_alert": "30.0")"))}),
              CLI_OK)
        << rig.err.str();

    // An unknown setting is refused, and the message suggests the nearest known name.
    const std::string typo = rig.File("typo.json", ProfileText(R"("loging_interval": "60")"));
    EXPECT_EQ(rig.Run({"apply", typo}), CLI_INVALID);
    EXPECT_TRUE(Has(rig.err.str(), "unknown setting \"loging_interval\"; did you mean \"logging_interval\"?"))
        << rig.err.str();
}

// The logger keeps 2.0 and 8.0 °C: a profile in Fahrenheit agrees when the
// tool would write the same tenths for it, whatever the conversion rounds;
// one it would write otherwise differs, with both units named. (Its alarm is
// off: the profiles turn it on, or apply would refuse the limits.)
TEST(CliHabits, CheckComparesLimitsInAnotherUnitAsTheyWouldBeWritten) {
    // 35.6 ℉ is exactly 2.0 ℃. In the first case, no limit line appears at all, only the unit
    // line. 47.0 ℉ is about 8.3 ℃, not the kept 8.0, so the second case names the high limit with
    // both units and leaves the low one out.
    CliRig rig("noise");
    const struct {
        const char* settings;
        int status;
        const char* said;
        const char* absent;
    } cases[] = {
        {R"("enable_alarm": true, "temperature_unit": "℉", "temperature_low_alert": "35.6", "temperature_high_alert": "46.5")",
         CLI_DIFFERS, "temperature_unit: logger \"℃\", profile \"℉\"\n", "_alert"},
        {R"("enable_alarm": true, "temperature_unit": "℉", "temperature_high_alert": "47.0")", CLI_DIFFERS,
         "temperature_high_alert: logger \"8.0\", profile \"47.0\" (logger in ℃, profile in ℉)\n", "low"},
        // Decibels keep their number in either weighting.
        {R"x("enable_alarm": true, "third_channel_unit": "dB(C)", "third_channel_high_alert": "10.0")x", CLI_DIFFERS,
         "third_channel_unit: logger \"dB(A)\", profile \"dB(C)\"\n", "_alert"},
    };
    // absent is a text that must not appear anywhere in the output. It shows that a limit agreeing
    // after conversion is left out of the differences.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(rig.Run({"check", rig.File("p.json", ProfileText(c.settings))}), c.status);
        EXPECT_TRUE(Has(rig.out.str(), c.said)) << rig.out.str();
        EXPECT_FALSE(Has(rig.out.str(), c.absent)) << rig.out.str();
    }
}

TEST(CliHabits, ALoggerThisToolDoesNotTakeIsNamedWithItsFirmwareAndWhy) {
    // A logger at V6.000 is refused by list, show and apply alike, with CLI_LOGGER_FAILED and the
    // same message naming its path, firmware and the limit.
    for (const char* subcommand : {"list", "show", "apply"}) {
        SCOPED_TRACE(subcommand);
        CliRig rig("noise@6000");
        const std::string profile = rig.File("p.json", ProfileText(""));
        // Only apply takes a profile argument.
        const int status = std::string(subcommand) == "apply" ? rig.Run({subcommand, profile}) : rig.Run({subcommand});
        EXPECT_EQ(status, CLI_LOGGER_FAILED);
        EXPECT_TRUE(Has(rig.err.str(), "/dev/hidraw-sim0: the logger is refused: firmware V6.000 is newer than this "
                                        "tool supports (it takes loggers below V6.000)"))
            << rig.err.str();
    }

    std::vector<uint8_t> block = SimLogger::DefaultBlock();
    std::string firmware;
    // With the minimum tool version raised in an otherwise default block, RefusalReason names that
    // version and fills in the firmware.
    WriteBlockNumber(block, BLOCK_MIN_TOOL_VERSION, 0x0500);
    EXPECT_EQ(RefusalReason(block, firmware), "firmware V5.016 needs configuration tool V5.00 or newer (this is V4.12)");
    EXPECT_EQ(firmware, "V5.016");
    // The minimum tool version is still raised here, yet the reason is now the device type. The
    // device type is therefore judged first.
    WriteBlockNumber(block, BLOCK_DEVICE_TYPE, 0x93);
    EXPECT_EQ(RefusalReason(block, firmware), "firmware V5.016, but device type 147 is not a logger this tool configures");
    // An all-zero block of the same size gives the unread-settings reason and clears the firmware.
    EXPECT_EQ(RefusalReason(std::vector<uint8_t>(block.size()), firmware), "its settings could not be read");
    EXPECT_EQ(firmware, "");
}

// The failures the simulated tool's user can ask for, each as the tool
// meets it on a real logger.
TEST(CliHabits, SimulatedLoggersTakeTheirFaultsFromTheirText) {
    // Each count is taken from the simulated logger's text. A bare "+silent" also fails, because
    // the logger is refused before anything is written.
    const struct {
        const char* loggers;
        int status;
    } cases[] = {
        {"noise+unplug=14", CLI_LOGGER_FAILED},
        {"noise+silent=14", CLI_LOGGER_FAILED},
        {"noise+silent", CLI_LOGGER_FAILED},  // refused: its settings could not be read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loggers);
        WaitDrivenClock clock;  // the time-outs of a silent logger cost no wall time
        CliRig rig(c.loggers);
        EXPECT_EQ(rig.Run({"apply", rig.File("p.json", ProfileText(R"("device_name": "Faulty")"))}), c.status)
            << rig.err.str();
    }
    // Text the parser rejects returns a message naming the bad part. Neither bad text plugs a
    // logger into the bus.
    SimBus bus;
    EXPECT_EQ(PlugFromText(bus, "noise+silent=x"), "bad count in \"+silent=x\"");
    EXPECT_EQ(PlugFromText(bus, "noise+frames=2"), "\"+frames\" takes no count");
    EXPECT_TRUE(bus.EnumerateLoggers().empty());
}

}  // namespace
