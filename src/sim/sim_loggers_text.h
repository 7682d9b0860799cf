#pragma once

#include <string>
#include <string_view>

#include "sim/sim_bus.h"

// Plugs simulated loggers as a short text describes them, for programs run
// over the simulated bus (the command-line tool's tests and benchmark):
// loggers separated by commas, each its third channel ("illuminance",
// "noise" or "wind") with an optional "@" and firmware version in hex
// ("noise@5010"), an optional "+frames" for answers that come only with
// the next 1 ms USB frame, "+slow" for answers 2 ms late (an image then
// takes a few seconds), and "+stale" for a logger that restarts after its
// image still on its old firmware, and "+wedged" for one that refuses every
// write once its block has been read, in any order ("noise+stale@5010"). The loggers get the device IDs "SIM-0001" on.
// Returns an empty string, or what is wrong with the text.
std::string PlugFromText(SimBus& bus, std::string_view loggers);

// One logger of such a text, without "," (the demo's): its device ID
// "SIM-<number>", or the default block's when `number` is 0.
std::string LoggerFromText(std::string_view text, int number, SimLogger& logger);
