#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "upgrade/image_format.h"

// One firmware image, held whole.
struct StoredImage {
    std::array<uint8_t, IMAGE_SIZE> bytes;

    uint8_t ImageVariant() const { return bytes[IMAGE_VARIANT_OFFSET]; }
    uint8_t ImageType() const { return bytes[IMAGE_TYPE_OFFSET]; }
    uint16_t ImageVersionWord() const { return ImageVersion(bytes.data()); }

    // Arms this image for sending (g_image, g_imageSize) when it brings a
    // newer version than the logger's; otherwise disarms any. True when armed.
    bool SelectFirmwareImage(uint16_t loggerVersion) const;
};

// The place of one of the three images the tool can install. The images are
// the manufacturer's, never the tool's: the real program takes them from
// files at start-up, and a slot without a usable file stays empty and says
// why, so that a logger is never sent bytes that were not made for it.
struct FirmwareImageSlot {
    std::string fileName;                  // "noise.bin", "wind.bin", "illuminance.bin"
    std::string folder;                    // where the file came from (none held it: the first looked in)
    std::unique_ptr<const StoredImage> image;  // none: no usable file
    std::u16string problem;                // why there is none

    void Fill(std::unique_ptr<const StoredImage> taken, std::string from) {
        image = std::move(taken);
        folder = std::move(from);
        problem.clear();
    }
    void Refuse(std::string from, std::u16string why) {
        image.reset();
        folder = std::move(from);
        problem = std::move(why);
    }
};

// One slot for each third-channel type. Filled before the dialog starts and
// only read afterwards, on the dialog's thread.
extern FirmwareImageSlot g_noiseImage;
extern FirmwareImageSlot g_windImage;
extern FirmwareImageSlot g_illuminanceImage;

// The version the manufacturer's images of this family bring. An upgrade
// counts as due below it even when the image itself cannot be had, so that
// the user learns that the logger is out of date.
constexpr uint16_t FAMILY_IMAGE_VERSION = 0x5016;
