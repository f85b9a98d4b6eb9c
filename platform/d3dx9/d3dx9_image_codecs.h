// The two decoders behind DecodeImage, and what they share. Each fills
// `image` completely or leaves it empty and says why, prefixed with the
// format's name.
#pragma once

#include <cstddef>
#include <string>

#include "platform/d3dx9/d3dx9_image.h"

namespace d3dx9 {

// Both throw std::bad_alloc, once they have let go of everything, when memory
// runs out: that says nothing about the file.
// `roomForPixels` as DecodeImage's.
bool DecodePng(const unsigned char* data, size_t size, DecodedImage& image, std::string& error,
               int64_t roomForPixels);
bool DecodeJpeg(const unsigned char* data, size_t size, DecodedImage& image, std::string& error,
                int64_t roomForPixels);

// Whether a picture of that size may be allocated; the reason when not, with
// `noRoom` set when only the caller's room refuses it.
bool ImageSizeIsAcceptable(uint32_t width, uint32_t height, int64_t roomForPixels, std::string& error,
                           bool& noRoom);

// Makes room for `count` pixels; false when memory ran out.
bool AllocatePixels(DecodedImage& image, size_t count);

// Adds one file's costs to the counters (libraryPeakBytes is kept as the most).
void AddImageCosts(const ImageCounters& file);

// The memory a C decoding library takes while one file decodes. It comes
// from operator new, so it is counted and runs out like any other memory of
// the program, and it is capped: past `cap` bytes held at once Take refuses.
// Whatever is still held goes back when the object does, as libjpeg frees
// its pools only as a whole.
class DecoderMemory {
public:
    explicit DecoderMemory(size_t cap) : cap_(cap) {}
    ~DecoderMemory();
    DecoderMemory(const DecoderMemory&) = delete;
    DecoderMemory& operator=(const DecoderMemory&) = delete;

    // Null past the cap or when memory runs out.
    void* Take(size_t bytes);
    // Whether a Take failed because memory ran out, not because of the cap.
    bool RanOut() const { return ranOut_; }
    void Give(void* block);
    void RaiseCap(size_t bytes) { cap_ += bytes; }
    size_t Cap() const { return cap_; }
    size_t Peak() const { return peak_; }
    uint64_t Total() const { return total_; }

    struct Block;

private:
    Block* blocks_ = nullptr;  // every block held, newest first
    size_t cap_;
    size_t held_ = 0;
    size_t peak_ = 0;
    uint64_t total_ = 0;
    bool ranOut_ = false;
};

}  // namespace d3dx9
