/*
 * Formats the logger's firmware version word for the form, and applies the rule on the lowest tool
 * version a loaded block demands, showing the refusal in a message box when the rule fails.
 */
#include "params/version_rules.h"

#include "platform/format_text.h"
#include "platform/message_box.h"

std::u16string FirmwareVersionNumber(uint16_t fwVersion) {
    return FormatText(u"V%X.%03X", {fwVersion >> 12, fwVersion & 0xFFF});
}

std::u16string FirmwareVersionText(uint16_t fwVersion) { return FW_VERSION_LABEL + FirmwareVersionNumber(fwVersion); }

bool ToolVersionAccepted(uint16_t minToolVersion) {
    // The major version is the high byte, so comparing the raw words orders by major, then minor:
    // 0x0500 exceeds 0x04FF.
    return minToolVersion <= TOOL_VERSION || minToolVersion == 0x0000 || minToolVersion == 0xFFFF;
}

std::u16string ToolTooOldMessage(uint16_t minToolVersion) {
    return FormatText(
        u"The version of this configuration tool is too low！\r\n"
        u"Please use configuration tool V%X.%02X or a higher version.",
        {minToolVersion >> 8, minToolVersion & 0xFF});
}

bool CheckToolVersion(uint16_t minToolVersion) {
    if (ToolVersionAccepted(minToolVersion)) return true;
    AfxMessageBox(ToolTooOldMessage(minToolVersion));
    return false;
}
