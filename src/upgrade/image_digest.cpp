/*
 * Names image files by their SHA-256, computed with nettle and spelled as 64 lower-case hex
 * digits, two per digest byte (byte 0x0a gives "0a"); snprintf's buffer of 3 holds the two digits
 * and the NUL.
 */
#include "upgrade/image_digest.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdio>

#include "upgrade/stored_image.h"

std::string ImageSha256(const StoredImage& image) { return Sha256Hex(image.bytes.data(), image.bytes.size()); }

std::string Sha256Hex(const uint8_t* bytes, size_t size) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, bytes);
    std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    std::string hex;
    for (const uint8_t byte : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}
