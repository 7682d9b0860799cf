#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "upgrade/upgrade_plan.h"

// What `list` and `check` say of the firmware upgrade an apply would begin
// with, as PlanUpgrade decided it for a logger at `firmware` ("V5.010"):
// "upgrade due: apply first upgrades V5.010 to V5.016 (<image file>)", or,
// without a usable image, which file and why, and that only the settings
// would be written. Empty when no upgrade is due.
std::string UpgradeDueText(const std::string& firmware, const UpgradePlan& plan);

// The same for --json: {"due": false}, or {"due": true, "usable", "image"
// (the file), "image_version" (where known) and, when not usable, "problem"}.
nlohmann::ordered_json UpgradeDueJson(const UpgradePlan& plan);
