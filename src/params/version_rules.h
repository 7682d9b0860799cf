#pragma once

#include <cstdint>
#include <string>

// This tool's own version, TOOL_VERSION, is 0xMMmm: the "V4.12" of the window
// title. Loggers name the lowest tool version they accept in the same form.
#include "platform/tool_version.h"

// What the form's version label says before the logger's version.
inline constexpr char16_t FW_VERSION_LABEL[] = u"FW Version:";

// "V5.016" for the word 0x5016: the top four bits, then the low twelve.
std::u16string FirmwareVersionNumber(uint16_t fwVersion);
// The label with it: "FW Version:V5.016".
std::u16string FirmwareVersionText(uint16_t fwVersion);

// Whether this tool may load a block demanding `minToolVersion`; 0x0000 and
// 0xFFFF demand nothing.
bool ToolVersionAccepted(uint16_t minToolVersion);

// The refusal shown for a block demanding a newer tool.
std::u16string ToolTooOldMessage(uint16_t minToolVersion);

// The rule as the load applies it: shows ToolTooOldMessage and returns false
// when the block demands a newer tool, else returns true.
bool CheckToolVersion(uint16_t minToolVersion);
