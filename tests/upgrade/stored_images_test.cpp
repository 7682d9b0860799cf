/*
 * Checks that the image checksum reads the bytes as little-endian 32-bit words and adds them
 * modulo 2^32, so an empty input sums to zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "upgrade/stored_image.h"

namespace {

TEST(StoredImages, ChecksumAddsLittleEndianWordsModulo2To32) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t sum;
    };
    // In the last case, 0xFFFFFFFF plus 0x00000002 is 0x100000001, which wraps to 1.
    const Case cases[] = {
        {{}, 0},
        {{0x01, 0x02, 0x03, 0x04}, 0x04030201},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 0x80000001},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00}, 1},  // wraps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageChecksum(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.sum);
    }
}

}  // namespace
