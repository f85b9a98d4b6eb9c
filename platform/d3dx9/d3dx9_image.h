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
    // Refused only because the picture has more pixels than the caller had
    // room for: nothing is wrong with the file.
    bool noRoom = false;
};

// PNG (every colour type and bit depth, interlaced or not, with tRNS
// transparency; 16-bit channels rounded to 8) through libpng, and JPEG
// (baseline, progressive or arithmetic-coded; grey, colour or CMYK) through
// libjpeg-turbo. False with a reason for anything else, for a file that is
// damaged or cut short, and for one that asks for more work or memory than
// its picture warrants (see the limits of each decoder). Throws
// std::bad_alloc when memory runs out, having let go of all it took. A
// picture of more than `roomForPixels` pixels is refused from its header,
// before it is decoded, with image.noRoom set.
bool DecodeImage(const unsigned char* data, size_t size, DecodedImage& image, std::string& error,
                 int64_t roomForPixels = kMaxImagePixels);

// Whether the first `size` bytes of a PNG or JPEG file show a picture that
// DecodeImage would refuse with image.noRoom (of more than `roomForPixels`
// pixels, within the size limits otherwise), with its reason in `error`:
// the PNG's IHDR, or the frame header of an 8-bit JPEG of the kinds decoded.
// `more` says how far the file must be read to tell when these bytes stop
// short of the picture's size, and is 0 when they tell (or when the file is
// not one whose size is read ahead: DecodeImage then decides).
bool HeaderShowsNoRoom(const unsigned char* data, size_t size, int64_t roomForPixels, std::string& error,
                       size_t& more);
// The most of a file's start that is read for that before the rest: a
// JPEG's frame header may follow segments of any length.
constexpr size_t kMaxImageHeaderBytes = 256u << 10;

// What decoding has cost since the last reset, summed over files: tests and
// benchmarks hold a file's cost to its size with these.
struct ImageCounters {
    uint64_t files = 0;           // DecodeImage calls
    uint64_t jpegScans = 0;       // JPEG scans begun
    uint64_t jpegMcus = 0;        // MCUs of those scans, each a step of the entropy decoder
    uint64_t pngInflated = 0;     // bytes inflated from PNG image data by the check before the rows
    size_t libraryPeakBytes = 0;  // the most memory libpng or libjpeg held for one file
    uint64_t libraryBytes = 0;    // all memory libpng and libjpeg were given
    uint64_t fileBytesRead = 0;   // read from texture files by D3DXCreateTextureFromFileA
};
ImageCounters GetImageCounters();
void ResetImageCounters();

}  // namespace d3dx9
