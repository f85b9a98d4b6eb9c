#include "platform/d3dx9/d3dx9_image.h"

#include <cstring>

#include "platform/d3dx9/d3dx9_image_codecs.h"

namespace d3dx9 {

bool ImageSizeIsAcceptable(uint32_t width, uint32_t height, std::string& error) {
    if (width == 0 || height == 0 || width > (uint32_t)kMaxImageSide || height > (uint32_t)kMaxImageSide ||
        (int64_t)width * height > kMaxImagePixels) {
        error = "image size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return false;
    }
    return true;
}

bool DecodeImage(const unsigned char* data, size_t size, DecodedImage& image, std::string& error) {
    image = DecodedImage();
    if (!data || size == 0) {
        error = "empty file";
        return false;
    }
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return DecodePng(data, size, image, error);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return DecodeJpeg(data, size, image, error);
    error = "not a PNG or JPEG image";
    return false;
}

}  // namespace d3dx9
