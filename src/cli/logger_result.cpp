/*
 * Turns a logger's result and its setting differences into nlohmann ordered JSON, so fields keep
 * their insertion order; ResultJson serializes one object per line, and the difference builders
 * produce the array entries it carries.
 */
#include "cli/logger_result.h"

#include "cli/record_settings.h"
#include "platform/utf8.h"

namespace {

using Json = nlohmann::ordered_json;

// A setting value holds either a checkbox bool or UTF-16 text; the text becomes UTF-8.
Json ValueJson(const SettingValue& value) {
    if (const bool* tick = std::get_if<bool>(&value)) return *tick;
    return ToUtf8(std::get<std::u16string>(value));
}

}  // namespace

std::string ResultJson(const LoggerResult& r) {
    Json line = Json::object();
    line["path"] = r.path;
    line["device_id"] = r.deviceId;
    line["name"] = r.name;
    line["firmware"] = r.firmware;
    line["outcome"] = r.outcome;
    line["status"] = r.status;
    // `{}` in an initializer makes null of it: no differences all the same.
    line["differences"] = r.differences.is_null() ? Json::array() : r.differences;
    if (!r.usbPort.is_null()) line["usb_port"] = r.usbPort;
    if (!r.profile.is_null()) line["profile"] = r.profile;
    if (!r.upgrade.is_null()) line["upgrade"] = r.upgrade;
    // A logger's texts are bytes of its code page: one that does not convert
    // is given as U+FFFD rather than ending the run.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json DifferenceJson(const SettingDifference& d) {
    Json entry = Json::object();
    entry["setting"] = std::string(d.info->name);
    // A secret setting stops after its name, so none of its values is written.
    if (d.info->secret) return entry;
    entry["logger"] = ValueJson(d.shown);
    entry["profile"] = ValueJson(d.profile);
    if (!d.units.empty()) entry["units"] = d.units;
    return entry;
}

Json ReadBackDifferenceJson(const RecordCheck& check) {
    Json entry = Json::object();
    entry["setting"] = SettingOfRecord(check.code);
    // As with DifferenceJson, a secret record's sent and read values are left out.
    if (RecordIsSecret(check.code)) return entry;
    entry["sent"] = SentText(check);
    entry["read"] = ReadText(check);
    return entry;
}

Json ReadBackDifferencesJson(const std::vector<RecordCheck>& records) {
    Json differences = Json::array();
    for (const RecordCheck& check : records) {
        // Only Differs records are kept; an empty or fully matching read-back gives an empty
        // array, never null.
        if (check.result == RecordReadBack::Differs) differences.push_back(ReadBackDifferenceJson(check));
    }
    return differences;
}
