// Image decoding for D3DXCreateTextureFromFileA, free of any device so it can
// be tested and fuzzed on bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx9 {

// Larger images are refused before anything is decoded.
constexpr int kMaxImageSide = 8192;
constexpr int64_t kMaxImagePixels = 4096 * 4096;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // width * height texels, 0xAARRGGBB, top row first
};

// PNG (grey, grey + alpha, palette, RGB, RGBA; 8 or 16 bits) and JPEG
// (grey or colour). False with a reason for anything else, or for a
// truncated or corrupt file.
bool DecodeImage(const unsigned char* data, size_t size, DecodedImage& image, std::string& error);

}  // namespace d3dx9
