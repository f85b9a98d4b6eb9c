// The two decoders behind DecodeImage. Each fills `image` completely or
// leaves it empty and says why, prefixed with the format's name.
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3dx9/d3dx9_image.h"

namespace d3dx9 {

bool DecodePng(const unsigned char* data, size_t size, DecodedImage& image, std::string& error);
bool DecodeJpeg(const unsigned char* data, size_t size, DecodedImage& image, std::string& error);

// Whether a picture of that size may be allocated; the reason when not.
bool ImageSizeIsAcceptable(uint32_t width, uint32_t height, std::string& error);

}  // namespace d3dx9
