#pragma once

#include <string>
#include <string_view>

#include "sim/sim_bus_controls.h"

// The syntax, as --help of the simulated tool gives it.
inline constexpr char SIM_LOGGERS_SYNTAX[] =
    "Loggers separated by commas, each its third channel (illuminance, noise or wind),\n"
    "then optionally \"@\" and its firmware version word in hex (noise@5010: V5.010, which\n"
    "the tool upgrades; 6000 and above are refused), then any of these flags:\n"
    "  +frames        answers come only with the next 1 ms USB frame, as a real logger's\n"
    "  +slow[=MS]     answers come 2 ms (or MS ms) late (an image then takes a few seconds)\n"
    "  +stale         restarts after its image still on its old firmware\n"
    "  +wedged        refuses every write once its block has been read\n"
    "  +notpermitted  its node refuses this user: the udev rule is missing\n"
    "  +notseated     its node refuses this user: the rule gives it to the seat's user\n"
    "  +unplug=N      is unplugged when its Nth report arrives\n"
    "  +silent[=N]    answers nothing (from its Nth report on)\n"
    "  +holdwrites=N  its first N writes do not complete within 500 ms\n"
    "  +failwrites=N  N writes end in an error, from its 10th report on\n"
    "The loggers get the device IDs SIM-0001, SIM-0002, ... in this order.\n"
    "Example: DATALOGGER_CLI_SIM=noise@5010,wind+unplug=20,illuminance+silent=12\n";

// Plugs simulated loggers as a short text describes them, for programs run
// over the simulated bus (the command-line tool's tests and benchmark, and a
// user who tries the tool without a logger): SIM_LOGGERS_SYNTAX.
// Returns an empty string, or what is wrong with the text.
std::string PlugFromText(SimBusControls& bus, std::string_view loggers);

// One logger of such a text, without "," (the demo's): its device ID
// "SIM-<number>", or the default block's when `number` is 0.
std::string LoggerFromText(std::string_view text, int number, SimLogger& logger);
