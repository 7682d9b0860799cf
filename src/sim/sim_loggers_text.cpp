/*
 * Builds simulated loggers from a short text and plugs them into the bus. PlugFromText splits the
 * text at commas and passes each item, numbered from 1, to LoggerFromText. LoggerFromText cuts out
 * the "@version" part, strips "+flags" from the end, and reads what is left as the third channel.
 * It then rebuilds the logger from the default block and sets its faults.
 */
#include "sim/sim_loggers_text.h"

#include <cstdio>
#include <cstring>

#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/third_channel.h"

std::string LoggerFromText(std::string_view text, int number, SimLogger& logger) {
    std::string item(text);
    std::string version = "5016";
    // The version runs from after "@" to the next "+", and both are cut from the item:
    // "noise@5010+slow=3" leaves version "5010" and item "noise+slow=3".
    if (const size_t at = item.find('@'); at != std::string::npos) {
        const size_t end = item.find('+', at);
        version = item.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        item.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    // Flags after the type, in any order; some take a count, "+silent=14".
    bool frames = false, stale = false, wedged = false, notPermitted = false, notSeated = false;
    int slowMs = 0, unplugAt = 0, silentFrom = -1, heldWrites = 0, failedWrites = 0;
    // Flags come off from the end until only the type is left, so when a flag is repeated, the
    // leftmost one is applied last and wins.
    for (size_t plus = item.rfind('+'); plus != std::string::npos; plus = item.rfind('+')) {
        std::string flag = item.substr(plus + 1);
        item.resize(plus);
        int count = 0;
        bool counted = false;
        if (const size_t equals = flag.find('='); equals != std::string::npos) {
            const std::string digits = flag.substr(equals + 1);
            // One to six decimal digits only, so stoi can neither throw nor overflow.
            if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
                return "bad count in \"+" + flag + "\"";
            }
            count = std::stoi(digits);
            counted = true;
            flag.resize(equals);
        }
        const bool needsCount = flag == "unplug" || flag == "holdwrites" || flag == "failwrites";
        // Only silent and slow accept both forms; an unknown flag given a count fails here as
        // taking no count.
        if (counted != needsCount && flag != "silent" && flag != "slow") {
            return needsCount ? "\"+" + flag + "\" needs a count: +" + flag + "=N"
                              : "\"+" + flag + "\" takes no count";
        }
        if (flag == "frames") {
            frames = true;
        } else if (flag == "slow") {
            slowMs = counted ? count : 2;
        } else if (flag == "stale") {
            stale = true;
        } else if (flag == "wedged") {
            wedged = true;
        } else if (flag == "notpermitted") {
            notPermitted = true;
        } else if (flag == "notseated") {
            notSeated = true;
        } else if (flag == "unplug") {
            unplugAt = count;
        } else if (flag == "silent") {
            silentFrom = count;
        } else if (flag == "holdwrites") {
            heldWrites = count;
        } else if (flag == "failwrites") {
            failedWrites = count;
        } else {
            return "unknown flag \"+" + flag +
                   "\" (+frames, +slow[=MS], +stale, +wedged, +notpermitted, +notseated, +unplug=N, +silent[=N], "
                   "+holdwrites=N, +failwrites=N)";
        }
    }
    uint8_t type = 0;
    if (item == "illuminance") {
        type = CH3_ILLUMINANCE;
    } else if (item == "noise") {
        type = CH3_NOISE;
    } else if (item == "wind") {
        type = CH3_WIND_SPEED;
    } else {
        return "unknown logger \"" + item + "\" (illuminance, noise or wind)";
    }
    unsigned word = 0;
    // Exactly four hex digits: "5010" gives 0x5010, stored as high byte 0x50 and low byte 0x10.
    if (version.size() != 4 || version.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
        std::sscanf(version.c_str(), "%4x", &word) != 1) {
        return "bad firmware version \"" + version + "\"";
    }
    std::vector<uint8_t> block = SimLogger::DefaultBlock();
    WriteBlockNumber(block, BLOCK_FW_VERSION_HIGH, word >> 8);
    WriteBlockNumber(block, BLOCK_FW_VERSION_LOW, word & 0xFF);
    WriteBlockNumber(block, BLOCK_CH3_TYPE, type);
    if (number > 0) {
        char id[16];
        std::snprintf(id, sizeof id, "SIM-%04d", number);
        // The field is zeroed and the ID copied without its terminator, so the bytes after it stay
        // zero.
        std::memset(block.data() + BLOCK_DEVICE_ID.offset, 0, BLOCK_DEVICE_ID.width);
        std::memcpy(block.data() + BLOCK_DEVICE_ID.offset, id, std::strlen(id));
    }
    // A fresh logger starts every fault from its default before the flags are applied.
    logger = SimLogger(block);
    logger.faults.usbFrameTiming = frames;
    if (slowMs > 0) logger.faults.answerDelay = std::chrono::milliseconds(slowMs);
    logger.faults.keepsOldFirmware = stale;
    logger.faults.goAwayAtReport = unplugAt;
    // A bare +silent gives 0, which means silent from the first report; -1 keeps it silent for
    // good.
    if (silentFrom >= 0) {
        logger.faults.silentAnswers = -1;
        logger.faults.silentFromReport = silentFrom;
    }
    logger.faults.stalledWrites = heldWrites;
    if (failedWrites > 0) {
        logger.faults.failedWrites = failedWrites;
        logger.faults.failedWritesFromReport = 10;
    }
    // Either flag makes every open fail; seated turns false only with +notseated, even when both
    // flags are given.
    if (notPermitted || notSeated) {
        logger.faults.openable = false;
        logger.faults.permitted = false;
        logger.faults.seated = !notSeated;
    }
    // Set after +failwrites, so +wedged overrides any count it gave.
    if (wedged) {
        // Read whole, then every write refused: a wedged endpoint.
        logger.faults.failedWrites = -1;
        logger.faults.failedWritesFromReport = 10;
    }
    return {};
}

std::string PlugFromText(SimBusControls& bus, std::string_view loggers) {
    int number = 0;
    while (!loggers.empty()) {
        const size_t comma = loggers.find(',');
        const std::string_view item = loggers.substr(0, comma);
        loggers = comma == std::string_view::npos ? std::string_view() : loggers.substr(comma + 1);
        SimLogger logger;
        // Each item gets the next number before it is parsed. On an error, loggers already plugged
        // stay plugged, and an empty item such as in "noise,,wind" fails as an unknown logger.
        if (std::string error = LoggerFromText(item, ++number, logger); !error.empty()) return error;
        bus.Plug(std::move(logger));
    }
    return {};
}
