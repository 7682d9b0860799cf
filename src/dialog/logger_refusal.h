#pragma once

#include <cstdint>
#include <span>

// Firmware from this version word on is of another family.
constexpr uint16_t FW_VERSION_LIMIT = 0x6000;

// Why the dialog refused a logger it opened: the first rule of acceptance
// that its parameter block, as far as it was read, fails. A user who meets
// a logger this tool does not take is told which one it is and what to do.
struct LoggerRefusal {
    enum class Reason {
        Unread,          // nothing of the block was read
        FirmwareTooNew,  // its firmware is of another family (FW_VERSION_LIMIT on)
        NotALogger,      // its device type is not DEVICE_TYPE_LOGGER
        ToolTooOld,      // it asks for a newer configuration tool
        ReadIncomplete,  // every rule holds for what was read: the block did not come whole
    };
    Reason reason = Reason::Unread;
    uint16_t firmware = 0;        // its firmware version word, unless Unread
    uint32_t deviceType = 0;      // NotALogger: the type it reports
    uint16_t minToolVersion = 0;  // ToolTooOld: the tool version it asks for
};

// The refusal of the logger whose block, as far as it was read, is `block`.
LoggerRefusal RefusalOf(std::span<const uint8_t> block);
