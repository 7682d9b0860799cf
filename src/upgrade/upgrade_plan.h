#pragma once

#include <cstdint>
#include <string>

#include "upgrade/stored_image.h"

// The firmware a logger reports, as far as the upgrade decision reads it.
struct LoggerFirmware {
    uint16_t version = 0;  // 0x5010 for V5.010
    uint8_t ch3Type = 0;   // the third channel's type, which picks the image
    uint8_t variant = 0;   // the block's variant and device type, which the
    uint8_t type = 0;      // image's header must match
};

// What pressing Configure would do first for a logger: whether its firmware
// is to be replaced and with what. Deciding it loads and arms nothing, so a
// reading (the window's status line, `list`, `check`) may ask it.
struct UpgradePlan {
    // The logger is of the family the tool upgrades and older than the image
    // of its type, or than the family's version when no image can be had.
    bool due = false;
    const FirmwareImageSlot* slot = nullptr;  // the image's slot, when due
    // Due and the image will be sent; otherwise only the settings are written.
    bool usable = false;
    uint16_t imageVersion = 0;  // the version the image brings, when it has one
    std::u16string problem;     // why a due upgrade cannot use its image
};

UpgradePlan PlanUpgrade(const LoggerFirmware& logger);

// The plan said in a line a user reads before pressing Configure (empty when
// no upgrade is due), e.g. "Firmware V5.010: Configure first upgrades it to
// V5.016 (the image's version), then writes the settings."
std::u16string UpgradeAnnouncement(uint16_t loggerVersion, const UpgradePlan& plan);
