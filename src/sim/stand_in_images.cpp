#include "sim/stand_in_images.h"

#include <memory>

#include "upgrade/stored_image.h"

void InstallStandInImages(const char* folder) {
    const std::pair<FirmwareImageSlot*, const std::array<uint8_t, IMAGE_SIZE>*> images[] = {
        {&g_noiseImage, &STAND_IN_NOISE_IMAGE},
        {&g_windImage, &STAND_IN_WIND_IMAGE},
        {&g_illuminanceImage, &STAND_IN_ILLUMINANCE_IMAGE},
    };
    for (const auto& [slot, bytes] : images) {
        auto image = std::make_unique<StoredImage>();
        image->bytes = *bytes;
        slot->Fill(std::move(image), folder);
    }
}
