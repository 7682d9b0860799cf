#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct StoredImage;

// The SHA-256 of an image, in lower-case hex: how a log names the image a
// logger was sent, so that it can be matched with the manufacturer's file.
std::string ImageSha256(const StoredImage& image);

// The SHA-256 of any bytes, in lower-case hex: a file that is not an image.
std::string Sha256Hex(const uint8_t* bytes, size_t size);
