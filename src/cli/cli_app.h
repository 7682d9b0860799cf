#pragma once

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/stop_requests.h"
#include "hid/hid_access.h"

// What the command-line tool runs over: the bus, its two output streams, and
// how it is told to stop (Ctrl-C).
struct CliContext {
    CliContext(HidAccess& bus_, std::ostream& out_, std::ostream& err_) : bus(bus_), out(out_), err(err_) {}

    HidAccess& bus;
    std::ostream& out;
    std::ostream& err;
    // Where a profile given as "-" is read from.
    int inFd = 0;
    // Stop requests (signals, a closed output): every subcommand ends at the
    // next point where no logger is half-written; an image being sent is
    // finished first, with the logger's restart and settings.
    StopRequests* stop = nullptr;
    // The program that runs one logger of --all; empty: this program's file.
    std::string workerProgram;
    // Standard error is a terminal: an upgrade shows a progress bar there.
    bool terminal = false;
    // Said at the end of --help: what the simulated build runs over.
    std::string helpEnd;
    // A line the run wrote could not be kept (its --log line, or show
    // --all's --output): the run's status is then at least CLI_USAGE.
    bool outputLost = false;
    // Loads the firmware images from the folder --firmware-dir names, or,
    // given none (empty), from where the program looks without one; returns
    // the folders looked in, first to last, which --verbose names. Unset:
    // the images already in the slots are used.
    std::function<std::vector<std::string>(const std::string& given)> loadFirmware;
    // What --help says is used without --firmware-dir; empty: the folders
    // the real tool looks in (upgrade/image_files.h).
    std::string firmwareDefault;
};

// The whole command line: parses `argv`, takes the start-up guard, runs the
// subcommand and returns the exit status (cli_status.h).
int RunCli(int argc, const char* const* argv, CliContext& context);
