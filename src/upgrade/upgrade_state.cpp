/*
 * Holds the armed image, its size, the bytes sent and the checksum as atomics shared between
 * threads.
 */
#include "upgrade/upgrade_state.h"

#include "upgrade/stored_image.h"

std::atomic<const StoredImage*> g_image{nullptr};
std::atomic<uint32_t> g_imageSize{0};
std::atomic<uint32_t> g_imageSent{0};
std::atomic<uint32_t> g_imageChecksum{0};

void ResetUpgradeState() {
    g_imageSize = 0;
    g_image = nullptr;
    g_imageSent = 0;
    g_imageChecksum = 0;
}

// Only a strictly newer image arms; an equal version disarms.
bool StoredImage::SelectFirmwareImage(uint16_t loggerVersion) const {
    if (loggerVersion < ImageVersionWord()) {
        g_image = this;
        g_imageSize = IMAGE_SIZE;
        return true;
    }
    g_imageSize = 0;
    g_image = nullptr;
    return false;
}
