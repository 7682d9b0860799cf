#include "cli/refusal_reason.h"

#include <algorithm>
#include <cstdio>

#include "dialog/loop/loop_state.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/version_rules.h"
#include "platform/utf8.h"

std::string RefusalReason(std::span<const uint8_t> block, std::string& firmware) {
    firmware.clear();
    if (std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; })) {
        return "its settings could not be read";
    }
    const auto version = static_cast<uint16_t>(ReadBlockNumber(block, BLOCK_FW_VERSION_HIGH) * 256 +
                                               ReadBlockNumber(block, BLOCK_FW_VERSION_LOW));
    firmware = ToUtf8(FirmwareVersionNumber(version));
    if (version >= FW_VERSION_LIMIT) {
        return "firmware " + firmware + " is newer than this tool supports (it takes loggers below " +
               ToUtf8(FirmwareVersionNumber(FW_VERSION_LIMIT)) + ")";
    }
    if (const uint32_t type = ReadBlockNumber(block, BLOCK_DEVICE_TYPE); type != DEVICE_TYPE_LOGGER) {
        return "firmware " + firmware + ", but device type " + std::to_string(type) + " is not a logger this tool configures";
    }
    const auto minTool = static_cast<uint16_t>(ReadBlockNumber(block, BLOCK_MIN_TOOL_VERSION));
    if (!ToolVersionAccepted(minTool)) {
        char needed[16];
        std::snprintf(needed, sizeof needed, "V%X.%02X", minTool >> 8, minTool & 0xFF);
        return "firmware " + firmware + " needs configuration tool " + needed + " or newer (this is " +
               ToUtf8(TOOL_VERSION_TEXT) + ")";
    }
    // Every rule holds for what was read: the block did not come whole.
    return "its settings could not be read whole (it reports firmware " + firmware + ")";
}
