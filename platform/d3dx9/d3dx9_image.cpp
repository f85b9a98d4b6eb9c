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

// stb_image trusts a file's Huffman tables: a table of more than 256 codes
// overruns its arrays, and a scan that names a table no DHT segment has
// defined decodes through uninitialised memory. Both are refused here, for
// every scan of the file.
bool JpegTablesAreSound(const unsigned char* data, size_t size) {
    bool dc[4] = {}, ac[4] = {};
    bool progressive = false;
    size_t pos = 2;
    while (pos + 2 <= size) {
        if (data[pos] != 0xFF) return false;
        const unsigned char marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        pos += 2;
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (pos + 2 > size) return false;
        const size_t length = (size_t)data[pos] << 8 | data[pos + 1];
        if (length < 2 || length > size - pos) return false;
        const unsigned char* seg = data + pos + 2;
        const size_t segLength = length - 2;
        pos += length;
        if (marker == 0xC2) progressive = true;
        if (marker == 0xC4) {
            for (size_t i = 0; i < segLength;) {
                if (segLength - i < 17) return false;
                const int tc = seg[i] >> 4, th = seg[i] & 15;
                if (tc > 1 || th > 3) return false;
                size_t codes = 0;
                for (int k = 1; k <= 16; ++k) codes += seg[i + k];
                if (codes > 256 || segLength - i - 17 < codes) return false;
                (tc ? ac : dc)[th] = true;
                i += 17 + codes;
            }
        } else if (marker == 0xDA) {
            if (segLength < 1) return false;
            const size_t components = seg[0];
            if (segLength < 1 + 2 * components + 3) return false;
            const int spectralStart = seg[1 + 2 * components];
            const int approxHigh = seg[3 + 2 * components] >> 4;
            // A progressive scan decodes DC codes only in its first DC pass
            // and AC codes only in AC passes; other scans decode both.
            const bool needDc = !progressive || (spectralStart == 0 && approxHigh == 0);
            const bool needAc = !progressive || spectralStart > 0;
            for (size_t c = 0; c < components; ++c) {
                const int td = seg[2 + 2 * c] >> 4, ta = seg[2 + 2 * c] & 15;
                if (needDc && (td > 3 || !dc[td])) return false;
                if (needAc && (ta > 3 || !ac[ta])) return false;
            }
            // The entropy-coded data runs to the next marker other than a
            // stuffed zero or a restart.
            while (pos + 1 < size && !(data[pos] == 0xFF && data[pos + 1] != 0x00 &&
                                       !(data[pos + 1] >= 0xD0 && data[pos + 1] <= 0xD7)))
                ++pos;
        }
    }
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
    if (jpeg && !JpegTablesAreSound(data, size)) {
        error = "corrupt JPEG (bad or missing Huffman table)";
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
