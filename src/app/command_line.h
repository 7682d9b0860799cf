#pragma once

#include <string>

// The folder of the firmware images as the command line names it:
// "--firmware-dir DIR" or "--firmware-dir=DIR", taken out of argv so that
// the windowing toolkit never sees it; `fallback` when it is not given.
// `error` is set when the option is given without a folder.
struct FirmwareDirOption {
    std::string folder;
    std::string error;
};
FirmwareDirOption TakeFirmwareDirOption(int& argc, char** argv, const std::string& fallback);
