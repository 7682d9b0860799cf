/*
 * Splits the window programs' command lines: their own options are taken out of argv and acted on,
 * and the rest is left in order for the toolkit. TakeOptions does the taking and records only the
 * first error. TakeProgramOptions adds --codepage, sets the chosen code page, and turns help,
 * version and errors into an exit status.
 */
#include "ui/window_command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/code_page_option.h"
#include "platform/ansi_code_page.h"
#include "platform/tool_version.h"
#include "platform/utf8.h"

namespace {

// The toolkit's own options, which it also takes with two dashes.
constexpr std::array<std::string_view, 15> TOOLKIT_OPTIONS = {
    "platform", "platformpluginpath", "platformtheme", "plugin",   "qwindowgeometry",
    "qwindowicon", "qwindowtitle",   "reverse",       "session",  "display",
    "geometry",    "style",          "stylesheet",    "widgetcount", "qmljsdebugger"};

bool ToolkitOption(std::string_view arg) {
    // Called only for arguments that start with "--"; "--style=fusion" is looked up as "style".
    arg.remove_prefix(2);
    arg = arg.substr(0, arg.find('='));
    return std::find(TOOLKIT_OPTIONS.begin(), TOOLKIT_OPTIONS.end(), arg) != TOOLKIT_OPTIONS.end();
}

}  // namespace

TakenOptions TakeOptions(int& argc, char** argv, const std::vector<ValueOption>& options) {
    TakenOptions taken;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            taken.help = true;
            continue;
        }
        if (arg == "--version") {
            taken.version = true;
            continue;
        }
        const ValueOption* matched = nullptr;
        for (const ValueOption& option : options) {
            // An exact name takes its value from the next argument; the name followed by '=' takes
            // the rest of the argument. There is no break, so a later match in `options` wins.
            if (arg == option.name || (arg.starts_with(option.name) && arg[option.name.size()] == '=')) {
                matched = &option;
            }
        }
        if (matched) {
            std::string value;
            if (arg.size() > matched->name.size()) {
                value = std::string(arg.substr(matched->name.size() + 1));
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
            if (value.empty()) {
                // Only the first error is kept; taking goes on, so the remaining own options still
                // leave argv.
                if (taken.error.empty()) taken.error = std::string(matched->name) + " needs a value";
                continue;
            }
            *matched->value = std::move(value);
            continue;
        }
        // Single-dash and toolkit arguments pass silently; an unknown double-dash argument is an
        // error but is still kept.
        if (arg.starts_with("--") && !ToolkitOption(arg) && taken.error.empty()) {
            taken.error = "unknown option " + std::string(arg);
        }
        argv[kept++] = argv[i];
    }
    // argv stays null-terminated at its new end. For example {prog, --codepage=N, -style, fusion}
    // leaves {prog, -style, fusion} and argc 3.
    argv[kept] = nullptr;
    argc = kept;
    return taken;
}

std::optional<int> TakeProgramOptions(int& argc, char** argv, const ProgramHelp& help,
                                      std::vector<ValueOption> options) {
    std::string codePage;
    options.push_back({"--codepage", &codePage});
    TakenOptions taken = TakeOptions(argc, argv, options);
    const std::string name(help.name);
    // The code page is parsed only when the rest of the line was right; a bad value sets
    // taken.error.
    if (taken.error.empty() && !codePage.empty()) {
        if (const std::optional<CodePage> chosen = ParseCodePageOption(codePage, taken.error)) SetAnsiCodePage(*chosen);
    }
    // An error outranks --help and --version, which are then not acted on.
    if (!taken.error.empty()) {
        std::fprintf(stderr, "%s: %s\nRun with --help for the options.\n", name.c_str(), taken.error.c_str());
        return 2;
    }
    if (taken.help) {
        // The string_views are printed with %.*s and explicit lengths, since they need not end in
        // a NUL.
        std::printf("Usage: %s [OPTIONS]\n\n%.*s\n\nOptions:\n%.*s%s"
                    "  --help              this text\n"
                    "  --version           the version\n"
                    "The toolkit's own options (-platform, -style, ...) are passed on.\n\n%.*s%s"
                    "Exit status: 0 when the window was closed, 1 when it could not open (no display,\n"
                    "another copy running), 2 when the command line is wrong.\n",
                    name.c_str(), static_cast<int>(help.summary.size()), help.summary.data(),
                    static_cast<int>(help.optionLines.size()), help.optionLines.data(), CodePageOptionHelp().c_str(),
                    static_cast<int>(help.notes.size()), help.notes.data(), help.notes.empty() ? "" : "\n");
        return 0;
    }
    if (taken.version) {
        std::printf("%s %s\n", name.c_str(), ToUtf8(TOOL_VERSION_TEXT).c_str());
        return 0;
    }
    return std::nullopt;
}
