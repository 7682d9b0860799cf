#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hid/hid_protocol.h"
#include "params/parameter_codes.h"

// Record codes of a full configuration, in the order they are sent, for an
// illuminance, noise or wind-speed logger.
inline std::vector<uint8_t> FullConfigurationCodes(uint8_t ch3Type = 0) {
    const uint8_t ch3[3][4] = {
        {PARAM_ILLUM_LOW, PARAM_ILLUM_HIGH, PARAM_RESERVED_68, PARAM_RESERVED_69},
        {PARAM_NOISE_LOW, PARAM_NOISE_HIGH, PARAM_RESERVED_72, PARAM_RESERVED_73},
        {PARAM_WIND_LOW, PARAM_WIND_HIGH, PARAM_RESERVED_76, PARAM_RESERVED_77},
    };
    return {PARAM_TOOL_VERSION, PARAM_RESERVED_27, PARAM_TOOL_STAMP, PARAM_RESERVED_4A,
            PARAM_REPORT_LANGUAGE, PARAM_ENABLE_ALARM, PARAM_EXPORT_CSV, PARAM_TEMP_UNIT,
            PARAM_CH3_UNIT, PARAM_START_DELAY, PARAM_LOG_INTERVAL, PARAM_TEMP_HIGH,
            PARAM_TEMP_LOW, PARAM_RESERVED_2F, PARAM_RESERVED_31, PARAM_HUM_HIGH,
            PARAM_HUM_LOW, PARAM_RESERVED_37, PARAM_RESERVED_39, ch3[ch3Type][0],
            ch3[ch3Type][1], ch3[ch3Type][2], ch3[ch3Type][3], PARAM_TIME_ZONE,
            PARAM_DATE_FORMAT, PARAM_POWER_SAVE, PARAM_ALERT_LED_INTERVAL, PARAM_RECORD_LED_INTERVAL,
            PARAM_TRADEMARK, PARAM_DEVICE_NAME, PARAM_WEBSITE, PARAM_USER_INFO,
            PARAM_DEVICE_ID, PARAM_PDF_PASSWORD, PARAM_CLOCK, PARAM_END};
}

// The codes of the reports that carry them, closing command included: a
// payload beyond one report's 58 bytes (the user information) takes two.
inline std::vector<uint8_t> FullConfigurationReports(uint8_t ch3Type = 0) {
    std::vector<uint8_t> reports;
    for (uint8_t code : FullConfigurationCodes(ch3Type)) {
        reports.push_back(code);
        if (code == PARAM_USER_INFO) reports.push_back(code);
    }
    reports.push_back(CMD_CONFIG_CLOSE);
    return reports;
}

// Reports of one read of the parameter block, in the simulated logger's
// chunks of MAX_CHUNK bytes.
constexpr size_t BLOCK_READ_REPORTS = (PARAMETER_BLOCK_SIZE + MAX_CHUNK - 1) / MAX_CHUNK;

// What a logger that answered a whole configuration receives: the
// configuration, then the read of its block that verifies it.
inline std::vector<uint8_t> WrittenConfigurationReports(uint8_t ch3Type = 0) {
    std::vector<uint8_t> reports = FullConfigurationReports(ch3Type);
    reports.insert(reports.end(), BLOCK_READ_REPORTS, CMD_READ_PARAMETERS);
    return reports;
}

// The last reports of a written configuration: its end record and the
// closing command, then the read of its block.
inline std::vector<uint8_t> WrittenConfigurationEnd() {
    std::vector<uint8_t> reports = {PARAM_END, CMD_CONFIG_CLOSE};
    // Room first: GCC 12 at -O2 misreads the growth of a two-byte vector
    // (-Warray-bounds in its own headers).
    reports.reserve(reports.size() + BLOCK_READ_REPORTS);
    reports.insert(reports.end(), BLOCK_READ_REPORTS, CMD_READ_PARAMETERS);
    return reports;
}

// The last `n` of `codes`, or all of them when there are fewer.
inline std::vector<uint8_t> LastCodes(const std::vector<uint8_t>& codes, size_t n) {
    return {codes.end() - static_cast<std::ptrdiff_t>(std::min(n, codes.size())), codes.end()};
}
