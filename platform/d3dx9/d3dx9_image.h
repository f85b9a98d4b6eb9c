// Image decoding for D3DXCreateTextureFromFileA, free of any device so it can
// be tested and fuzzed on bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx9 {

// Larger images are refused before their pixels are allocated.
constexpr int kMaxImageSide = 8192;
constexpr int64_t kMaxImagePixels = 4096 * 4096;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // width * height texels, 0xAARRGGBB, top row first
};

// PNG (every colour type and bit depth, interlaced or not, with tRNS
// transparency; 16-bit channels rounded to 8) through libpng, and JPEG
// (baseline, progressive or arithmetic-coded; grey, colour or CMYK) through
// libjpeg-turbo. False with a reason for anything else, and for a file that is
// damaged or cut short.
bool DecodeImage(const unsigned char* data, size_t size, DecodedImage& image, std::string& error);

}  // namespace d3dx9
