// libFuzzer target for the image decoder behind D3DXCreateTextureFromFileA:
// any bytes either decode to a picture of the stated size or fail cleanly,
// within the decoders' bounds on scans and their work, and the size read
// ahead from the header never refuses a picture that fits.
// A mutated PNG almost always fails its first CRC check, so each PNG input is
// also tried with its chunks' CRCs made right, which lets the fuzzer reach the
// header, the zlib data and the rows.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9_image.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    d3dx9::DecodedImage image;
    std::string error;
    d3dx9::ResetImageCounters();
    const bool decoded = d3dx9::DecodeImage(data, size, image, error);
    const d3dx9::ImageCounters costs = d3dx9::GetImageCounters();
    if (costs.jpegScans > 500 || costs.jpegMcus > 100 * (uint64_t)(d3dx9::kMaxImagePixels / 64))
        __builtin_trap();
    if (decoded) {
        if (image.width <= 0 || image.height <= 0 || image.argb.size() != (size_t)image.width * image.height)
            __builtin_trap();
    } else if (error.empty() || !image.argb.empty()) {
        __builtin_trap();
    }
    // Read ahead of the rest of the file, the header gives a picture that decodes the size it
    // decodes to: one that fits is never refused for room.
    std::string reason;
    size_t more = 0;
    const int64_t room = decoded ? (int64_t)image.width * image.height : 1;
    if (d3dx9::HeaderShowsNoRoom(data, size, room, reason, more) && decoded) __builtin_trap();
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
}

// Rewrites the CRC of every chunk whose length fits in the data; false when
// there was nothing to rewrite.
bool RepairCrcs(std::vector<uint8_t>& png) {
    bool changed = false;
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const uint32_t length = (uint32_t)png[pos] << 24 | (uint32_t)png[pos + 1] << 16 |
                                (uint32_t)png[pos + 2] << 8 | png[pos + 3];
        if (length > png.size() - pos - 12) break;
        const uint32_t crc = Crc32(&png[pos + 4], 4 + (size_t)length);
        uint8_t* out = &png[pos + 8 + length];
        const uint8_t bytes[4] = {(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8),
                                  (uint8_t)crc};
        if (std::memcmp(out, bytes, 4) != 0) {
            std::memcpy(out, bytes, 4);
            changed = true;
        }
        pos += 12 + (size_t)length;
    }
    return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        std::vector<uint8_t> repaired(data, data + size);
        if (RepairCrcs(repaired)) Run(repaired.data(), repaired.size());
    }
    return 0;
}
