#include "cli/images_subcommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "params/version_rules.h"
#include "platform/utf8.h"
#include "upgrade/image_digest.h"
#include "upgrade/image_format.h"

namespace {

const std::array<const FirmwareImageSlot*, 3> SLOTS = {&g_noiseImage, &g_windImage, &g_illuminanceImage};

// A file larger than this is surely no image: its size is said, its bytes
// are not read.
constexpr uintmax_t LARGEST_READ = 16u << 20;

std::string SlotName(const FirmwareImageSlot& slot) {
    const std::string& file = slot.fileName;
    return file.ends_with(".bin") ? file.substr(0, file.size() - 4) : file;
}

// What a file in a slot's place shows, whether or not it is usable.
struct ImageFacts {
    std::optional<uintmax_t> size;
    std::optional<uint16_t> version;
    std::optional<std::string> headerName;
    std::optional<std::string> sha256;
};

// The name at the head of an image, up to its NUL: shown to the user only,
// never examined. Bytes other than printable ASCII are shown as \xNN.
std::string HeaderName(const uint8_t* bytes, size_t size) {
    std::string name;
    for (size_t i = 0; i < std::min(size, IMAGE_NAME_WIDTH) && bytes[i] != 0; ++i) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '\\') {
            name += static_cast<char>(bytes[i]);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]);
            name += escaped;
        }
    }
    return name;
}

ImageFacts FactsOf(const uint8_t* bytes, size_t size) {
    ImageFacts facts;
    facts.size = size;
    if (size >= IMAGE_VERSION_OFFSET + 2) facts.version = ImageVersion(bytes);
    facts.headerName = HeaderName(bytes, size);
    facts.sha256 = Sha256Hex(bytes, size);
    return facts;
}

// The facts of a slot: from its image, or, when it holds none, from the file
// it refused, as far as that can be read.
ImageFacts FactsOf(const FirmwareImageSlot& slot) {
    if (slot.image) return FactsOf(slot.image->bytes.data(), slot.image->bytes.size());
    if (slot.folder.empty()) return {};
    const std::filesystem::path path = std::filesystem::path(slot.folder) / slot.fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return {};
    if (size > LARGEST_READ) return {size, {}, {}, {}};
    // A file this user may not read is known by its size alone.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {size, {}, {}, {}};
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return {size, {}, {}, {}};
    return FactsOf(bytes.data(), bytes.size());
}

std::string Verdict(const FirmwareImageSlot& slot) {
    return slot.image ? "usable" : "not usable: " + ToUtf8(slot.problem);
}

std::string Line(const FirmwareImageSlot& slot, const ImageFacts& facts) {
    return slot.fileName + '\t' + slot.folder + '\t' + (facts.size ? std::to_string(*facts.size) : "") + '\t' +
           (facts.version ? ToUtf8(FirmwareVersionNumber(*facts.version)) : "") + '\t' + facts.sha256.value_or("") +
           '\t' + facts.headerName.value_or("") + '\t' + Verdict(slot);
}

std::string JsonLine(const FirmwareImageSlot& slot, const ImageFacts& facts) {
    using Json = nlohmann::ordered_json;
    Json line = Json::object();
    line["image"] = SlotName(slot);
    line["file"] = slot.fileName;
    line["folder"] = slot.folder;
    line["size"] = facts.size ? Json(*facts.size) : Json(nullptr);
    line["version"] = facts.version ? Json(ToUtf8(FirmwareVersionNumber(*facts.version))) : Json(nullptr);
    line["sha256"] = facts.sha256 ? Json(*facts.sha256) : Json(nullptr);
    line["header_name"] = facts.headerName ? Json(*facts.headerName) : Json(nullptr);
    line["usable"] = slot.image != nullptr;
    line["problem"] = slot.image ? Json(nullptr) : Json(ToUtf8(slot.problem));
    // A folder's name is bytes: one that is not UTF-8 is replaced, not thrown on.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::optional<std::vector<const FirmwareImageSlot*>> RequiredImages(const std::optional<std::string>& names,
                                                                    std::string& error) {
    if (!names) return std::vector<const FirmwareImageSlot*>(SLOTS.begin(), SLOTS.end());
    std::vector<const FirmwareImageSlot*> required;
    for (size_t start = 0; start <= names->size();) {
        const size_t comma = std::min(names->find(',', start), names->size());
        const std::string name = names->substr(start, comma - start);
        const auto slot = std::find_if(SLOTS.begin(), SLOTS.end(),
                                       [&name](const FirmwareImageSlot* s) { return SlotName(*s) == name; });
        if (slot == SLOTS.end()) {
            error = "--require: \"" + name + "\" is not an image; the images are noise, wind and illuminance";
            return std::nullopt;
        }
        required.push_back(*slot);
        start = comma + 1;
    }
    return required;
}

CliStatus ListImages(std::ostream& out, const std::vector<const FirmwareImageSlot*>& required, bool json) {
    for (const FirmwareImageSlot* slot : SLOTS) {
        const ImageFacts facts = FactsOf(*slot);
        out << (json ? JsonLine(*slot, facts) : Line(*slot, facts)) << '\n';
    }
    const bool usable = std::all_of(required.begin(), required.end(),
                                    [](const FirmwareImageSlot* slot) { return slot->image != nullptr; });
    return usable ? CLI_OK : CLI_DIFFERS;
}
