#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dialog/logger_refusal.h"

// Why the dialog refused a logger, in words: its firmware and the rule it
// fails. "firmware V6.000 is newer than this tool supports (it takes loggers
// below V6.000)". `firmware` is set to the version the logger reports, or
// left empty when nothing of its block was read.
std::string RefusalReason(const LoggerRefusal& refusal, std::string& firmware);
// The same for the logger whose block, as far as it was read, is `block`.
std::string RefusalReason(std::span<const uint8_t> block, std::string& firmware);
