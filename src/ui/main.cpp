// The configuration tool for real loggers, over hidapi. It carries no
// firmware image of its own: the manufacturer's images are read from files.
#include <cstdio>

#include "app/command_line.h"
#include "hid/hidapi_access.h"
#include "ui/qt_front_end.h"
#include "upgrade/image_files.h"

int main(int argc, char** argv) {
    const FirmwareDirOption firmware = TakeFirmwareDirOption(argc, argv, DefaultFirmwareFolder());
    if (!firmware.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], firmware.error.c_str());
        return 2;
    }
    LoadFirmwareImages(firmware.folder);
    HidapiAccess hid;
    return RunConfigurationTool(argc, argv, hid);
}
