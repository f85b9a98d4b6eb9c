#include "platform/d3dx9/d3dx9_image.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

namespace d3dx9 {
namespace {

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// stb's decoders read zeros past the end of the data instead of failing, so
// an image cut short would decode as a partly blank picture. These walks check
// that the file's structure runs to its end marker first.
bool PngIsComplete(const unsigned char* data, size_t size) {
    size_t pos = 8;
    while (pos + 12 <= size) {
        uint32_t length = BigEndian32(data + pos);
        if (length > size - pos - 12) return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + (size_t)length;
    }
    return false;
}

bool JpegIsComplete(const unsigned char* data, size_t size) {
    size_t pos = 2;
    // Marker segments up to the first start of scan; their lengths skip
    // embedded data such as thumbnails, which carry markers of their own.
    for (;;) {
        while (pos < size && data[pos] == 0xFF && pos + 1 < size && data[pos + 1] == 0xFF) ++pos;
        if (pos + 2 > size || data[pos] != 0xFF) return false;
        unsigned char marker = data[pos + 1];
        pos += 2;
        if (marker == 0xD9) return false;  // end of image before any scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (pos + 2 > size) return false;
        size_t length = (size_t)data[pos] << 8 | data[pos + 1];
        if (length < 2 || length > size - pos) return false;
        pos += length;
        if (marker == 0xDA) break;
    }
    // Entropy-coded data never holds 0xFF 0xD9 except as the end-of-image marker.
    for (; pos + 1 < size; ++pos)
        if (data[pos] == 0xFF && data[pos + 1] == 0xD9) return true;
    return false;
}

}  // namespace

bool DecodeImage(const unsigned char* data, size_t size, DecodedImage& image, std::string& error) {
    image = DecodedImage();
    if (!data || size == 0) {
        error = "empty file";
        return false;
    }
    if (size > 0x7FFFFFFF) {
        error = "file too large";
        return false;
    }
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = size >= 8 && std::memcmp(data, kPng, 8) == 0;
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    if (!png && !jpeg) {
        error = "not a PNG or JPEG image";
        return false;
    }
    if (png ? !PngIsComplete(data, size) : !JpegIsComplete(data, size)) {
        error =
            png ? "truncated or corrupt PNG (no IEND chunk)" : "truncated or corrupt JPEG (no end of image)";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, (int)size, &w, &h, &channels)) {
        error = std::string("unreadable image header: ") + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || (int64_t)w * h > kMaxImagePixels) {
        error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
        return false;
    }
    unsigned char* rgba = stbi_load_from_memory(data, (int)size, &w, &h, &channels, 4);
    if (!rgba) {
        error = std::string("corrupt image: ") + stbi_failure_reason();
        return false;
    }
    image.width = w;
    image.height = h;
    image.argb.resize((size_t)w * h);
    for (size_t i = 0; i < image.argb.size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        image.argb[i] = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    stbi_image_free(rgba);
    return true;
}

}  // namespace d3dx9
