/*
 * Finds the first acceptance rule that a logger's parameter block, as far as it was read, fails.
 * The rules go in a fixed order: firmware family, then device type, then the tool version the
 * block asks for; a block that passes all three is taken as not read whole.
 */
#include "dialog/logger_refusal.h"

#include <algorithm>

#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/version_rules.h"

LoggerRefusal RefusalOf(std::span<const uint8_t> block) {
    using Reason = LoggerRefusal::Reason;
    LoggerRefusal refusal;
    // A block that is all zeros, or empty, counts as nothing read and stays Unread, with every
    // field zero.
    if (std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; })) return refusal;
    // High byte times 256 plus low byte: 0x60 and 0x01 give 0x6001, which reaches
    // FW_VERSION_LIMIT.
    refusal.firmware = static_cast<uint16_t>(ReadBlockNumber(block, BLOCK_FW_VERSION_HIGH) * 256 +
                                             ReadBlockNumber(block, BLOCK_FW_VERSION_LOW));
    refusal.deviceType = ReadBlockNumber(block, BLOCK_DEVICE_TYPE);
    refusal.minToolVersion = static_cast<uint16_t>(ReadBlockNumber(block, BLOCK_MIN_TOOL_VERSION));
    if (refusal.firmware >= FW_VERSION_LIMIT) {
        refusal.reason = Reason::FirmwareTooNew;
    } else if (refusal.deviceType != DEVICE_TYPE_LOGGER) {
        refusal.reason = Reason::NotALogger;
    } else if (!ToolVersionAccepted(refusal.minToolVersion)) {
        refusal.reason = Reason::ToolTooOld;
    } else {
        refusal.reason = Reason::ReadIncomplete;
    }
    return refusal;
}
