// PNG through libpng, which checks every chunk's CRC, the header's
// combinations and the image data; zlib checks the rest of the compressed
// stream. libpng reports errors by longjmp: the functions that call setjmp
// hold nothing with a destructor.
//
// What a PNG may cost: chunks other than IHDR, PLTE, tRNS, IDAT and IEND
// are skipped unread (their CRCs checked), so compressed text and profiles
// are never inflated and no chunk is kept; the image data is inflated once
// to check it and once into rows, each time stopping at the size the header
// gives; libpng's own memory (rows, zlib state, read buffers) is capped.
#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3dx9/d3dx9_image_codecs.h"

namespace d3dx9 {
namespace {

static_assert(std::endian::native == std::endian::little,
              "rows are written as B,G,R,A bytes, which is 0xAARRGGBB only on little-endian machines");

// libpng's working memory for one file: two rows of at most 8192 16-bit RGBA
// pixels and their transformed copies, zlib's window and state, a read
// buffer; a few hundred KB at most.
constexpr size_t kPngWorkingBytes = 4u << 20;

struct PngInput {
    const unsigned char* data;
    size_t size;
    size_t pos;
    char error[160];
    char warning[160];  // the first one: libpng explains a bad header in warnings before its error
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(in->error, sizeof in->error, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
    if (!in->warning[0]) std::snprintf(in->warning, sizeof in->warning, "%s", message);
}

png_voidp TakePngMemory(png_structp png, png_alloc_size_t bytes) {
    return static_cast<DecoderMemory*>(png_get_mem_ptr(png))->Take(bytes);
}

void GivePngMemory(png_structp png, png_voidp block) {
    static_cast<DecoderMemory*>(png_get_mem_ptr(png))->Give(block);
}

voidpf TakeZlibMemory(voidpf memory, uInt items, uInt size) {
    return static_cast<DecoderMemory*>(memory)->Take((size_t)items * size);
}

void GiveZlibMemory(voidpf memory, voidpf block) { static_cast<DecoderMemory*>(memory)->Give(block); }

struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int passes = 1;
    size_t filteredBytes = 0;  // the size of the inflated image data
};

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Every pass's rows, each with its filter byte; passes without pixels have no rows.
size_t FilteredImageBytes(png_structp png, png_infop info) {
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const size_t bits = (size_t)png_get_bit_depth(png, info) * png_get_channels(png, info);
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE)
        return (size_t)height * (1 + (width * bits + 7) / 8);
    size_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const size_t columns = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
        if (columns && rows) total += rows * (1 + (columns * bits + 7) / 8);
    }
    return total;
}

// The image data of every IDAT chunk, wherever it sits, inflated to the end
// of its stream before any row is read:
// - once it has the last row, libpng inflates only the rest of the IDAT data
//   it has read and stops when that yields nothing more, so damage beyond
//   (the Adler-32 included) would go unseen;
// - libpng refuses bytes after the end of the stream in the same chunk but
//   not in a later IDAT chunk; here they are refused in either;
// - inflating stops as soon as the data holds more than the image, and a
//   stream that is damaged or cut short costs no pixel memory.
// The reasons are libpng's words for the same faults.
bool ImageDataIsWhole(const unsigned char* data, size_t size, size_t expected, DecoderMemory& memory,
                      uint64_t& inflated, std::string& reason) {
    z_stream z{};
    z.zalloc = TakeZlibMemory;
    z.zfree = GiveZlibMemory;
    z.opaque = &memory;
    if (inflateInit(&z) != Z_OK) {
        reason = "out of memory";
        return false;
    }
    unsigned char scratch[16384];
    bool ended = false;
    reason.clear();
    for (size_t pos = 8; reason.empty() && pos + 12 <= size;) {
        const uint32_t length = BigEndian32(data + pos);
        const unsigned char* type = data + pos + 4;
        if (length > size - pos - 12) {
            reason = "file is truncated";
            break;
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        pos += 12 + (size_t)length;
        if (std::memcmp(type, "IDAT", 4) != 0) continue;
        if ((uint32_t)crc32(0, type, 4 + length) != BigEndian32(type + 4 + length)) {
            reason = "IDAT: CRC error";
        } else if (ended && length > 0) {
            reason = "IDAT: Extra compressed data";
        }
        z.next_in = const_cast<unsigned char*>(type + 4);
        z.avail_in = length;
        while (reason.empty() && !ended && z.avail_in > 0) {
            z.next_out = scratch;
            z.avail_out = sizeof scratch;
            const int status = inflate(&z, Z_NO_FLUSH);
            ended = status == Z_STREAM_END;
            if (status != Z_OK && !ended) {
                reason = std::string("IDAT: ") + (z.msg ? z.msg : "damaged compressed data");
            } else if (z.total_out > expected) {
                reason = "IDAT: Too much image data";
            } else if (ended && z.avail_in > 0) {
                reason = "IDAT: Extra compressed data";
            }
        }
    }
    if (reason.empty() && (!ended || z.total_out < expected)) reason = "Not enough image data";
    inflated = z.total_out;
    inflateEnd(&z);
    return reason.empty();
}

void ReadPngBytes(png_structp png, png_bytep out, size_t count) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > in->size - in->pos) png_error(png, "file is truncated");
    std::memcpy(out, in->data + in->pos, count);
    in->pos += count;
}

// Sets up the reader and reads up to the first image data; afterwards rows
// come out as B,G,R,A bytes whatever the file's colour type and depth.
bool ReadPngHeader(png_structp png, png_infop info, PngLayout& layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // A damaged chunk refuses the file, whether or not the chunk is one that
    // decoding needs, and so does a zlib stream whose checksum is wrong.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_OFF);
    png_set_benign_errors(png, 0);
    // Only IHDR, PLTE, tRNS, IDAT and IEND shape the pixels; the other
    // chunks are skipped unread (CRC still checked), as they do not change
    // what is drawn: gamma and colour profiles are not applied.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

    png_read_info(png, info);
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.filteredBytes = FilteredImageBytes(png, info);

    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)layout.width * 4) png_error(png, "unexpected row layout");
    return true;
}

// Every pass of every row into `pixels` (width * 4 bytes a row), then the
// chunks after the image data up to IEND.
bool ReadPngPixels(png_structp png, unsigned char* pixels, uint32_t height, size_t stride, int passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y) png_read_row(png, pixels + y * stride, nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool DecodePng(const unsigned char* data, size_t size, DecodedImage& image, std::string& error,
               int64_t roomForPixels) {
    DecoderMemory memory(kPngWorkingBytes);
    ImageCounters costs;
    PngInput in = {data, size, 0, {}, {}};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &in, OnPngError, OnPngWarning, &memory,
                                               TakePngMemory, GivePngMemory);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::bad_alloc();
    }
    png_set_read_fn(png, &in, ReadPngBytes);

    PngLayout layout;
    std::string reason;
    bool ok = ReadPngHeader(png, info, layout);
    bool noRoom = false;
    if (ok && !ImageSizeIsAcceptable(layout.width, layout.height, roomForPixels, reason, noRoom)) ok = false;
    if (ok && !ImageDataIsWhole(data, size, layout.filteredBytes, memory, costs.pngInflated, reason))
        ok = false;
    bool ranOut = false;
    if (ok && !AllocatePixels(image, (size_t)layout.width * layout.height)) ok = false, ranOut = true;
    if (ok) {
        ok = ReadPngPixels(png, reinterpret_cast<unsigned char*>(image.argb.data()), layout.height,
                           (size_t)layout.width * 4, layout.passes);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    costs.libraryPeakBytes = memory.Peak();
    costs.libraryBytes = memory.Total();
    AddImageCosts(costs);
    if (!ok) {
        image = DecodedImage();
        image.noRoom = noRoom;
        if (ranOut || memory.RanOut()) throw std::bad_alloc();
        if (!reason.empty()) {
            error = "PNG: " + reason;
        } else {
            error = std::string("PNG: ") + in.error;
            if (in.warning[0]) error += std::string(" (") + in.warning + ")";
        }
        return false;
    }
    image.width = (int)layout.width;
    image.height = (int)layout.height;
    return true;
}

}  // namespace d3dx9
