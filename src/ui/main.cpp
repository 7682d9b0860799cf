// The configuration tool for real loggers, over hidapi. It carries no
// firmware image of its own: the manufacturer's images are read from files.
#include <string>

#include "hidraw/hidapi_access.h"
#include "ui/qt_front_end.h"
#include "ui/window_command_line.h"
#include "ui/window_stop_signals.h"
#include "upgrade/image_files.h"

int main(int argc, char** argv) {
    // Before any thread starts: hidapi's device monitor, the toolkit's own.
    TakeWindowStopSignals();
    std::string firmwareFolder;
    const std::string folderLine = "  --firmware-dir DIR  the folder of the firmware images (noise.bin, wind.bin,\n"
                                   "                      illuminance.bin), the only one looked in; without it:\n"
                                   "                      " + FirmwareFoldersText(FirmwareFolders("")) + "\n";
    const ProgramHelp help{"datalogger-config",
                           "Configures a three-channel USB data logger: plug it in, the form shows its settings,\n"
                           "\"Configure\" writes them, upgrading an older firmware first.",
                           folderLine};
    if (const auto status = TakeProgramOptions(argc, argv, help, {{"--firmware-dir", &firmwareFolder}})) return *status;
    SearchFirmwareImages(firmwareFolder);
    HidapiAccess hid;
    return RunConfigurationTool(argc, argv, hid);
}
