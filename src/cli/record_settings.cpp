#include "cli/record_settings.h"

#include <cstdio>

#include "params/parameter_codes.h"

std::string SettingOfRecord(uint8_t code) {
    switch (code) {
    case PARAM_START_DELAY: return "start_delay";
    case PARAM_LOG_INTERVAL: return "logging_interval";
    case PARAM_TEMP_HIGH: return "temperature_high_alert";
    case PARAM_TEMP_LOW: return "temperature_low_alert";
    case PARAM_REPORT_LANGUAGE: return "report_language";
    case PARAM_TEMP_UNIT: return "temperature_unit";
    case PARAM_DEVICE_ID: return "device_id";
    case PARAM_DEVICE_NAME: return "device_name";
    case PARAM_WEBSITE: return "website";
    case PARAM_USER_INFO: return "user_information";
    case PARAM_TRADEMARK: return "trademark";
    case PARAM_HUM_HIGH: return "humidity_high_alert";
    case PARAM_HUM_LOW: return "humidity_low_alert";
    case PARAM_ALERT_LED_INTERVAL: return "alarm_led_duty";
    case PARAM_RECORD_LED_INTERVAL: return "record_led_duty";
    case PARAM_TIME_ZONE: return "time_zone";
    case PARAM_DATE_FORMAT: return "date_format";
    case PARAM_EXPORT_CSV: return "export_csv";
    case PARAM_ENABLE_ALARM: return "enable_alarm";
    case PARAM_PDF_PASSWORD: return "pdf_password";
    case PARAM_CH3_UNIT: return "third_channel_unit";
    case PARAM_ILLUM_HIGH:
    case PARAM_NOISE_HIGH:
    case PARAM_WIND_HIGH: return "third_channel_high_alert";
    case PARAM_ILLUM_LOW:
    case PARAM_NOISE_LOW:
    case PARAM_WIND_LOW: return "third_channel_low_alert";
    case PARAM_CLOCK: return "clock";
    case PARAM_POWER_SAVE: return "power_save";
    default: {
        char name[16];
        std::snprintf(name, sizeof name, "record_0x%02X", code);
        return name;
    }
    }
}

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char byte[4];
    for (uint8_t b : bytes) {
        std::snprintf(byte, sizeof byte, "%s%02X", text.empty() ? "" : " ", b);
        text += byte;
    }
    return text.empty() ? "(nothing)" : text;
}

}  // namespace

std::string SentText(const RecordCheck& check) {
    return check.sentIndex ? "item " + std::to_string(*check.sentIndex) : Hex(check.sentBytes);
}

std::string ReadText(const RecordCheck& check) {
    return check.shownIndex ? "item " + std::to_string(*check.shownIndex) : Hex(check.readBytes);
}

std::string DescribeDifference(const RecordCheck& check) {
    const std::string name = SettingOfRecord(check.code);
    // The password is not shown, not even as bytes.
    if (check.code == PARAM_PDF_PASSWORD) return name + ": read back otherwise than sent";
    if (check.sentIndex && check.shownIndex) return name + ": sent " + SentText(check) + ", read " + ReadText(check);
    return name + ": sent " + Hex(check.sentBytes) + ", read " + Hex(check.readBytes);
}
