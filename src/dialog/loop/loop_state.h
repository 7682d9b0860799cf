#pragma once

#include <chrono>
#include <cstdint>

// State of the control loop besides the link's. Dialog thread only.
extern bool g_firstTickDone;
extern uint16_t g_fwVersion;   // firmware version word of the logger read last
extern uint8_t g_fwVersionHi;  // its high byte
extern uint8_t g_deviceType;

constexpr unsigned TICK_NORMAL_MS = 50;
constexpr unsigned TICK_UPGRADE_MS = 100;

// A logger back from its upgrade whose block cannot be read is tried this
// often, this far apart, before the user is asked to plug it in again.
constexpr int RESTART_LOAD_ATTEMPTS = 6;
constexpr std::chrono::milliseconds RESTART_LOAD_PAUSE{500};
// How long a logger restarting after its upgrade is waited for.
constexpr std::chrono::seconds RESTART_RETURN_LIMIT{60};

#include "dialog/logger_refusal.h"  // FW_VERSION_LIMIT
