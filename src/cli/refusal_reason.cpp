/*
 * Turns the reason a logger was refused into a sentence that names its firmware and the rule it
 * fails, and hands the reported firmware back through the out parameter. The block overload first
 * derives the refusal from whatever of the block was read.
 */
#include "cli/refusal_reason.h"

#include <cstdio>

#include "params/version_rules.h"
#include "platform/utf8.h"

std::string RefusalReason(const LoggerRefusal& refusal, std::string& firmware) {
    using Reason = LoggerRefusal::Reason;
    // Cleared first, so an Unread refusal leaves it empty; every other reason sets it just below,
    // before its sentence is built.
    firmware.clear();
    if (refusal.reason == Reason::Unread) return "its settings could not be read";
    firmware = ToUtf8(FirmwareVersionNumber(refusal.firmware));
    switch (refusal.reason) {
    case Reason::FirmwareTooNew:
        return "firmware " + firmware + " is newer than this tool supports (it takes loggers below " +
               ToUtf8(FirmwareVersionNumber(FW_VERSION_LIMIT)) + ")";
    case Reason::NotALogger:
        return "firmware " + firmware + ", but device type " + std::to_string(refusal.deviceType) +
               " is not a logger this tool configures";
    case Reason::ToolTooOld: {
        const uint16_t minTool = refusal.minToolVersion;
        char needed[16];
        // Prints the high byte and the low byte in hex: a minimum of 0x0512 gives "V5.12".
        std::snprintf(needed, sizeof needed, "V%X.%02X", minTool >> 8, minTool & 0xFF);
        return "firmware " + firmware + " needs configuration tool " + needed + " or newer (this is " +
               ToUtf8(TOOL_VERSION_TEXT) + ")";
    }
    case Reason::Unread:
    case Reason::ReadIncomplete: break;
    }
    // ReadIncomplete ends here with the firmware it did report; Unread never gets here, since it
    // returned at the top.
    return "its settings could not be read whole (it reports firmware " + firmware + ")";
}

std::string RefusalReason(std::span<const uint8_t> block, std::string& firmware) {
    return RefusalReason(RefusalOf(block), firmware);
}
