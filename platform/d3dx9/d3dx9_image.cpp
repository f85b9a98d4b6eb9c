/*
 * Keeps process-wide decoding cost counters, the capped allocator that the PNG and JPEG decoders
 * give their libraries, the shared picture-size check, and DecodeImage's dispatch by signature.
 * DecodeImage counts the file, then routes the bytes to DecodePng or DecodeJpeg, which check the
 * size with ImageSizeIsAcceptable, draw library memory from a DecoderMemory and report what they
 * spent through AddImageCosts. HeaderShowsNoRoom applies the same size check to a file's first
 * bytes, so a picture too large for the caller's room can be refused before the rest is read.
 */
#include "platform/d3dx9/d3dx9_image.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/d3dx9/d3dx9_image_codecs.h"

namespace d3dx9 {

namespace {

// One instance, built on first use inside Counters() and shared by every thread that decodes.
struct AtomicCounters {
    std::atomic<uint64_t> files{0}, jpegScans{0}, jpegMcus{0}, pngInflated{0}, libraryBytes{0};
    std::atomic<uint64_t> fileBytesRead{0};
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
    out.fileBytesRead = c.fileBytesRead;
    return out;
}

void ResetImageCounters() {
    AtomicCounters& c = Counters();
    // Each assignment is its own atomic store, not one step, so an AddImageCosts running at the
    // same time may be partly kept.
    c.files = c.jpegScans = c.jpegMcus = c.pngInflated = c.libraryBytes = c.fileBytesRead = 0;
    c.libraryPeakBytes = 0;
}

void AddImageCosts(const ImageCounters& file) {
    AtomicCounters& c = Counters();
    c.files += file.files;
    c.jpegScans += file.jpegScans;
    c.jpegMcus += file.jpegMcus;
    c.pngInflated += file.pngInflated;
    c.libraryBytes += file.libraryBytes;
    c.fileBytesRead += file.fileBytesRead;
    // Raises the stored peak to the file's peak without a lock: a failed compare_exchange_weak
    // reloads `peak`, and the loop ends once the stored value is at least the file's. With 100
    // stored and a file peak of 300, 300 is stored; with 500 stored, the loop is never entered.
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
// The header must fill exactly one 64-byte line so that block + 1, the memory handed out, keeps
// the 64-byte alignment.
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
    // held_ never exceeds cap_, because only Take raises it and RaiseCap only grows the cap, so
    // the subtraction cannot wrap. A refusal here leaves ranOut_ false, which lets callers tell
    // the cap apart from exhausted memory.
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
    // The pointer must come from Take on this same object. The header sits just before it, and the
    // doubly linked list lets it be unlinked without a search.
    Block* block = static_cast<Block*>(memory) - 1;
    if (block->previous)
        block->previous->next = block->next;
    else
        blocks_ = block->next;
    if (block->next) block->next->previous = block->previous;
    // Only held_ falls: peak_ and total_ keep what was taken.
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
    // Limits that hold whatever the room: noRoom stays false. An 8192x8192 picture passes the side
    // limit but has 67,108,864 pixels, more than the 16,777,216 allowed.
    if (width == 0 || height == 0 || width > (uint32_t)kMaxImageSide || height > (uint32_t)kMaxImageSide ||
        (int64_t)width * height > kMaxImagePixels) {
        error = "image size " + size + " is out of range";
        return false;
    }
    // With roomForPixels at 1,000,000, a 1024x1024 picture (1,048,576 pixels) is refused with
    // noRoom set.
    if ((int64_t)width * height > roomForPixels) {
        noRoom = true;
        error = "no room for a " + size + " texture in the texture memory left";
        return false;
    }
    return true;
}

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    // Bytes 0x01 0x00 give 256.
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

// The size a JPEG's frame header gives, walking the segments before it as
// libjpeg reads them; 0 x 0 when there is none to read ahead (a scan or the
// end first, a marker libjpeg would refuse, a frame of a kind or precision
// not decoded). `more` as HeaderShowsNoRoom's.
void JpegFrameSize(const unsigned char* data, size_t size, uint32_t& width, uint32_t& height, size_t& more) {
    width = height = 0;
    more = 0;
    for (size_t at = 2;;) {  // after SOI
        // The next marker, found as libjpeg finds it: past any other bytes before an FF,
        // the FFs that fill, and FF 00.
        unsigned char marker = 0;
        while (marker == 0) {
            while (at < size && data[at] != 0xFF) ++at;
            while (at < size && data[at] == 0xFF) ++at;
            // The marker byte and a two-byte length must be present. Otherwise `more` tells the
            // caller how many bytes to read first.
            if (at + 3 > size) {
                more = at + 3;
                return;
            }
            // A 00 after FF is stuffing, not a marker, so the search goes on.
            marker = data[at++];
        }
        const size_t length = BigEndian(data + at, 2);
        const bool alone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);  // no length
        const bool skipped = marker == 0xC4 || marker == 0xCC || (marker >= 0xDB && marker <= 0xDD) ||
                             (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        // Baseline, extended, progressive and arithmetic-coded frames are decoded.
        const bool frame =
            marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
        if (alone) continue;
        // The length counts its own two bytes, so adding it lands just past the segment. A length
        // below 2 falls to the final return.
        if (skipped && length >= 2) {
            at += length;
        } else if (frame && length >= 8) {
            // Its length, the precision, the height and the width.
            if (at + 7 > size) {
                more = at + 7;
                return;
            }
            // A precision other than 8 leaves 0 x 0, so DecodeImage decides.
            if (data[at + 2] != 8) return;
            height = BigEndian(data + at + 3, 2);
            width = BigEndian(data + at + 5, 2);
            return;
        } else {
            return;
        }
    }
}

}  // namespace

bool HeaderShowsNoRoom(const unsigned char* data, size_t size, int64_t roomForPixels, std::string& error,
                       size_t& more) {
    more = 0;
    uint32_t width = 0, height = 0;
    const char* format = nullptr;
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) {
        format = "PNG: ";
        // IHDR comes first: its length, its type, then the width and the height.
        if (size < 24) {
            // The signature, IHDR's length and type, and the width and height take 24 bytes.
            more = 24;
            return false;
        }
        if (BigEndian(data + 8, 4) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
        width = BigEndian(data + 16, 4);
        height = BigEndian(data + 20, 4);
    } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        format = "JPEG: ";
        JpegFrameSize(data, size, width, height, more);
        // A nonzero `more` means more bytes are needed; a zero width means no frame header was
        // read.
        if (more > 0 || width == 0) return false;
    } else {
        return false;
    }
    std::string reason;
    bool noRoom = false;
    // True only when the caller's room alone refuses the size. Sizes out of range, or sizes that
    // fit, are left to DecodeImage.
    if (ImageSizeIsAcceptable(width, height, roomForPixels, reason, noRoom) || !noRoom) return false;
    error = format + reason;
    return true;
}

bool DecodeImage(const unsigned char* data, size_t size, DecodedImage& image, std::string& error,
                 int64_t roomForPixels) {
    image = DecodedImage();
    // Counted before any check, so empty or unknown input still adds a file.
    AddImageCosts({.files = 1});
    if (!data || size == 0) {
        error = "empty file";
        return false;
    }
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0)
        return DecodePng(data, size, image, error, roomForPixels);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return DecodeJpeg(data, size, image, error, roomForPixels);
    error = "not a PNG or JPEG image";
    return false;
}

}  // namespace d3dx9
