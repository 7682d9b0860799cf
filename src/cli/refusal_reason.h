#pragma once

#include <cstdint>
#include <span>
#include <string>

// Why the dialog refused the logger whose parameter block (as far as it was
// read) is `block`: its firmware and the rule it fails, so that a user who
// meets a logger this tool does not take knows which one and what to do.
// "firmware V6.000 is newer than this tool supports (it takes loggers below
// V6.000)". `firmware` is set to the version the block names, or left empty
// when nothing of the block was read.
std::string RefusalReason(std::span<const uint8_t> block, std::string& firmware);
