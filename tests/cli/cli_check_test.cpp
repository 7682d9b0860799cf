// check as a dry run of apply, and list: what each says of a logger, and
// that neither sends a logger anything but the block's reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

#include "cli_rig.h"
#include "hid/hid_protocol.h"
#include "platform/utf8.h"
#include "upgrade/stored_image.h"

namespace {

using json = nlohmann::json;

std::string ProfileText(const std::string& settings) {
    return R"({"format": "datalogger-config profile", "version": 1, "settings": {)" + settings + "}}";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How many reports of each code the logger received.
std::map<int, size_t> ReportsByCode(const std::vector<Report>& received) {
    std::map<int, size_t> codes;
    for (const Report& r : received) ++codes[r[REPORT_CODE]];
    return codes;
}

// Every refusal apply knows, from filling the form and from validating it,
// is check's too: the same setting, status 3, said before any difference;
// and check sends only the block's reads.
TEST(CliCheck, EveryProfileApplyRefusesCheckSaysWouldBeRefused) {
    const struct {
        const char* loggers;
        const char* settings;
        const char* setting;  // as apply names it
    } cases[] = {
        {"noise", R"("start_delay": "5000")", "start_delay"},
        {"noise", R"("logging_interval": "0")", "logging_interval"},
        {"noise", R"("temperature_high_alert": "30.0")", "temperature_high_alert"},  // its alarm is off
        {"noise", R"("third_channel_unit": "Lux")", "third_channel_unit"},
        {"noise", R"("pdf_password": "pass word")", "pdf_password"},
        {"noise", R"("pdf_password": "abcdefghijk")", "pdf_password"},
        {"wind", R"("enable_alarm": true, "temperature_low_alert": "40.0", "temperature_high_alert": "30.0")",
         "temperature_low_alert"},
        {"illuminance", R"("enable_alarm": true, "humidity_high_alert": "101.0")", "humidity_high_alert"},
        {"noise", R"("website": "ü")", "website"},
        {"noise", R"("device_name": "a name longer than the logger keeps")", "device_name"},
        {"noise@5010", R"("start_delay": "5000", "device_name": "Other")", "start_delay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.loggers) + " " + c.settings);
        CliRig rig(c.loggers);
        const std::string profile = rig.File("p.json", ProfileText(c.settings));
        EXPECT_EQ(rig.Run({"check", profile}), CLI_INVALID) << rig.err.str();
        const std::string refused = std::string("would be refused: ") + c.setting + ": ";
        EXPECT_TRUE(rig.out.str().starts_with(refused)) << rig.out.str();
        EXPECT_EQ(rig.Run({"check", "--json", profile}), CLI_INVALID);
        const json line = json::parse(rig.out.str());
        EXPECT_TRUE(line["outcome"].get<std::string>().starts_with(refused)) << line["outcome"];
        EXPECT_EQ(line["status"], CLI_INVALID);
        EXPECT_EQ(ReportsByCode(rig.bus.Received(0)).size(), 1u);
        EXPECT_EQ(ReportsByCode(rig.bus.Received(0)).count(CMD_READ_PARAMETERS), 1u);

        EXPECT_EQ(rig.Run({"apply", profile}), CLI_INVALID);
        EXPECT_TRUE(Has(rig.err.str(), std::string("datalogger-cli: ") + c.setting + ": ") ||
                    Has(rig.err.str(), std::string("settings.") + c.setting + ": "))
            << rig.err.str();
        EXPECT_FALSE(Has(rig.out.str() + rig.err.str(), "pass word")) << rig.out.str() << rig.err.str();
    }
}

// An older logger: check says that apply would upgrade it first, and whether
// its image can be used, and reads nothing but the block; list says so too.
TEST(CliCheck, CheckAndListSayWhetherAnUpgradeComesFirst) {
    CliRig rig("noise@5010");
    const std::string profile = rig.File("p.json", ProfileText(R"("device_name": "Other")"));
    EXPECT_EQ(rig.Run({"check", profile}), CLI_DIFFERS) << rig.err.str();
    EXPECT_TRUE(rig.out.str().starts_with("upgrade due: apply first upgrades V5.010 to V5.016 (")) << rig.out.str();
    EXPECT_TRUE(Has(rig.out.str(), "noise.bin)\ndevice_name: logger ")) << rig.out.str();
    EXPECT_EQ(rig.Run({"list"}), CLI_OK);
    EXPECT_TRUE(Has(rig.out.str(), "\tupgrade due: apply first upgrades V5.010 to V5.016 (")) << rig.out.str();
    EXPECT_EQ(rig.Run({"list", "--json"}), CLI_OK);
    json upgrade = json::parse(rig.out.str())["upgrade"];
    EXPECT_EQ(upgrade["due"], true);
    EXPECT_EQ(upgrade["usable"], true);
    EXPECT_EQ(upgrade["image_version"], "V5.016");

    // Without a usable image, only the settings would be written.
    g_noiseImage.Refuse("/nowhere", u"the file does not exist");
    EXPECT_EQ(rig.Run({"check", "--json", profile}), CLI_DIFFERS);
    upgrade = json::parse(rig.out.str())["upgrade"];
    EXPECT_EQ(upgrade, json::parse(R"({"due": true, "usable": false, "image": "/nowhere/noise.bin",
                                       "problem": "the file does not exist"})"));
    EXPECT_EQ(rig.Run({"check", profile}), CLI_DIFFERS);
    EXPECT_TRUE(rig.out.str().starts_with("upgrade due: V5.010 is older than V5.016, but its image /nowhere/noise.bin "
                                          "cannot be used (the file does not exist): apply writes only the settings\n"))
        << rig.out.str();
    EXPECT_EQ(rig.Run({"list", "--json"}), CLI_OK);
    EXPECT_EQ(json::parse(rig.out.str())["upgrade"]["usable"], false);

    EXPECT_EQ(ReportsByCode(rig.bus.Received(0)), (std::map<int, size_t>{{CMD_READ_PARAMETERS, 6 * 9}}));

    CliRig current("noise");
    EXPECT_EQ(current.Run({"list", "--json"}), CLI_OK);
    EXPECT_EQ(json::parse(current.out.str())["upgrade"], json::parse(R"({"due": false})"));
    EXPECT_EQ(current.Run({"check", current.File("p.json", ProfileText(""))}), CLI_OK);
    EXPECT_EQ(current.out.str(), "");
}

// list with no logger is an empty list and a success; only a logger asked
// for that is not there fails.
TEST(CliCheck, ListWithNoLoggerIsAnEmptyList) {
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"list"}, CLI_OK},
        {{"list", "--json"}, CLI_OK},
        {{"list", "--quiet"}, CLI_OK},
        {{"list", "--device", "/dev/hidraw-sim0"}, CLI_NO_LOGGER},
        {{"list", "--json", "--device", "SIM-0001"}, CLI_NO_LOGGER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CliRig rig;
        EXPECT_EQ(rig.Run(c.args), c.status);
        EXPECT_EQ(rig.out.str(), "");
        EXPECT_EQ(rig.err.str().empty(), c.args.back() == "--quiet") << rig.err.str();
    }
    // A logger asked for that is there is listed alone.
    CliRig rig("noise,wind");
    EXPECT_EQ(rig.Run({"list", "--device", "SIM-0002"}), CLI_OK);
    EXPECT_TRUE(rig.out.str().starts_with("/dev/hidraw-sim1\tV5.016\twind speed\tSIM-0002\t")) << rig.out.str();
    EXPECT_EQ(Lines(rig.out.str()).size(), 1u);
}

}  // namespace
