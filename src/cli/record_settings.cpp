/*
 * Gives each record code a name, taken from the profile's settings where one carries it, and
 * describes a record read back otherwise than it was sent. A secret setting's values are never put
 * in that text.
 */
#include "cli/record_settings.h"

#include <cstdio>

#include "params/parameter_codes.h"
#include "profile/profile_settings.h"

std::string SettingOfRecord(uint8_t code) {
    if (const ProfileSettingInfo* info = FindRecordSetting(code)) return std::string(info->name);
    // The records that carry none of a profile's settings.
    switch (code) {
    case PARAM_DEVICE_ID: return "device_id";
    case PARAM_CLOCK: return "clock";
    case PARAM_POWER_SAVE: return "power_save";
    // A code known nowhere is named by its hex value: code 0x2A gives "record_0x2A".
    default: {
        char name[16];
        std::snprintf(name, sizeof name, "record_0x%02X", code);
        return name;
    }
    }
}

bool RecordIsSecret(uint8_t code) {
    const ProfileSettingInfo* info = FindRecordSetting(code);
    return info && info->secret;
}

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char byte[4];
    for (uint8_t b : bytes) {
        // Bytes are separated by a space, with none before the first: {0x01, 0xA0} gives "01 A0".
        std::snprintf(byte, sizeof byte, "%s%02X", text.empty() ? "" : " ", b);
        text += byte;
    }
    return text.empty() ? "(nothing)" : text;
}

}  // namespace

std::string SentText(const RecordCheck& check) {
    // A record with a sent index is shown as its item, "item 3", rather than as bytes.
    return check.sentIndex ? "item " + std::to_string(*check.sentIndex) : Hex(check.sentBytes);
}

std::string ReadText(const RecordCheck& check) {
    return check.shownIndex ? "item " + std::to_string(*check.shownIndex) : Hex(check.readBytes);
}

std::string DescribeDifference(const RecordCheck& check) {
    const std::string name = SettingOfRecord(check.code);
    // A secret is not shown, not even as bytes.
    if (RecordIsSecret(check.code)) return name + ": read back otherwise than sent";
    // The items are shown only when both sides have one; otherwise both sides are shown as bytes.
    if (check.sentIndex && check.shownIndex) return name + ": sent " + SentText(check) + ", read " + ReadText(check);
    return name + ": sent " + Hex(check.sentBytes) + ", read " + Hex(check.readBytes);
}
