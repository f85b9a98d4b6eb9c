#include "platform/d3dx9/d3dx9_image.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/d3dx9/d3dx9_image_codecs.h"

namespace d3dx9 {

namespace {

struct AtomicCounters {
    std::atomic<uint64_t> files{0}, jpegScans{0}, jpegMcus{0}, pngInflated{0}, libraryBytes{0};
    std::atomic<size_t> libraryPeakBytes{0};
};

AtomicCounters& Counters() {
    static AtomicCounters counters;
    return counters;
}

}  // namespace

ImageCounters GetImageCounters() {
    const AtomicCounters& c = Counters();
    ImageCounters out;
    out.files = c.files;
    out.jpegScans = c.jpegScans;
    out.jpegMcus = c.jpegMcus;
    out.pngInflated = c.pngInflated;
    out.libraryPeakBytes = c.libraryPeakBytes;
    out.libraryBytes = c.libraryBytes;
    return out;
}

void ResetImageCounters() {
    AtomicCounters& c = Counters();
    c.files = c.jpegScans = c.jpegMcus = c.pngInflated = c.libraryBytes = 0;
    c.libraryPeakBytes = 0;
}

void AddImageCosts(const ImageCounters& file) {
    AtomicCounters& c = Counters();
    c.files += file.files;
    c.jpegScans += file.jpegScans;
    c.jpegMcus += file.jpegMcus;
    c.pngInflated += file.pngInflated;
    c.libraryBytes += file.libraryBytes;
    size_t peak = c.libraryPeakBytes;
    while (file.libraryPeakBytes > peak &&
           !c.libraryPeakBytes.compare_exchange_weak(peak, file.libraryPeakBytes)) {
    }
}

// Each block carries its size and its links ahead of what it hands out,
// which starts 64-byte aligned: libjpeg-turbo's SIMD code loads its tables
// and rows with aligned instructions.
struct alignas(64) DecoderMemory::Block {
    Block* previous;
    Block* next;
    size_t bytes;
};
static_assert(sizeof(DecoderMemory::Block) == 64);

namespace {
constexpr std::align_val_t kBlockAlignment{alignof(DecoderMemory::Block)};
}

DecoderMemory::~DecoderMemory() {
    while (blocks_) {
        Block* next = blocks_->next;
        ::operator delete(blocks_, kBlockAlignment);
        blocks_ = next;
    }
}

void* DecoderMemory::Take(size_t bytes) {
    if (bytes > cap_ - held_) return nullptr;
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + bytes, kBlockAlignment, std::nothrow));
    if (!block) {
        ranOut_ = true;
        return nullptr;
    }
    block->previous = nullptr;
    block->next = blocks_;
    block->bytes = bytes;
    if (blocks_) blocks_->previous = block;
    blocks_ = block;
    held_ += bytes;
    total_ += bytes;
    if (held_ > peak_) peak_ = held_;
    return block + 1;
}

void DecoderMemory::Give(void* memory) {
    if (!memory) return;
    Block* block = static_cast<Block*>(memory) - 1;
    if (block->previous)
        block->previous->next = block->next;
    else
        blocks_ = block->next;
    if (block->next) block->next->previous = block->previous;
    held_ -= block->bytes;
    ::operator delete(block, kBlockAlignment);
}

bool AllocatePixels(DecodedImage& image, size_t count) {
    try {
        image.argb.resize(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ImageSizeIsAcceptable(uint32_t width, uint32_t height, int64_t roomForPixels, std::string& error,
                           bool& noRoom) {
    noRoom = false;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0 || width > (uint32_t)kMaxImageSide || height > (uint32_t)kMaxImageSide ||
        (int64_t)width * height > kMaxImagePixels) {
        error = "image size " + size + " is out of range";
        return false;
    }
    if ((int64_t)width * height > roomForPixels) {
        noRoom = true;
        error = "no room for a " + size + " texture in the texture memory left";
        return false;
    }
    return true;
}

bool DecodeImage(const unsigned char* data, size_t size, DecodedImage& image, std::string& error,
                 int64_t roomForPixels) {
    image = DecodedImage();
    AddImageCosts({.files = 1});
    if (!data || size == 0) {
        error = "empty file";
        return false;
    }
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return DecodePng(data, size, image, error, roomForPixels);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return DecodeJpeg(data, size, image, error, roomForPixels);
    error = "not a PNG or JPEG image";
    return false;
}

}  // namespace d3dx9
