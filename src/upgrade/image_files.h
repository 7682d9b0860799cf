#pragma once

#include <memory>
#include <string>
#include <vector>

#include "upgrade/stored_image.h"

// The package's folder of images, beside the installed program: the
// manufacturer's files put there by root, for every user.
std::string DefaultFirmwareFolder();

// The user's own folder of images, $XDG_DATA_HOME/datalogger-config/firmware
// (~/.local/share/... when $XDG_DATA_HOME is unset or not absolute), where a
// user installs images without root; empty when the user has no home.
std::string UserFirmwareFolder();

// The folders the images are looked for in, first to last: `given` alone
// when the user names one (--firmware-dir), else the user's own folder, then
// the package's.
std::vector<std::string> FirmwareFolders(const std::string& given);

// The folders as a user reads them: "A, then B".
std::string FirmwareFoldersText(const std::vector<std::string>& folders);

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

// Fills the three slots from noise.bin, wind.bin and illuminance.bin, each
// from the first of `folders` that holds its file, and records that folder.
// A file found there but refused is not passed over for one further on: the
// user learns that the file they put first is bad, instead of silently
// getting another. A slot whose file is missing or refused stays empty with
// the reason.
void LoadFirmwareImages(const std::vector<std::string>& folders);

// The images as every program takes them: from the folder the user names
// (`given`), else from the user's folder, then the package's
// (FirmwareFolders). Returns the folders looked in, first to last.
std::vector<std::string> SearchFirmwareImages(const std::string& given);
