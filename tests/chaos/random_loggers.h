#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>

#include "sim/sim_logger.h"

// Simulated loggers and faults drawn at random, for the episodes of the
// dialog and of the command-line tool alike.

enum class LoggerKind { Current, OldFirmware, NeedsNewerTool, FirmwareTooNew, OtherDevice };

// A logger of a kind drawn at random (mostly a current one with settings a
// form can show and write back; an older one to upgrade; ones the tool
// refuses), answering in the next USB frame or at once.
SimLogger RandomLogger(std::mt19937& rng, LoggerKind& kind);

// Writes the logger holds back, as hidraw's write waits for its
// acknowledgement: a fault of the bus (SimBus::SlowWrites), not the logger.
struct SlowWrites {
    int count;
    std::chrono::milliseconds duration;
};

// The number of the fault that holds writes (SlowWrites).
constexpr int HELD_WRITES_FAULT = 16;
// The number of the fault that answers one report late, past the reader's
// wait for an upgrade answer but within a command's: the report goes again,
// both copies are answered, and the tool must take neither answer for
// another report's.
constexpr int LATE_ANSWER_FAULT = 12;

// Switches one fault on in `logger`, which has received what it holds so
// far; `atPlug` before it is plugged. `slow` also draws the faults that wait
// out a time-out of the tool (silence, stalled and held writes, illegal
// frames, writes that fail for good); held writes are put in `slowWrites`.
// Returns the fault's number.
int RandomFault(std::mt19937& rng, SimLogger& logger, LoggerKind kind, bool atPlug, bool slow,
                std::optional<SlowWrites>& slowWrites);
