#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>


// The command line of the window programs. Their own options are taken out
// of argv, so that the windowing toolkit sees only its own (single dash:
// -platform, -style, ...).

// An option that takes a value, given as "--name VALUE" or "--name=VALUE";
// `value` keeps what it held when the option is not given.
struct ValueOption {
    std::string_view name;
    std::string* value;
};

struct TakenOptions {
    bool help = false;
    bool version = false;
    // An option without its value, or a double-dash option that is neither
    // one of these nor the toolkit's: what is wrong, to be said with the
    // program's name.
    std::string error;
};

// Takes --help, --version and `options` out of argv.
TakenOptions TakeOptions(int& argc, char** argv, const std::vector<ValueOption>& options);

// What --help says of a window program: its usage line's name, what it does,
// the lines of its own options, and a paragraph to follow the options (empty
// for none).
struct ProgramHelp {
    std::string_view name;
    std::string_view summary;
    std::string_view optionLines;
    std::string_view notes = {};
};

// The options every window program takes: --help, --version, --codepage N
// (the chosen code page is set for the run), and `options`. Returns the
// status to end the program with at once (0 after --help or --version, 2
// after a wrong command line, said on standard error), or nothing to go on.
std::optional<int> TakeProgramOptions(int& argc, char** argv, const ProgramHelp& help,
                                      std::vector<ValueOption> options);
