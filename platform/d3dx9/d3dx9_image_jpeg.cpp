// JPEG through libjpeg-turbo: baseline, progressive and arithmetic-coded, in
// grey, colour, CMYK or YCCK. libjpeg reports errors by calling error_exit,
// which longjmps here: the functions that call setjmp hold nothing with a
// destructor.
//
// What a JPEG may cost: a file can hold any number of scans, and each one is
// a pass over the picture however few bytes it takes, so the scans are
// counted as they begin, before their data is read, and so is the work they
// would do. Marker segments (APPn, COM, tables, restart intervals) cost what
// their bytes cost. libjpeg's memory comes through a memory manager of ours:
// the coefficient buffer a progressive file needs, as its frame header gives
// it, and a fixed allowance for rows and tables.
// jpeglib.h needs FILE declared first, and jerror.h the configuration that jpeglib.h reads.
#include <cstdio>
//
#include <jpeglib.h>
//
#include <jerror.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/d3dx9/d3dx9_image_codecs.h"

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces are needed"
#endif

namespace d3dx9 {
namespace {

static_assert(std::endian::native == std::endian::little,
              "rows are written as B,G,R,A bytes, which is 0xAARRGGBB only on little-endian machines");

// libjpeg-turbo's TurboJPEG API offers the same bound on the number of scans.
constexpr int kMaxScans = 500;
// The entropy decoder's work over all scans, in MCUs (a non-interleaved
// scan has one a block): 100 scans of a picture at the pixel cap. A
// progressive file of libjpeg's usual script has 6 to 10 scans.
constexpr int kMaxScanPasses = 100;
constexpr uint64_t kMaxMcus = (uint64_t)kMaxScanPasses * (kMaxImagePixels / 64);
// libjpeg's memory beside the coefficient buffer: its tables, and the rows
// of a row group of every component with their upsampling and colour
// conversion buffers, under 600 KB at the widest picture and the largest
// sampling factors.
constexpr size_t kJpegWorkingBytes = 4u << 20;

struct JpegSession {
    jpeg_error_mgr manager;  // first: libjpeg's error pointer is the session's
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    DecoderMemory* memory;
    ImageCounters costs;
    int scan = 0;          // the last scan counted
    unsigned scanned = 0;  // the components a sequential file has coded so far, a bit each
    struct VirtualArray* arrays = nullptr;
};

JpegSession& SessionOf(j_common_ptr cinfo) { return *reinterpret_cast<JpegSession*>(cinfo->err); }

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    JpegSession& session = SessionOf(cinfo);
    (*cinfo->err->format_message)(cinfo, session.message);
    std::longjmp(session.jump, 1);
}

[[noreturn]] void Refuse(j_common_ptr cinfo, const char* format, long value) {
    JpegSession& session = SessionOf(cinfo);
    std::snprintf(session.message, sizeof session.message, format, value);
    std::longjmp(session.jump, 1);
}

// libjpeg goes on past damage in the compressed data and fills what it could
// not decode with grey; that is refused here, at the first such warning.
// Other warnings (stray bytes between segments, an unknown Adobe transform)
// leave the pixels whole.
bool WarningMeansDamage(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:           // the file ends early
        case JWRN_HIT_MARKER:         // a scan's data ends early
        case JWRN_MUST_RESYNC:        // a restart interval was lost
        case JWRN_HUFF_BAD_CODE:      // damaged Huffman data
        case JWRN_ARITH_BAD_CODE:     // damaged arithmetic-coded data
        case JWRN_BOGUS_PROGRESSION:  // a scan refines bits that are not there: no encoder writes that
            return true;
        default:
            return false;
    }
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    cinfo->err->num_warnings++;
    if (WarningMeansDamage(cinfo->err->msg_code)) OnJpegError(cinfo);
}

// Called before every step of decoding, and so once a scan has begun and
// before any of its data is read: the scan is counted then, with its work.
void OnJpegProgress(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    JpegSession& session = SessionOf(common);
    if (cinfo->input_scan_number == session.scan) return;
    session.scan = cinfo->input_scan_number;
    if (session.scan > kMaxScans) Refuse(common, "more than %ld scans", kMaxScans);
    if (!cinfo->progressive_mode) {
        // Sequential: each component once, in one scan.
        for (int i = 0; i < cinfo->comps_in_scan; ++i) {
            const unsigned bit = 1u << (cinfo->cur_comp_info[i]->component_index & 31);
            if (session.scanned & bit)
                Refuse(common, "component %ld is coded in more than one scan",
                       (long)cinfo->cur_comp_info[i]->component_index);
            session.scanned |= bit;
        }
    }
    const jpeg_component_info* only = cinfo->cur_comp_info[0];
    const uint64_t mcus = cinfo->comps_in_scan == 1 ? (uint64_t)only->width_in_blocks * only->height_in_blocks
                                                    : (uint64_t)cinfo->MCUs_per_row * cinfo->MCU_rows_in_scan;
    if (session.costs.jpegMcus + mcus > kMaxMcus)
        Refuse(common, "its scans would take more decoding than %ld scans of a picture at the size limit",
               kMaxScanPasses);
    session.costs.jpegScans++;
    session.costs.jpegMcus += mcus;
}

// ---- libjpeg's memory, from the session's DecoderMemory ---------------------
//
// Every module of libjpeg allocates through the methods of cinfo->mem; these
// take the place of the library's own. Nothing is freed before the file is
// done, as with libjpeg's pools. Sizes are rounded up to whole 64-byte lines
// because the SIMD routines read and write whole vectors.

size_t Lines(size_t bytes) { return (bytes + 63) & ~(size_t)63; }

void* Take(j_common_ptr cinfo, size_t bytes) {
    JpegSession& session = SessionOf(cinfo);
    void* block = session.memory->Take(Lines(bytes));
    if (!block) {
        Refuse(cinfo, "needs more than %ld MB of working memory for its frame",
               (long)(session.memory->Cap() >> 20));
    }
    return block;
}

void* AllocSmall(j_common_ptr cinfo, int, size_t bytes) { return Take(cinfo, bytes); }

template <class Row, class Element>
Row* AllocRows(j_common_ptr cinfo, size_t perRow, size_t rows) {
    perRow = Lines(perRow * sizeof(Element)) / sizeof(Element);
    const size_t pointers = Lines(rows * sizeof(Row));
    auto* base = static_cast<unsigned char*>(Take(cinfo, pointers + rows * perRow * sizeof(Element)));
    Row* table = reinterpret_cast<Row*>(base);
    auto* first = reinterpret_cast<Element*>(base + pointers);
    for (size_t r = 0; r < rows; ++r) table[r] = first + r * perRow;
    return table;
}

JSAMPARRAY AllocSampleRows(j_common_ptr cinfo, int, JDIMENSION samples, JDIMENSION rows) {
    return AllocRows<JSAMPROW, JSAMPLE>(cinfo, samples, rows);
}

JBLOCKARRAY AllocBlockRows(j_common_ptr cinfo, int, JDIMENSION blocks, JDIMENSION rows) {
    return AllocRows<JBLOCKROW, JBLOCK>(cinfo, blocks, rows);
}

// A whole-image buffer; all of it stays in memory, as there is no backing store.
struct VirtualArray {
    VirtualArray* next;
    bool blocks;  // of JBLOCKs, or of JSAMPLEs
    size_t perRow, rows, maxAccess;
    void* table = nullptr;  // the row pointers, once realized
    size_t firstUnset = 0;  // rows from here on have not been handed out yet
};

VirtualArray* RequestArray(j_common_ptr cinfo, bool blocks, size_t perRow, size_t rows, size_t maxAccess) {
    auto* array = static_cast<VirtualArray*>(Take(cinfo, sizeof(VirtualArray)));
    new (array) VirtualArray{SessionOf(cinfo).arrays, blocks, perRow, rows, maxAccess};
    SessionOf(cinfo).arrays = array;
    return array;
}

jvirt_sarray_ptr RequestSampleArray(j_common_ptr cinfo, int, boolean, JDIMENSION samples, JDIMENSION rows,
                                    JDIMENSION maxAccess) {
    return reinterpret_cast<jvirt_sarray_ptr>(RequestArray(cinfo, false, samples, rows, maxAccess));
}

jvirt_barray_ptr RequestBlockArray(j_common_ptr cinfo, int, boolean, JDIMENSION blocks, JDIMENSION rows,
                                   JDIMENSION maxAccess) {
    return reinterpret_cast<jvirt_barray_ptr>(RequestArray(cinfo, true, blocks, rows, maxAccess));
}

void RealizeArrays(j_common_ptr cinfo) {
    for (VirtualArray* a = SessionOf(cinfo).arrays; a; a = a->next) {
        if (a->table) continue;
        a->table = a->blocks ? (void*)AllocRows<JBLOCKROW, JBLOCK>(cinfo, a->perRow, a->rows)
                             : (void*)AllocRows<JSAMPROW, JSAMPLE>(cinfo, a->perRow, a->rows);
    }
}

// The rows from `start`, zeroed the first time they are handed out, as
// libjpeg's own arrays are when asked to be.
template <class Row, class Element>
Row* AccessArray(j_common_ptr cinfo, VirtualArray* a, size_t start, size_t count) {
    if (!a->table || count > a->maxAccess || start + count > a->rows) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    Row* table = static_cast<Row*>(a->table);
    for (; a->firstUnset < start + count; ++a->firstUnset)
        std::memset(table[a->firstUnset], 0, a->perRow * sizeof(Element));
    return table + start;
}

JSAMPARRAY AccessSampleArray(j_common_ptr cinfo, jvirt_sarray_ptr array, JDIMENSION start, JDIMENSION count,
                             boolean) {
    return AccessArray<JSAMPROW, JSAMPLE>(cinfo, reinterpret_cast<VirtualArray*>(array), start, count);
}

JBLOCKARRAY AccessBlockArray(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                             boolean) {
    return AccessArray<JBLOCKROW, JBLOCK>(cinfo, reinterpret_cast<VirtualArray*>(array), start, count);
}

void UseSessionMemory(jpeg_memory_mgr& mem) {
    mem.alloc_small = AllocSmall;
    mem.alloc_large = AllocSmall;
    mem.alloc_sarray = AllocSampleRows;
    mem.alloc_barray = AllocBlockRows;
    mem.request_virt_sarray = RequestSampleArray;
    mem.request_virt_barray = RequestBlockArray;
    mem.realize_virt_arrays = RealizeArrays;
    mem.access_virt_sarray = AccessSampleArray;
    mem.access_virt_barray = AccessBlockArray;
}

// The coefficient buffer of a file decoded in several scans: two bytes for
// each sample of each component, its rows and columns of blocks rounded up
// to whole MCUs, as libjpeg's coefficient controller asks for it.
size_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    size_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const size_t columns =
            (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor;
        const size_t rows =
            (comp.height_in_blocks + comp.v_samp_factor - 1) / comp.v_samp_factor * comp.v_samp_factor;
        bytes += Lines(rows * sizeof(JBLOCKROW)) + columns * rows * sizeof(JBLOCK);
    }
    return bytes;
}

// ---- decoding --------------------------------------------------------------

bool CreateJpegDecoder(jpeg_decompress_struct& cinfo, JpegSession& session, const unsigned char* data,
                       size_t size) {
    if (setjmp(session.jump)) return false;
    jpeg_create_decompress(&cinfo);
    UseSessionMemory(*cinfo.mem);
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    return true;
}

// Reads the header and chooses the output: B,G,R,A bytes, or C,M,Y,K for
// files in those colour spaces, converted afterwards.
bool ReadJpegHeader(jpeg_decompress_struct& cinfo, JpegSession& session) {
    if (setjmp(session.jump)) return false;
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
            std::snprintf(session.message, sizeof session.message, "unsupported colour space (%d components)",
                          cinfo.num_components);
            return false;
    }
    if (jpeg_has_multiple_scans(&cinfo)) session.memory->RaiseCap(CoefficientBytes(cinfo));
    return true;
}

// A file of several scans is read whole here, all its scans decoded into
// the coefficient buffer, before the pixels are allocated: a file refused
// for its scans costs no pixel memory.
bool StartJpegDecoder(jpeg_decompress_struct& cinfo, JpegSession& session) {
    if (setjmp(session.jump)) return false;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        std::snprintf(session.message, sizeof session.message, "unexpected output layout");
        return false;
    }
    return true;
}

bool ReadJpegPixels(jpeg_decompress_struct& cinfo, JpegSession& session, unsigned char* pixels,
                    size_t stride) {
    if (setjmp(session.jump)) return false;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + cinfo.output_scanline * stride;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            std::snprintf(session.message, sizeof session.message, "no more rows");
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

bool DecodeJpeg(const unsigned char* data, size_t size, DecodedImage& image, std::string& error,
                int64_t roomForPixels) {
    DecoderMemory memory(kJpegWorkingBytes);
    jpeg_decompress_struct cinfo{};
    JpegSession session{};
    session.memory = &memory;
    cinfo.err = jpeg_std_error(&session.manager);
    session.manager.error_exit = OnJpegError;
    session.manager.emit_message = OnJpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnJpegProgress;

    bool ok = CreateJpegDecoder(cinfo, session, data, size);
    cinfo.progress = &progress;
    ok = ok && ReadJpegHeader(cinfo, session);
    const bool twelveBit =
        !ok && session.manager.msg_code == JERR_BAD_PRECISION && cinfo.data_precision == 12;
    std::string reason;
    bool noRoom = false;
    if (ok && !ImageSizeIsAcceptable(cinfo.image_width, cinfo.image_height, roomForPixels, reason, noRoom))
        ok = false;
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    const uint32_t width = cinfo.image_width, height = cinfo.image_height;
    ok = ok && StartJpegDecoder(cinfo, session);
    const bool ranOut = ok && !AllocatePixels(image, (size_t)width * height);
    ok = ok && !ranOut;
    ok = ok && ReadJpegPixels(cinfo, session, reinterpret_cast<unsigned char*>(image.argb.data()),
                              (size_t)width * 4);
    jpeg_destroy_decompress(&cinfo);
    session.costs.libraryPeakBytes = memory.Peak();
    session.costs.libraryBytes = memory.Total();
    AddImageCosts(session.costs);
    if (!ok) {
        image = DecodedImage();
        image.noRoom = noRoom;
        if (ranOut || memory.RanOut()) throw std::bad_alloc();
        error = twelveBit         ? "12-bit JPEG is not supported"
                : !reason.empty() ? "JPEG: " + reason
                                  : std::string("JPEG: ") + session.message;
        return false;
    }
    if (cmyk) CmykToBgra(reinterpret_cast<unsigned char*>(image.argb.data()), image.argb.size());
    image.width = (int)width;
    image.height = (int)height;
    return true;
}

}  // namespace d3dx9
