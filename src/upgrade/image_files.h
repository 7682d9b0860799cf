#pragma once

#include <memory>
#include <string>

#include "upgrade/stored_image.h"

// Where the real program looks for the images when it is given no folder.
std::string DefaultFirmwareFolder();

// One image file judged: the image, or why it cannot be used.
struct ImageFileResult {
    std::unique_ptr<const StoredImage> image;
    std::u16string problem;
};

// Takes the file at `path` only when it is exactly IMAGE_SIZE bytes and its
// plain header fields describe an image for these loggers: variant 7, device
// type 0x92 and a version of the family the tool upgrades. The rest of the
// image is opaque and taken as it is.
ImageFileResult ReadFirmwareImageFile(const std::string& path);

// The slot of the image for a logger whose third channel is of `ch3Type`;
// none for a type that has none.
const FirmwareImageSlot* FirmwareImageFor(uint8_t ch3Type);

// Fills the three slots from noise.bin, wind.bin and illuminance.bin in
// `folder`; a slot whose file is missing or refused stays empty with the reason.
void LoadFirmwareImages(const std::string& folder);
