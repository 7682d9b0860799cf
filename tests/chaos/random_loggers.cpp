/*
 * Draws simulated loggers and their faults for chaos episodes from one caller-owned random engine,
 * so a seed fixes every draw. RandomLogger picks a kind by weight and builds either an
 * old-firmware logger through LoggerWith or one from a current settings block that is edited for
 * the refused kinds, then sets its frame timing. RandomFault later switches one fault on in that
 * logger's SimFaults, placing report-counted faults after what the logger has already received.
 * The draws happen in a fixed order, so adding or reordering one shifts every later value a seed
 * gives.
 */
#include "chaos/random_loggers.h"

#include <iterator>

#include "support/block_builder.h"
#include "support/upgrade_rig.h"

namespace {

// Both bounds are inclusive, so Uniform(rng, 0, 99) yields one of 100 values.
int Uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool Chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Blocks of current loggers with settings a form can show and write back.
std::vector<uint8_t> CurrentBlock(std::mt19937& rng) {
    constexpr uint32_t CSV = SET_EXPORT_CSV, ALARM = SET_ALARM_ENABLED, SELECTABLE = SET_TEMP_UNIT_SELECTABLE;
    struct Shape {
        uint8_t ch3Type;
        uint32_t settings;
        uint32_t ch3Low, ch3High;
    };
    constexpr Shape SHAPES[] = {
        {0, SELECTABLE | CSV, 10, 100},
        {0, SELECTABLE | SET_FAHRENHEIT | SET_LANGUAGE_CHINESE | (1u << 13) | (1u << 8) | ALARM, 1076, 10760},
        {1, SET_FAHRENHEIT | (1u << 8), 355, 1005},
        {2, CSV | ALARM, 1500, 25000},
        {2, 1u << 8, 1000, 10000},
        {2, 5u << 8, 500, 3000},
    };
    // Each of the six shapes is equally likely; the size_t distribution runs from 0 to size minus
    // one inclusive.
    const Shape& s = SHAPES[std::uniform_int_distribution<size_t>(0, std::size(SHAPES) - 1)(rng)];
    BlockBuilder b;
    b.Number(BLOCK_CH3_TYPE, s.ch3Type).Number(BLOCK_SETTINGS_WORD, s.settings).Number(BLOCK_CH3_LOW, s.ch3Low)
        .Number(BLOCK_CH3_HIGH, s.ch3High).Number(BLOCK_CH3_RANGE_MAX, 2000000).Number(BLOCK_DUCT_AREA, 50);
    return b.Bytes();
}

SimLogger AnyLogger(std::mt19937& rng, LoggerKind& kind) {
    const int pick = Uniform(rng, 0, 99);
    // With pick in 0..99 the weights are 80 current, 8 old firmware (80–87), 4 needing a newer
    // tool (88–91), 4 with firmware too new (92–95) and 4 other devices (96–99).
    kind = pick < 80 ? LoggerKind::Current : pick < 88 ? LoggerKind::OldFirmware : pick < 92 ? LoggerKind::NeedsNewerTool
         : pick < 96 ? LoggerKind::FirmwareTooNew : LoggerKind::OtherDevice;
    if (kind == LoggerKind::OldFirmware) {
        // This branch never calls CurrentBlock, so an old-firmware logger consumes fewer draws
        // than the other kinds. Its restart delay is 0 to 20 ms.
        SimLogger logger = LoggerWith(0x5010, static_cast<uint8_t>(Uniform(rng, 0, 2)));
        logger.restartDelay = std::chrono::milliseconds(Uniform(rng, 0, 20));
        return logger;
    }
    // The refused kinds start from a current block and differ from it only in the one number
    // written below.
    std::vector<uint8_t> block = CurrentBlock(rng);
    if (kind == LoggerKind::NeedsNewerTool) WriteBlockNumber(block, BLOCK_MIN_TOOL_VERSION, 0x0500);
    if (kind == LoggerKind::FirmwareTooNew) WriteBlockNumber(block, BLOCK_FW_VERSION_HIGH, 0x60);
    if (kind == LoggerKind::OtherDevice) WriteBlockNumber(block, BLOCK_DEVICE_TYPE, 100);
    return SimLogger(block);
}

}  // namespace

SimLogger RandomLogger(std::mt19937& rng, LoggerKind& kind) {
    SimLogger logger = AnyLogger(rng, kind);
    // Answers in the next USB frame, as a real logger's, or at once.
    logger.faults.usbFrameTiming = Chance(rng, 0.5);
    return logger;
}

int RandomFault(std::mt19937& rng, SimLogger& logger, LoggerKind kind, bool atPlug, bool slow,
                std::optional<SlowWrites>& slowWrites) {
    SimFaults& f = logger.faults;
    // The count of reports already received anchors the report-numbered faults. For example, with
    // 40 received and a draw of 5, goAwayAtReport is 45.
    const int received = static_cast<int>(logger.Received().size());
    // With slow set, a 60% chance picks a slow fault (13–17). Otherwise the fault is 0–12, so an
    // episode that is not slow never draws a slow fault.
    const int fault = slow && Chance(rng, 0.6) ? Uniform(rng, 13, 17) : Uniform(rng, 0, 12);
    switch (fault) {
    case 0: f.statusAnswers = Uniform(rng, 1, 3); f.statusCode = static_cast<uint8_t>(Uniform(rng, 0, 255)); break;
    case 1: f.failedWriteWaits = Uniform(rng, 1, 2); break;
    case 2: f.failedReadWaits = Uniform(rng, 1, 2); break;
    case 3: f.shortWrites = 1; break;
    case 4: f.emptyBlockAnswers = Uniform(rng, 1, 3); break;
    case 5: f.readChunk = static_cast<uint8_t>(Uniform(rng, 1, 58)); break;
    case 6: f.endStatus = static_cast<uint8_t>(Uniform(rng, 1, 255)); break;
    // An old-firmware logger may go away up to 1100 reports ahead; any other logger, up to 50.
    case 7: f.goAwayAtReport = received + Uniform(rng, 1, kind == LoggerKind::OldFirmware ? 1100 : 50); break;
    case 8: f.answerDelay = std::chrono::microseconds(Uniform(rng, 0, 2000)); break;
    case 9: f.refuseImageReport = Uniform(rng, 0, 1042); break;
    // Drawn before plugging, this makes the logger unopenable. Drawn while it is plugged, it sets
    // openable to true.
    case 10: f.wrongImageSum = true; break;
    case 11: f.openable = !atPlug; break;
    case LATE_ANSWER_FAULT:
        f.lateAnswerReport = received + Uniform(rng, 1, kind == LoggerKind::OldFirmware ? 1100 : 50);
        f.lateAnswerDelay = std::chrono::milliseconds(Uniform(rng, 1050, 2500));
        break;
    // The slow ones: each waits out a time-out of the tool.
    case 13: f.silentAnswers = 1; f.silentFromReport = received + Uniform(rng, 1, 50); break;
    case 14: f.stalledWrites = 1; break;
    case 15: f.illegalFrames = 1; f.illegalPL = static_cast<uint8_t>(Uniform(rng, 65, 255)); break;
    // Held writes belong to the bus, so they go into slowWrites rather than the logger's faults: 1
    // to 3 writes, each held 100 to 5500 ms.
    case HELD_WRITES_FAULT: slowWrites = SlowWrites{Uniform(rng, 1, 3), std::chrono::milliseconds(Uniform(rng, 100, 5500))}; break;
    case 17:
        // Wedged: every write from a report on fails, at once or after the
        // kernel's 5 s each, for as long as the logger stays attached.
        f.failedWrites = -1;
        f.failedWritesFromReport = received + Uniform(rng, 1, kind == LoggerKind::OldFirmware ? 1100 : 50);
        // Half the wedged loggers fail each write at once; the other half hold each write for 5000
        // ms first.
        f.failedWriteHold = std::chrono::milliseconds(Chance(rng, 0.5) ? 0 : 5000);
        break;
    }
    // The caller gets the number so it can act on bus-side faults, such as applying slowWrites
    // when HELD_WRITES_FAULT comes back.
    return fault;
}
