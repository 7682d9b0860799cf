// The same tool over a simulated logger that is plugged in a second after the
// window opens: to try the tool without hardware. Its firmware and third
// channel can be chosen, so that the upgrade and each form can be tried too,
// and the window's context menu unplugs it and plugs it or another in.
#include <QTimer>

#include <cstdio>
#include <string>

#include "platform/named_mutex.h"
#include "sim/sim_bus.h"
#include "sim/stand_in_images.h"
#include "ui/demo_logger_menu.h"
#include "ui/main_window.h"
#include "ui/qt_front_end.h"
#include "ui/window_command_line.h"
#include "ui/window_stop_signals.h"
#include "upgrade/image_files.h"

namespace {

// "V5.010" or "5.010" as the logger's version word 0x5010.
std::string VersionDigits(std::string version) {
    if (!version.empty() && (version[0] == 'V' || version[0] == 'v')) version.erase(0, 1);
    if (version.size() == 5 && version[1] == '.') version.erase(1, 1);
    return version;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, the toolkit's own included.
    TakeWindowStopSignals();
    std::string firmware = "V5.016";
    std::string type = "illuminance";
    std::string firmwareFolder;
    const ProgramHelp help{"datalogger-config-demo",
                           "The configuration tool over a simulated logger, plugged in a second after the window\n"
                           "opens: to try the tool without hardware. Nothing is written to a real logger.",
                           "  --firmware VERSION  the simulated logger's firmware, such as V5.010 (default\n"
                           "                      V5.016); one older than V5.016 is upgraded before it is\n"
                           "                      configured, with a stand-in image\n"
                           "  --firmware-dir DIR  upgrade with the firmware images in DIR instead, the only\n"
                           "                      folder looked in, as datalogger-config does\n"
                           "  --type TYPE         its third channel: illuminance (default), noise or wind,\n"
                           "                      with +slow for answers 2 ms late, +stale for a logger that\n"
                           "                      restarts from its upgrade still on its old firmware\n",
                           "The logger answers in the next 1 ms USB frame, as a real one does. Right-click the\n"
                           "window to unplug it, plug it in again or plug in a logger of another type.\n"};
    if (const auto status = TakeProgramOptions(argc, argv, help, {{"--firmware", &firmware}, {"--firmware-dir", &firmwareFolder}, {"--type", &type}})) {
        return *status;
    }
    SimBus bus;
    SimLogger first;
    if (const std::string error = DemoLogger(type + "@" + VersionDigits(firmware), 0, first); !error.empty()) {
        std::fprintf(stderr, "datalogger-config-demo: %s\nRun with --help for the options.\n", error.c_str());
        return 2;
    }
    DemoLoggerMenu loggers(bus);

    if (firmwareFolder.empty()) {
        InstallStandInImages();
    } else {
        SearchFirmwareImages(firmwareFolder);
    }
    // The demo drives no real logger: a tool the user runs beside it is not
    // another copy of it.
    SetNamedMutexScope("demo");
    return RunConfigurationTool(
        argc, argv, bus,
        [&loggers, first](MainWindow& window) {
            window.SetMoreMenuEntries([&loggers](QMenu& menu) { loggers.AddEntries(menu); });
            QTimer::singleShot(1000, &window, [&loggers, first] { loggers.Plug(first); });
        },
        QStringLiteral("Demo with a simulated logger"));
}
