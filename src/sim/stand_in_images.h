#pragma once

#include <array>
#include <cstdint>

#include "upgrade/image_format.h"

// Stand-ins for the manufacturer's firmware images, generated at build time
// (res/firmware_image_generator.cpp): the right size and header, pseudo-random
// content. Only the simulated logger may ever receive them.
extern const std::array<uint8_t, IMAGE_SIZE> STAND_IN_NOISE_IMAGE;
extern const std::array<uint8_t, IMAGE_SIZE> STAND_IN_WIND_IMAGE;
extern const std::array<uint8_t, IMAGE_SIZE> STAND_IN_ILLUMINANCE_IMAGE;

// Fills the three image slots with the stand-ins, as if they had been read
// from files in `folder` (a name for the messages only).
void InstallStandInImages(const char* folder = "(stand-in images)");
