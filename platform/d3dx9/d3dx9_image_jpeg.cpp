// JPEG through libjpeg-turbo: baseline, progressive and arithmetic-coded, in
// grey, colour, CMYK or YCCK. libjpeg reports errors by calling error_exit,
// which longjmps here: the functions that call setjmp hold nothing with a
// destructor.
// jpeglib.h needs FILE declared first, and jerror.h the configuration that jpeglib.h reads.
#include <cstdio>
//
#include <jpeglib.h>
//
#include <jerror.h>

#include <bit>
#include <csetjmp>

#include "platform/d3dx9/d3dx9_image_codecs.h"

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces are needed"
#endif

namespace d3dx9 {
namespace {

static_assert(std::endian::native == std::endian::little,
              "rows are written as B,G,R,A bytes, which is 0xAARRGGBB only on little-endian machines");

// Each progressive scan costs a pass over the image, and a file can repeat
// scans without end; libjpeg-turbo's TurboJPEG API offers the same bound.
constexpr int kMaxScans = 500;

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg goes on past damage in the compressed data and fills what it could
// not decode with grey; that is refused here, at the first such warning.
// Other warnings (stray bytes between segments, an unknown Adobe transform)
// leave the pixels whole.
bool WarningMeansLostPixels(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:        // the file ends early
        case JWRN_HIT_MARKER:      // a scan's data ends early
        case JWRN_MUST_RESYNC:     // a restart interval was lost
        case JWRN_HUFF_BAD_CODE:   // damaged Huffman data
        case JWRN_ARITH_BAD_CODE:  // damaged arithmetic-coded data
            return true;
        default:
            return false;
    }
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    cinfo->err->num_warnings++;
    if (WarningMeansLostPixels(cinfo->err->msg_code)) OnJpegError(cinfo);
}

void OnJpegProgress(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxScans);
        std::longjmp(errors->jump, 1);
    }
}

bool CreateJpegDecoder(jpeg_decompress_struct& cinfo, JpegErrors& errors, const unsigned char* data,
                       size_t size) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    return true;
}

// Reads the header and chooses the output: B,G,R,A bytes, or C,M,Y,K for
// files in those colour spaces, converted afterwards.
bool ReadJpegHeader(jpeg_decompress_struct& cinfo, JpegErrors& errors) {
    if (setjmp(errors.jump)) return false;
    jpeg_read_header(&cinfo, TRUE);
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            cinfo.out_color_space = JCS_EXT_BGRA;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            break;
        default:
            std::snprintf(errors.message, sizeof errors.message, "unsupported colour space (%d components)",
                          cinfo.num_components);
            return false;
    }
    return true;
}

bool ReadJpegPixels(jpeg_decompress_struct& cinfo, JpegErrors& errors, unsigned char* pixels, size_t stride) {
    if (setjmp(errors.jump)) return false;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        std::snprintf(errors.message, sizeof errors.message, "unexpected output layout");
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + cinfo.output_scanline * stride;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            std::snprintf(errors.message, sizeof errors.message, "no more rows");
            return false;
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// Inverted CMYK, as Adobe applications write it and as other readers
// (ImageMagick, libjpeg-turbo's TurboJPEG) take every CMYK JPEG to be.
void CmykToBgra(unsigned char* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned k = pixels[3];
        const unsigned char r = (unsigned char)((pixels[0] * k + 127) / 255);
        const unsigned char g = (unsigned char)((pixels[1] * k + 127) / 255);
        const unsigned char b = (unsigned char)((pixels[2] * k + 127) / 255);
        pixels[0] = b;
        pixels[1] = g;
        pixels[2] = r;
        pixels[3] = 0xFF;
    }
}

}  // namespace

bool DecodeJpeg(const unsigned char* data, size_t size, DecodedImage& image, std::string& error) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = OnJpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnJpegProgress;

    if (!CreateJpegDecoder(cinfo, errors, data, size)) {
        jpeg_destroy_decompress(&cinfo);
        error = std::string("JPEG: ") + errors.message;
        return false;
    }
    cinfo.progress = &progress;

    bool ok = ReadJpegHeader(cinfo, errors);
    if (!ok && errors.manager.msg_code == JERR_BAD_PRECISION && cinfo.data_precision == 12) {
        error = "12-bit JPEG is not supported";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (ok && !ImageSizeIsAcceptable(cinfo.image_width, cinfo.image_height, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    const uint32_t width = cinfo.image_width, height = cinfo.image_height;
    if (ok) {
        image.argb.resize((size_t)width * height);
        ok = ReadJpegPixels(cinfo, errors, reinterpret_cast<unsigned char*>(image.argb.data()),
                            (size_t)width * 4);
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        image = DecodedImage();
        error = std::string("JPEG: ") + errors.message;
        return false;
    }
    if (cmyk) CmykToBgra(reinterpret_cast<unsigned char*>(image.argb.data()), image.argb.size());
    image.width = (int)width;
    image.height = (int)height;
    return true;
}

}  // namespace d3dx9
