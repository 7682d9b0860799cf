/*
 * Checks that InstallStandInImages fills the three global images, each of 0xE400 bytes with the
 * same variant, type and version word. It also checks that each image ends its file name within 19
 * bytes and that the three STAND_IN_ constants differ.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/stand_in_images.h"
#include "upgrade/stored_image.h"

namespace {

TEST(StoredImages, StandInsCarryTheHeaderTheToolReadsAndDifferentContent) {
    InstallStandInImages();
    const StoredImage* images[] = {g_noiseImage.image.get(), g_windImage.image.get(),
                                   g_illuminanceImage.image.get()};
    for (const StoredImage* image : images) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->bytes.size(), 0xE400u);
        EXPECT_EQ(image->ImageVariant(), 7);
        EXPECT_EQ(image->ImageType(), 0x92);
        EXPECT_EQ(image->bytes[0x108], 0x16);
        EXPECT_EQ(image->bytes[0x109], 0x50);
        // The word is read low byte first: 0x16 at 0x108 and 0x50 at 0x109 give 0x5016.
        EXPECT_EQ(image->ImageVersionWord(), 0x5016);
        // The file name ends within its 19 bytes.
        EXPECT_NE(std::memchr(image->bytes.data(), 0, 19), nullptr);
    }
    EXPECT_NE(STAND_IN_NOISE_IMAGE, STAND_IN_WIND_IMAGE);
    EXPECT_NE(STAND_IN_WIND_IMAGE, STAND_IN_ILLUMINANCE_IMAGE);
    EXPECT_NE(STAND_IN_NOISE_IMAGE, STAND_IN_ILLUMINANCE_IMAGE);
}

}  // namespace
