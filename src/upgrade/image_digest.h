#pragma once

#include <string>

struct StoredImage;

// The SHA-256 of an image, in lower-case hex: how a log names the image a
// logger was sent, so that it can be matched with the manufacturer's file.
std::string ImageSha256(const StoredImage& image);
