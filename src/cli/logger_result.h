#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "params/read_back.h"
#include "profile/profile_comparison.h"

// What --json says of one logger: one object on one line of standard output,
// the same fields for list, check, apply and watch, so that a script reads
// them all alike.
struct LoggerResult {
    std::string path;
    std::string deviceId;
    std::string name;
    std::string firmware;
    std::string outcome;
    int status = 0;
    // check: the settings that differ; apply and watch: the records that
    // read back otherwise than sent.
    nlohmann::ordered_json differences = nlohmann::ordered_json::array();
    // show --all --json: the USB port the logger is plugged into ("1-2.3"),
    // which tells apart loggers that share a device ID, and its settings as
    // a profile; both left out when null.
    nlohmann::ordered_json usbPort = nullptr;
    nlohmann::ordered_json profile = nullptr;
    // list and check: the firmware upgrade an apply would begin with
    // (UpgradeDueJson); left out when null.
    nlohmann::ordered_json upgrade = nullptr;
};

// {"path", "device_id", "name", "firmware", "outcome", "status",
// "differences"} and, where given, "usb_port", "profile" and "upgrade"; without a
// newline.
std::string ResultJson(const LoggerResult& result);

// {"setting", "logger", "profile"}: the values as a profile writes them, with
// "units" ("logger in ℃, profile in ℉") for a limit given in another unit. The
// PDF password is a secret: its entry names the setting alone.
nlohmann::ordered_json DifferenceJson(const SettingDifference& difference);

// {"setting", "sent", "read"}, as DescribeDifference words them; the PDF
// password names the setting alone.
nlohmann::ordered_json ReadBackDifferenceJson(const RecordCheck& check);

// Every record of the read-back that differs.
nlohmann::ordered_json ReadBackDifferencesJson(const std::vector<RecordCheck>& records);
