#include "profile/profile_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/utf8.h"
#include "profile/nearest_name.h"

namespace {

using Json = nlohmann::ordered_json;

// The position of byte `offset` as an editor shows it.
std::string LineAndColumn(std::string_view text, size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const size_t lineStart = before.rfind('\n');
    const size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library's message without its own prefix: "line 2, column 5: syntax
// error while parsing ...". The library quotes what it read up to the
// error, which may end inside a character: its bytes are given as U+FFFD,
// as the window shows them, so that the message is UTF-8 text.
std::string SyntaxError(const Json::parse_error& e) {
    const std::string what = e.what();
    const std::string_view marker = "parse error at ";
    const size_t at = what.find(marker);
    return ToUtf8(FromUtf8(at == std::string::npos ? what : what.substr(at + marker.size())));
}

bool IsNumber(SettingKind kind) { return kind == SettingKind::Integer || kind == SettingKind::Decimal; }

// A JSON number as the text typed into its edit, which the form then checks
// as it checks any text: an integer's digits, or the shortest text that reads
// back as the same double. A number with a fraction keeps its point ("45.0"),
// so that a whole-number setting refuses it as it refuses that text.
std::string NumberText(const Json& value, SettingKind kind) {
    std::array<char, 32> text{};
    char* const first = text.data();
    char* const last = first + text.size();
    std::to_chars_result written{};
    if (value.is_number_unsigned()) written = std::to_chars(first, last, value.get<uint64_t>());
    else if (value.is_number_integer()) written = std::to_chars(first, last, value.get<int64_t>());
    else written = std::to_chars(first, last, value.get<double>());
    std::string number(first, written.ptr);
    if (value.is_number_float() && kind == SettingKind::Integer &&
        number.find_first_not_of("-0123456789") == std::string::npos) {
        number += ".0";
    }
    return number;
}

std::string Quoted(const std::string& name) { return Json(name).dump(); }

// What a value is, for "must be ..., not <this>".
std::string Described(const Json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    const std::string text = value.dump();
    return text.size() <= 40 ? text : "a " + std::string(value.type_name());
}

class Parser {
public:
    Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

    ParsedProfile Run() {
        ParsedProfile result;
        result.profile.source = source_;
        Json root;
        if (Read(root)) Check(root, result.profile);
        for (const std::string& line : problems_) result.error += (result.error.empty() ? "" : "\n") + line;
        return result;
    }

private:
    void Problem(const std::string& where, const std::string& why) {
        problems_.push_back(source_ + ": " + (where.empty() ? "" : where + ": ") + why);
    }

    // Syntax, encoding and names given twice; nothing else is checked after
    // one of these.
    bool Read(Json& root) {
        if (const size_t bad = FirstNonUtf8Byte(text_); bad != std::string_view::npos) {
            Problem(LineAndColumn(text_, bad), "not UTF-8 text");
            return false;
        }
        // The library keeps the last of a name given twice; a profile that
        // says two things of one setting is refused instead.
        std::vector<std::set<std::string>> names;
        std::string twice;
        const Json::parser_callback_t noteNames = [&](int, Json::parse_event_t event, Json& parsed) {
            using E = Json::parse_event_t;
            if (event == E::object_start) names.emplace_back();
            if (event == E::object_end) names.pop_back();
            if (event == E::key && !names.back().insert(parsed.get<std::string>()).second && twice.empty()) {
                twice = parsed.get<std::string>();
            }
            return true;
        };
        try {
            root = Json::parse(text_.begin(), text_.end(), noteNames);
        } catch (const Json::parse_error& e) {
            Problem("", SyntaxError(e));
            return false;
        } catch (const Json::out_of_range& e) {
            // A number beyond a double ("1e400") is JSON, but the library
            // refuses it, without a place: "number overflow parsing '1e400'".
            const std::string what = e.what();
            Problem("", what.substr(what.find("] ") + 2));
            return false;
        }
        if (!twice.empty()) {
            Problem("", Quoted(twice) + " is given twice");
            return false;
        }
        return true;
    }

    void Check(const Json& root, Profile& profile) {
        if (!root.is_object()) {
            Problem("", "a profile is a JSON object, not " + Described(root));
            return;
        }
        for (const auto& [name, value] : root.items()) {
            if (name != "format" && name != "version" && name != "settings") {
                Problem("", "unknown name " + Quoted(name) + " (a profile holds \"format\", \"version\" and \"settings\")");
            }
        }
        const auto format = root.find("format");
        if (format == root.end() || !format->is_string() || format->get<std::string>() != PROFILE_FORMAT) {
            Problem("", "not a profile: \"format\" must be \"" + std::string(PROFILE_FORMAT) + "\"");
            return;
        }
        const auto version = root.find("version");
        if (version == root.end() || !version->is_number_integer()) {
            Problem("", "\"version\" must be a whole number (" + std::to_string(PROFILE_VERSION) + ")");
            return;
        }
        if (*version != PROFILE_VERSION) {
            Problem("", "version " + version->dump() + " is not one this tool reads (" +
                            std::to_string(PROFILE_VERSION) + ")");
            return;
        }
        const auto settings = root.find("settings");
        if (settings == root.end() || !settings->is_object()) {
            Problem("", "\"settings\" must be an object of settings");
            return;
        }
        for (const auto& [name, value] : settings->items()) CheckSetting(name, value, profile);
    }

    void CheckSetting(const std::string& name, const Json& value, Profile& profile) {
        const std::string where = "settings." + name;
        const ProfileSettingInfo* info = FindProfileSetting(name);
        if (info == nullptr) {
            std::vector<std::string_view> known;
            for (const ProfileSettingInfo& setting : ProfileSettings()) known.push_back(setting.name);
            const std::string nearest = NearestName(name, known);
            Problem("settings", "unknown setting " + Quoted(name) +
                                    (nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + "?"));
        } else if (info->kind == SettingKind::CheckBox) {
            if (value.is_boolean()) profile.Set(*info, value.get<bool>());
            else Problem(where, "must be true or false, not " + Described(value));
        } else if (value.is_string()) {
            profile.Set(*info, CanonicalSpelling(*info, FromUtf8(value.get<std::string>())));
        } else if (IsNumber(info->kind) && value.is_number()) {
            profile.Set(*info, FromUtf8(NumberText(value, info->kind)));
        } else if (IsNumber(info->kind)) {
            Problem(where, "must be a number or a string, not " + Described(value));
        } else if (value.is_number() || value.is_boolean()) {
            Problem(where, "must be a string: write \"" + value.dump() + "\", not " + value.dump());
        } else {
            Problem(where, "must be a string, not " + Described(value));
        }
    }

    std::string_view text_;
    std::string source_;
    std::vector<std::string> problems_;
};

}  // namespace

ParsedProfile ParseProfile(std::string_view text, std::string_view sourceName) {
    return Parser(text, sourceName).Run();
}

std::string ProfileToJson(const Profile& profile) {
    Json settings = Json::object();
    for (const ProfileSetting& s : profile.settings) {
        if (const bool* tick = std::get_if<bool>(&s.value)) settings[std::string(s.info->name)] = *tick;
        else settings[std::string(s.info->name)] = ToUtf8(std::get<std::u16string>(s.value));
    }
    Json root = Json::object();
    root["format"] = PROFILE_FORMAT;
    root["version"] = PROFILE_VERSION;
    root["settings"] = std::move(settings);
    return root.dump(2) + "\n";
}
