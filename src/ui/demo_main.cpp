// The same tool over a simulated logger that is plugged in a second after the
// window opens: to try the tool without hardware. The logger has its alarm
// on, so that every field of the form can be tried; its firmware and third
// channel can be chosen, so that the upgrade and each form can be tried too.
#include <QTimer>

#include <cstdio>
#include <string>

#include "params/block_bytes.h"
#include "platform/named_mutex.h"
#include "sim/sim_bus.h"
#include "sim/sim_loggers_text.h"
#include "sim/stand_in_images.h"
#include "ui/main_window.h"
#include "ui/qt_front_end.h"
#include "ui/window_command_line.h"

namespace {

// "V5.010" or "5.010" as the logger's version word 0x5010.
std::string VersionDigits(std::string version) {
    if (!version.empty() && (version[0] == 'V' || version[0] == 'v')) version.erase(0, 1);
    if (version.size() == 5 && version[1] == '.') version.erase(1, 1);
    return version;
}

}  // namespace

int main(int argc, char** argv) {
    std::string firmware = "V5.016";
    std::string type = "illuminance";
    const ProgramHelp help{"datalogger-config-demo",
                           "The configuration tool over a simulated logger, plugged in a second after the window\n"
                           "opens: to try the tool without hardware. Nothing is written to a real logger.",
                           "  --firmware VERSION  the simulated logger's firmware, such as V5.010 (default\n"
                           "                      V5.016); one older than V5.016 is upgraded before it is\n"
                           "                      configured, with a stand-in image\n"
                           "  --type TYPE         its third channel: illuminance (default), noise or wind,\n"
                           "                      with +slow for answers 2 ms late, +stale for a logger that\n"
                           "                      restarts from its upgrade still on its old firmware\n"};
    if (const auto status = TakeProgramOptions(argc, argv, help, {{"--firmware", &firmware}, {"--type", &type}})) {
        return *status;
    }
    SimBus bus;
    SimLogger logger;
    if (const std::string error = LoggerFromText(type + "@" + VersionDigits(firmware), 0, logger); !error.empty()) {
        std::fprintf(stderr, "datalogger-config-demo: %s\nRun with --help for the options.\n", error.c_str());
        return 2;
    }
    std::vector<uint8_t> block = logger.Block();
    WriteBlockNumber(block, BLOCK_SETTINGS_WORD, ReadBlockNumber(block, BLOCK_SETTINGS_WORD) | SET_ALARM_ENABLED);
    SimLogger demo(block);
    demo.faults = logger.faults;  // as the --type text asked (+frames, +slow, +stale)

    InstallStandInImages();
    // The demo drives no real logger: a tool the user runs beside it is not
    // another copy of it.
    SetNamedMutexScope("demo");
    return RunConfigurationTool(argc, argv, bus, [&bus, demo](MainWindow& window) {
        QTimer::singleShot(1000, &window, [&bus, demo] { bus.Plug(demo); });
    });
}
