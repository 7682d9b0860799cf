/*
 * Takes every --firmware-dir option out of the arguments, closing up the rest in their order, and
 * returns the last folder given or else the fallback; a missing or empty folder sets the error,
 * and a later good folder does not clear it.
 */
#include "app/command_line.h"

#include <string_view>

FirmwareDirOption TakeFirmwareDirOption(int& argc, char** argv, const std::string& fallback) {
    constexpr std::string_view NAME = "--firmware-dir";
    FirmwareDirOption option{fallback, {}};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == NAME) {
            // An empty next argument is not taken as the folder: the loop moves on to it and keeps
            // it as an ordinary argument.
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                option.error = "--firmware-dir needs a folder";
                continue;
            }
            option.folder = argv[++i];
        } else if (arg.starts_with(NAME) && arg[NAME.size()] == '=') {
            option.folder = std::string(arg.substr(NAME.size() + 1));
            if (option.folder.empty()) option.error = "--firmware-dir needs a folder";
        } else {
            argv[kept++] = argv[i];
        }
    }
    // Keeps argv[argc] null, as main's own arguments have it.
    argv[kept] = nullptr;
    argc = kept;
    return option;
}
