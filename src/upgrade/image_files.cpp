#include "upgrade/image_files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "params/third_channel.h"
#include "platform/format_text.h"
#include "platform/utf8.h"

#ifndef LOGGER_FIRMWARE_DIR
#define LOGGER_FIRMWARE_DIR "/usr/local/share/datalogger-config/firmware"
#define LOGGER_FIRMWARE_FROM_BINDIR "../share/datalogger-config/firmware"
#endif

FirmwareImageSlot g_noiseImage{"noise.bin", {}, {}, u"no image was loaded"};
FirmwareImageSlot g_windImage{"wind.bin", {}, {}, u"no image was loaded"};
FirmwareImageSlot g_illuminanceImage{"illuminance.bin", {}, {}, u"no image was loaded"};

const FirmwareImageSlot* FirmwareImageFor(uint8_t ch3Type) {
    switch (ch3Type) {
    case CH3_ILLUMINANCE: return &g_illuminanceImage;
    case CH3_NOISE: return &g_noiseImage;
    case CH3_WIND_SPEED: return &g_windImage;
    default: return nullptr;
    }
}

std::string DefaultFirmwareFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) return LOGGER_FIRMWARE_DIR;
    return (program.parent_path() / LOGGER_FIRMWARE_FROM_BINDIR).lexically_normal().string();
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::u16string ErrnoText(int error) { return FromUtf8(std::strerror(error)); }

}  // namespace

ImageFileResult ReadFirmwareImageFile(const std::string& path) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (errno == ENOENT) return {nullptr, u"the file does not exist"};
        return {nullptr, FormatText(u"the file cannot be opened (%s)", {ErrnoText(errno)})};
    }
    auto image = std::make_unique<StoredImage>();
    const size_t size = std::fread(image->bytes.data(), 1, IMAGE_SIZE, file.get());
    const bool longer = size == IMAGE_SIZE && std::fgetc(file.get()) != EOF;
    if (std::ferror(file.get())) {
        return {nullptr, FormatText(u"the file cannot be read (%s)", {ErrnoText(errno)})};
    }
    if (longer) return {nullptr, FormatText(u"the file is longer than an image of %u bytes", {IMAGE_SIZE})};
    if (size != IMAGE_SIZE) return {nullptr, FormatText(u"the file has %u bytes, an image has %u", {size, IMAGE_SIZE})};
    if (image->ImageVariant() != IMAGE_FAMILY_VARIANT || image->ImageType() != IMAGE_FAMILY_TYPE ||
        (image->ImageVersionWord() >> 8) != UPGRADABLE_VERSION_HIGH) {
        return {nullptr, FormatText(u"its header reads variant %u, type 0x%02X, version 0x%04X, "
                                    u"not an image for these loggers (variant %u, type 0x%02X, version 0x%02Xxx)",
                                    {image->ImageVariant(), image->ImageType(), image->ImageVersionWord(),
                                     IMAGE_FAMILY_VARIANT, IMAGE_FAMILY_TYPE, UPGRADABLE_VERSION_HIGH})};
    }
    return {std::move(image), {}};
}

void LoadFirmwareImages(const std::string& folder) {
    const std::array<FirmwareImageSlot*, 3> slots = {&g_noiseImage, &g_windImage, &g_illuminanceImage};
    for (FirmwareImageSlot* slot : slots) {
        const std::string path = folder.empty() || folder.back() == '/' ? folder + slot->fileName
                                                                         : folder + '/' + slot->fileName;
        ImageFileResult result = ReadFirmwareImageFile(path);
        if (result.image) {
            slot->Fill(std::move(result.image), folder);
        } else {
            slot->Refuse(folder, std::move(result.problem));
        }
    }
    // Each type has an image of its own: two slots that hold the same bytes
    // mean that one of them holds another type's image, and a logger sent it
    // would take firmware for another sensor. Neither is used.
    std::array<const FirmwareImageSlot*, 3> sameAs{};
    for (size_t i = 0; i < slots.size(); ++i) {
        for (size_t j = 0; j < slots.size() && !sameAs[i]; ++j) {
            if (i != j && slots[i]->image && slots[j]->image && slots[i]->image->bytes == slots[j]->image->bytes) {
                sameAs[i] = slots[j];
            }
        }
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!sameAs[i]) continue;
        slots[i]->Refuse(folder, FormatText(u"it holds the same image as %s, and each type needs its own",
                                            {FromUtf8(sameAs[i]->fileName)}));
    }
}
