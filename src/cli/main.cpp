// The command-line tool for real loggers, over hidapi.
#include <unistd.h>

#include <iostream>

#include "cli/cli_app.h"
#include "hid/hidapi_access.h"
#include "upgrade/image_files.h"

int main(int argc, char** argv) {
    LoadFirmwareImages(DefaultFirmwareFolder());
    HidapiAccess hid;
    CliContext context{hid, std::cout, std::cerr};
    context.stop = StopOnInterrupt();
    context.terminal = isatty(STDERR_FILENO) == 1;
    context.loadFirmware = [](const std::string& folder) { LoadFirmwareImages(folder); };
    return RunCli(argc, argv, context);
}
