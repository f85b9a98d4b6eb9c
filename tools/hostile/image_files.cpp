/*
 * Builds JPEG and PNG files from recipes, then rewrites them into costly variants. JPEGs are
 * encoded by libjpeg into memory, and Segments splits the result into marker segments so that
 * scans and tables can be copied, repeated or given new headers. PNGs are assembled by hand: raw
 * filter rows, a zlib stream cut into IDAT chunks, and chunks carrying their CRCs. ImageClasses
 * names each case with a description and a maker that runs only when called. OrdinaryImageLike
 * makes a noise image of about a given byte size in the same format.
 */
#include "tools/hostile/image_files.h"

// jpeglib.h needs FILE declared first.
#include <cstdio>
//
#include <jpeglib.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace hostile {
namespace {

// ---- pictures ----------------------------------------------------------------

struct Noise {
    // A linear congruential generator with a fixed start state, so every noise picture comes out
    // the same on each run; it returns the top byte of the state.
    uint32_t state = 0x9E3779B9u;
    unsigned char Next() {
        state = state * 1664525u + 1013904223u;
        return (unsigned char)(state >> 24);
    }
};

// Channel `c` of the sample at (x, y), for a picture of w x h.
unsigned char Sample(Picture picture, int x, int y, int c, int w, int h, Noise& noise) {
    switch (picture) {
        case Picture::Flat:
            return 128;
        case Picture::Smooth:
            // The ramps add at most 95 across and 63 down, plus 16 per channel, so the largest
            // value for channel 3 is 48+95+63+48 = 254 and fits a byte.
            return (unsigned char)(48 + (x * 96) / w + (y * 64) / h + c * 16);
        // Noise falls through to the generator, so every call advances it in call order, whatever
        // the coordinates.
        case Picture::Noise:
            break;
    }
    return noise.Next();
}

// ---- JPEG --------------------------------------------------------------------

struct EncodeErrors {
    // The manager must stay the first member: OnEncodeError casts cinfo->err, which points at it,
    // back to the whole struct to reach jump.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Installed as libjpeg's error_exit, so a fatal encoder error jumps back to RunJpegEncoder's
// setjmp instead of taking libjpeg's default exit.
[[noreturn]] void OnEncodeError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<EncodeErrors*>(cinfo->err)->jump, 1);
}

// libjpeg's work, in a function whose only locals with destructors are made
// before setjmp. Returns the malloc'd file or null.
unsigned char* RunJpegEncoder(const JpegRecipe& recipe, const jpeg_scan_info* script, int scans,
                              unsigned char* row, unsigned long& size) {
    jpeg_compress_struct cinfo{};
    EncodeErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnEncodeError;
    unsigned char* out = nullptr;
    size = 0;
    // After a longjmp, setjmp returns 1 here: the compressor is destroyed and the partly written
    // memory buffer freed before null is returned.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        return nullptr;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows the memory buffer itself and reports its final address in out
    // and its length in size.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = (JDIMENSION)recipe.width;
    cinfo.image_height = (JDIMENSION)recipe.height;
    cinfo.input_components = recipe.components;
    // One component is grey and three are RGB; any other count is treated as CMYK.
    cinfo.in_color_space = recipe.components == 1 ? JCS_GRAYSCALE : recipe.components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults comes first because it resets quality, sampling and scan settings, which
    // the following lines then override.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, recipe.quality, TRUE);
    // Every component starts at 1x1 sampling; only component 0 of a colour image takes the
    // recipe's factors, so with factors of 1 nothing is subsampled.
    for (int i = 0; i < cinfo.num_components; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    if (recipe.components > 1) {
        cinfo.comp_info[0].h_samp_factor = recipe.hSampling;
        cinfo.comp_info[0].v_samp_factor = recipe.vSampling;
    }
    cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
    cinfo.restart_interval = (unsigned)recipe.restartInterval;
    // With no scan script the file keeps the scan layout that jpeg_set_defaults chose.
    if (scans > 0) {
        cinfo.scan_info = script;
        cinfo.num_scans = scans;
    }
    jpeg_start_compress(&cinfo, TRUE);
    Noise noise;
    // Each step fills the caller's one-row buffer of width x components bytes and writes it as the
    // next scanline.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = (int)cinfo.next_scanline;
        for (int x = 0; x < recipe.width; ++x)
            for (int c = 0; c < recipe.components; ++c)
                row[(size_t)x * recipe.components + c] =
                    Sample(recipe.picture, x, y, c, recipe.width, recipe.height, noise);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return out;
}

// Reads a big-endian 16-bit value, as JPEG stores its segment lengths.
uint32_t Get16(const std::string& s, size_t at) {
    return (uint32_t)(unsigned char)s[at] << 8 | (unsigned char)s[at + 1];
}

// A marker segment of a JPEG file; a scan's segment runs to the end of its
// entropy-coded data.
struct Segment {
    // marker is the byte after 0xFF, begin is the 0xFF itself, and end is where the next segment
    // starts.
    int marker;
    size_t begin, end;
    size_t header;  // the end of the marker segment itself
};

// Walks markers from offset 2, just past SOI, and stops at EOI, at a byte other than 0xFF where a
// marker should be, or when no length field fits. For a scan it searches past the header for the
// first 0xFF followed by a byte that is neither 0 (stuffing) nor RST0 to RST7, so the scan's
// segment also holds its entropy data and restart markers.
std::vector<Segment> Segments(const std::string& jpeg) {
    std::vector<Segment> out;
    size_t pos = 2;
    while (pos + 2 <= jpeg.size() && (unsigned char)jpeg[pos] == 0xFF) {
        const int marker = (unsigned char)jpeg[pos + 1];
        if (marker == 0xD9) {
            out.push_back({marker, pos, pos + 2, pos + 2});
            break;
        }
        if (pos + 4 > jpeg.size()) break;
        // The length field counts its own two bytes but not the marker, so a length of 12 puts the
        // header's end 14 bytes past pos.
        const size_t header = pos + 2 + Get16(jpeg, pos + 2);
        size_t end = header;
        if (marker == 0xDA) {
            // If no marker follows, end stops one byte before the end of the file, and the next
            // bounds check ends the walk.
            for (; end + 1 < jpeg.size(); ++end) {
                const unsigned char next = (unsigned char)jpeg[end + 1];
                if ((unsigned char)jpeg[end] == 0xFF && next != 0 && !(next >= 0xD0 && next <= 0xD7)) break;
            }
        }
        out.push_back({marker, pos, end, header});
        pos = end;
    }
    return out;
}

// The length is the payload size plus 2 for the field itself, so a 2-byte payload gets a length of
// 4.
std::string Segment16(int marker, const std::string& payload) {
    const size_t length = payload.size() + 2;
    std::string s = {(char)0xFF, (char)marker, (char)(length >> 8), (char)length};
    return s + payload;
}

// A scan header for the components of `like` (a scan header of the file)
// with another band and other bits.
std::string ScanHeader(const std::string& jpeg, const Segment& like, int ss, int se, int ah, int al) {
    std::string header = jpeg.substr(like.begin, like.header - like.begin);
    header[header.size() - 3] = (char)ss;
    header[header.size() - 2] = (char)se;
    header[header.size() - 1] = (char)(ah << 4 | al);
    return header;
}

}  // namespace

// Turns each JpegScan into a libjpeg scan record, copying at most MAX_COMPS_IN_SCAN component
// indices, and returns an empty string when encoding fails.
std::string EncodeJpeg(const JpegRecipe& recipe) {
    std::vector<jpeg_scan_info> script;
    for (const JpegScan& s : recipe.scans) {
        jpeg_scan_info info{};
        info.comps_in_scan = (int)s.components.size();
        for (size_t i = 0; i < s.components.size() && i < MAX_COMPS_IN_SCAN; ++i)
            info.component_index[i] = s.components[i];
        info.Ss = s.ss, info.Se = s.se, info.Ah = s.ah, info.Al = s.al;
        script.push_back(info);
    }
    // The row buffer is made here, outside the function that calls setjmp, so a longjmp there
    // skips no destructor.
    std::vector<unsigned char> row((size_t)recipe.width * recipe.components);
    unsigned long size = 0;
    unsigned char* out = RunJpegEncoder(recipe, script.data(), (int)script.size(), row.data(), size);
    if (!out) return std::string();
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

// DC first at Al 1; luma AC in two bands at Al 2; chroma AC at Al 1; then the refinements down to
// Al 0. One component takes 6 scans and three take 2+2+1+1+1+2+1 = 10.
std::vector<JpegScan> SimpleProgression(int components) {
    std::vector<int> all;
    for (int c = 0; c < components; ++c) all.push_back(c);
    if (components == 1)
        return {{{0}, 0, 0, 0, 1},  {{0}, 1, 5, 0, 2}, {{0}, 6, 63, 0, 2},
                {{0}, 1, 63, 2, 1}, {{0}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}};
    std::vector<JpegScan> scans = {{all, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2}};
    for (int c = components - 1; c >= 1; --c) scans.push_back({{c}, 1, 63, 0, 1});
    scans.push_back({{0}, 6, 63, 0, 2});
    scans.push_back({{0}, 1, 63, 2, 1});
    scans.push_back({all, 0, 0, 1, 0});
    for (int c = components - 1; c >= 1; --c) scans.push_back({{c}, 1, 63, 1, 0});
    scans.push_back({{0}, 1, 63, 1, 0});
    return scans;
}

// The two DC scans come first, and the remaining scans-2 are shared out in pairs as AC bands (a
// first pass at Al 1, then a refinement to 0) across the components. An odd leftover gives
// component 0's first band a third step. For 3 components and 9 scans: pairs 3, so each component
// gets band 1 to 63, and component 0 has three scans, for 2+3+2+2 = 9.
std::vector<JpegScan> ConformantProgression(int components, int scans) {
    std::vector<int> all;
    for (int c = 0; c < components; ++c) all.push_back(c);
    std::vector<JpegScan> script = {{all, 0, 0, 0, 1}, {all, 0, 0, 1, 0}};
    const int pairs = (scans - 2) / 2;
    const bool odd = (scans - 2) % 2 != 0;
    for (int c = 0; c < components; ++c) {
        const int bands = pairs / components + (c < pairs % components ? 1 : 0);
        for (int pass = 0; pass < 2; ++pass)
            for (int b = 0; b < bands; ++b) {
                // Bands split 1 to 63 evenly: with two bands, b 0 covers 1 to 31 and b 1 covers 32
                // to 63.
                const int ss = 1 + 63 * b / bands, se = 63 * (b + 1) / bands;
                const bool third = odd && c == 0 && b == 0;  // one band in three steps
                if (pass == 0) {
                    script.push_back({{c}, ss, se, 0, third ? 2 : 1});
                    if (third) script.push_back({{c}, ss, se, 2, 1});
                } else {
                    script.push_back({{c}, ss, se, 1, 0});
                }
            }
    }
    return script;
}

// One full-band scan per component (Ss 0, Se 63, no successive approximation), which makes the
// file sequential but not interleaved.
std::vector<JpegScan> SequentialScans(int components) {
    std::vector<JpegScan> scans;
    for (int c = 0; c < components; ++c) scans.push_back({{c}, 0, 63, 0, 0});
    return scans;
}

std::string JpegEveryBitItsOwnScan(int width, int height, int components, bool arithmetic) {
    // Encoded with one scan of each kind; a flat picture has every
    // coefficient zero, so the data of one AC scan of a component serves any
    // band and any bit of it, and the data of one DC refinement any bit.
    std::vector<int> all;
    for (int c = 0; c < components; ++c) all.push_back(c);
    JpegRecipe recipe;
    recipe.width = width, recipe.height = height, recipe.components = components;
    recipe.hSampling = recipe.vSampling = 1;
    recipe.picture = Picture::Flat;
    recipe.arithmetic = arithmetic;
    // The base file has a DC first scan at Al 10, one DC refinement from 10 to 9, and one AC first
    // scan per component at Al 10, which is components+2 scans.
    recipe.scans = {{all, 0, 0, 0, 10}, {all, 0, 0, 10, 9}};
    for (int c = 0; c < components; ++c) recipe.scans.push_back({{c}, 1, 63, 0, 10});
    const std::string base = EncodeJpeg(recipe);
    const std::vector<Segment> segments = Segments(base);
    std::vector<size_t> scans;
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].marker == 0xDA) scans.push_back(i);
    // Any other layout of the encoded base gives an empty string.
    if (scans.size() != (size_t)components + 2 || segments.back().marker != 0xD9) return std::string();

    const Segment& refine = segments[scans[1]];
    // Keeps everything up to the end of the DC refinement, then adds nine more refinements (9 to 8
    // down to 1 to 0) that reuse its data.
    std::string out = base.substr(0, refine.end);
    for (int a = 9; a >= 1; --a)
        out +=
            ScanHeader(base, refine, 0, 0, a, a - 1) + base.substr(refine.header, refine.end - refine.header);
    for (int c = 0; c < components; ++c) {
        const Segment& ac = segments[scans[2 + c]];
        // The bytes between the previous scan and this AC scan, such as the tables written for it,
        // are repeated before each copy.
        const std::string tables =
            base.substr(segments[scans[1 + c]].end, ac.begin - segments[scans[1 + c]].end);
        const std::string data = base.substr(ac.header, ac.end - ac.header);
        // Each coefficient k gets one first scan at Al 10 and ten refinements, 11 scans, so one
        // component has 63 x 11 = 693 AC scans plus 11 DC scans: 704.
        for (int k = 1; k <= 63; ++k) {
            out += tables + ScanHeader(base, ac, k, k, 0, 10) + data;
            for (int a = 10; a >= 1; --a) out += tables + ScanHeader(base, ac, k, k, a, a - 1) + data;
        }
    }
    // The base's EOI segment and anything after it close the file.
    return out + base.substr(segments.back().begin);
}

// Needs the segment before EOI to be a scan, and writes that scan again `repeats` times right
// after itself.
std::string JpegRepeatLastScan(const std::string& jpeg, int repeats) {
    const std::vector<Segment> segments = Segments(jpeg);
    if (segments.size() < 2 || segments.back().marker != 0xD9) return std::string();
    const Segment& last = segments[segments.size() - 2];
    if (last.marker != 0xDA) return std::string();
    const std::string scan = jpeg.substr(last.begin, last.end - last.begin);
    std::string out = jpeg.substr(0, last.end);
    for (int i = 0; i < repeats; ++i) out += scan;
    return out + jpeg.substr(last.end);
}

// Only the first scan is repeated; a file with no scan gives an empty string.
std::string JpegRepeatFirstScan(const std::string& jpeg, int repeats) {
    for (const Segment& s : Segments(jpeg)) {
        if (s.marker != 0xDA) continue;
        const std::string scan = jpeg.substr(s.begin, s.end - s.begin);
        std::string out = jpeg.substr(0, s.end);
        for (int i = 0; i < repeats; ++i) out += scan;
        return out + jpeg.substr(s.end);
    }
    return std::string();
}

// DQT or DHT: the first table of that kind is copied `count` times right after itself. DRI: empty
// restart-interval segments go before the last scan, or after SOI when there is no scan. Any other
// marker: segments of `payload` 'x' bytes right after SOI.
std::string JpegWithSegments(const std::string& jpeg, int marker, size_t payload, int count) {
    const std::vector<Segment> segments = Segments(jpeg);
    std::string segment;
    size_t at = 2;  // after SOI
    if (marker == 0xDB || marker == 0xC4) {
        // A copy of the file's first table of that kind, right after it: it
        // defines again what is already defined.
        for (const Segment& s : segments)
            if (s.marker == marker) {
                segment = jpeg.substr(s.begin, s.header - s.begin);
                at = s.header;
                break;
            }
        if (segment.empty()) return std::string();
    } else if (marker == 0xDD) {
        segment = Segment16(marker, std::string(2, '\0'));  // restart interval 0: none
        for (const Segment& s : segments)
            if (s.marker == 0xDA) at = s.begin;
    } else {
        segment = Segment16(marker, std::string(payload, 'x'));
    }
    std::string out = jpeg.substr(0, at);
    out.reserve(jpeg.size() + segment.size() * (size_t)count);
    for (int i = 0; i < count; ++i) out += segment;
    return out + jpeg.substr(at);
}

// ---- PNG ---------------------------------------------------------------------

namespace {

// Appends v as four big-endian bytes, as PNG stores lengths and CRCs.
void Put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += (char)(unsigned char)(v >> shift);
}

// Samples per pixel for PNG colour types: grey 0 and palette 3 have 1, grey with alpha 4 has 2,
// RGB 2 has 3, and 6 or any other value has 4.
int Channels(int colourType) {
    switch (colourType) {
        case 0:
        case 3:
            return 1;
        case 2:
            return 3;
        case 4:
            return 2;
        default:
            return 4;
    }
}

// Bits rounded up to whole bytes: 4096 columns of 16-bit RGBA take 32,768 bytes, and 10 columns of
// 1-bit grey take (10+7)/8 = 2.
size_t RowBytes(const PngRecipe& recipe, size_t columns) {
    return (columns * (size_t)Channels(recipe.colourType) * (size_t)recipe.bitDepth + 7) / 8;
}

// The zlib stream of `rows` followed by `extraZeros` zero bytes, made piece by piece.
std::string Deflate(const std::string& rows, size_t extraZeros, int level) {
    z_stream z{};
    deflateInit(&z, level);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    // One 1 MB block of zeros is fed over and over, so extraZeros of 64 MB never needs a 64 MB
    // buffer.
    const std::string zeros(1 << 20, '\0');
    // Drains output while each call fills the 64 KB buffer. On the last feed it keeps calling
    // Z_FINISH until the stream ends.
    auto feed = [&](const std::string& data, size_t count, bool last) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = (uInt)count;
        int status;
        do {
            z.next_out = buffer.data();
            z.avail_out = (uInt)buffer.size();
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    };
    for (size_t fed = 0; fed < rows.size();) {
        // Rows go in slices of at most 1 MB, so each count fits zlib's uInt.
        const size_t n = std::min<size_t>(rows.size() - fed, 1 << 20);
        feed(rows.substr(fed, n), n, false);
        fed += n;
    }
    for (size_t left = extraZeros; left > 0;) {
        const size_t n = std::min(left, zeros.size());
        feed(zeros, n, false);
        left -= n;
    }
    feed(std::string(), 0, true);
    deflateEnd(&z);
    return out;
}

// Signature, then IHDR with compression and filter methods 0 and the interlace flag. Palette
// images get 2^depth entries cut from a 256-entry ramp: depth 4 keeps 16 entries, 48 bytes.
std::string Header(const PngRecipe& recipe) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, (uint32_t)recipe.width);
    Put32(ihdr, (uint32_t)recipe.height);
    ihdr += {(char)recipe.bitDepth, (char)recipe.colourType, 0, 0, (char)(recipe.interlaced ? 1 : 0)};
    png += PngChunk("IHDR", ihdr);
    if (recipe.colourType == 3) {
        std::string palette;
        for (int i = 0; i < 256; ++i) palette += {(char)i, (char)(255 - i), (char)(i / 2)};
        png += PngChunk("PLTE", palette.substr(0, 3 * ((size_t)1 << std::min(recipe.bitDepth, 8))));
    }
    return png;
}

// Cuts the stream into `piece`-byte IDATs and puts `empties` zero-length IDATs after each one; an
// empty stream gives no IDAT at all.
std::string Idats(const std::string& stream, size_t piece, int empties = 0) {
    std::string out;
    for (size_t at = 0; at < stream.size(); at += piece) {
        out += PngChunk("IDAT", stream.substr(at, piece));
        for (int i = 0; i < empties; ++i) out += PngChunk("IDAT", "");
    }
    return out;
}

// The IEND chunk is built on first use and shared after that.
const std::string& End() {
    static const std::string iend = PngChunk("IEND", "");
    return iend;
}

}  // namespace

// Length, type, data, then a CRC-32 taken over the type and the data, not the length.
std::string PngChunk(const char type[4], const std::string& data) {
    std::string chunk;
    Put32(chunk, (uint32_t)data.size());
    chunk.append(type, 4);
    chunk += data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), (uInt)data.size());
    Put32(chunk, (uint32_t)crc);
    return chunk;
}

std::string Zlib(const std::string& data, int level) { return Deflate(data, 0, level); }

// Each row starts with filter byte 0 (None), so the bytes after it are the samples as they are.
// Interlaced images give seven Adam7 passes, and a pass with no pixel in the image is skipped.
// Width 10 in pass 1 (x0 4, dx 8) has (10-4+7)/8 = 1 column.
std::string PngRows(const PngRecipe& recipe) {
    // Adam7: the first column and row of each pass, and its steps.
    static const int kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    std::string rows;
    Noise noise;
    const int passes = recipe.interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int x0 = recipe.interlaced ? kX0[pass] : 0, y0 = recipe.interlaced ? kY0[pass] : 0;
        const int dx = recipe.interlaced ? kDx[pass] : 1, dy = recipe.interlaced ? kDy[pass] : 1;
        if (recipe.width <= x0 || recipe.height <= y0) continue;
        const size_t columns = (size_t)(recipe.width - x0 + dx - 1) / dx;
        const size_t bytes = RowBytes(recipe, columns);
        for (int y = y0; y < recipe.height; y += dy) {
            rows += '\0';
            if (recipe.picture == Picture::Flat) {
                rows.append(bytes, '\0');
                continue;
            }
            // Non-flat pictures fill every byte from channel 0, with x taken from the byte's
            // position: at depth 8, byte i gives x = i % width.
            for (size_t i = 0; i < bytes; ++i)
                rows += (char)Sample(recipe.picture, (int)(i * 8 / (size_t)recipe.bitDepth) % recipe.width, y, 0,
                                     recipe.width, recipe.height, noise);
        }
    }
    return rows;
}

// chunksBeforeIdat goes after IHDR and any PLTE, before the image data.
std::string EncodePng(const PngRecipe& recipe, const std::string& chunksBeforeIdat) {
    return Header(recipe) + chunksBeforeIdat + Idats(Zlib(PngRows(recipe), recipe.level), recipe.idatBytes) + End();
}

// InLastIdat puts the stray bytes after the end of the zlib stream inside the single IDAT;
// otherwise they form one more IDAT after the image data.
std::string PngWithStrayBytes(const PngRecipe& recipe, const std::string& stray, Stray where) {
    const std::string stream = Zlib(PngRows(recipe), recipe.level);
    if (where == Stray::InLastIdat)
        return Header(recipe) + Idats(stream + stray, stream.size() + stray.size()) + End();
    return Header(recipe) + Idats(stream, stream.size()) + PngChunk("IDAT", stray) + End();
}

// The stream holds the image rows plus `extra` zero bytes, deflated at level 9, so it inflates
// past the image's size.
std::string PngWithOverlongData(const PngRecipe& recipe, size_t extra) {
    return Header(recipe) + Idats(Deflate(PngRows(recipe), extra, 9), recipe.idatBytes) + End();
}

std::string PngWithTinyIdats(const PngRecipe& recipe, size_t piece, int empties) {
    return Header(recipe) + Idats(Zlib(PngRows(recipe), recipe.level), piece, empties) + End();
}

// Builds one chunk and repeats it `count` times before the image data. zTXt and iCCP hold a
// keyword, a null, method 0 and `inflated` deflated zeros; iTXt adds the compressed flag and empty
// language and translated keyword; sPLT holds a name, depth 8 and 6-byte entries (6 x 4096 gives
// 4096 entries); tEXt holds plain text; any other type holds raw zeros.
std::string PngWithChunks(const PngRecipe& recipe, const char type[4], int count, size_t inflated) {
    const std::string t(type, 4);
    const std::string zeros(inflated, '\0');
    std::string data;
    if (t == "zTXt") {
        data = std::string("Comment\0\0", 9) + Deflate(std::string(), inflated, 9);
    } else if (t == "iTXt") {
        data = std::string("Comment\0\1\0\0\0", 12) + Deflate(std::string(), inflated, 9);
    } else if (t == "iCCP") {
        data = std::string("profile\0\0", 9) + Deflate(std::string(), inflated, 9);
    } else if (t == "sPLT") {
        data = std::string("palette\0\x08", 9) + std::string(inflated / 6 * 6, '\x10');
    } else if (t == "tEXt") {
        data = std::string("Comment\0", 8) + std::string(inflated, 'x');
    } else {
        data = zeros;
    }
    const std::string chunk = PngChunk(type, data);
    std::string chunks;
    chunks.reserve(chunk.size() * (size_t)count);
    for (int i = 0; i < count; ++i) chunks += chunk;
    return EncodePng(recipe, chunks);
}

// ---- classes -----------------------------------------------------------------

namespace {

// An 8192x2048 JPEG recipe; every other field keeps its JpegRecipe default.
JpegRecipe Cap(int components, Picture picture) {
    JpegRecipe recipe;
    recipe.width = 8192, recipe.height = 2048, recipe.components = components, recipe.picture = picture;
    return recipe;
}

// A 4096x4096 flat PNG recipe, so its rows are zeros and compress to little.
PngRecipe PngCap(int colourType, int bitDepth) {
    PngRecipe recipe;
    recipe.width = 4096, recipe.height = 4096, recipe.colourType = colourType, recipe.bitDepth = bitDepth;
    recipe.picture = Picture::Flat;
    return recipe;
}

PngRecipe SmallPng() {
    PngRecipe recipe;
    recipe.width = 32, recipe.height = 32;
    return recipe;
}

JpegRecipe SmallJpeg() {
    JpegRecipe recipe;
    recipe.width = 64, recipe.height = 64;
    return recipe;
}

}  // namespace

// The list is built once, on first call; each maker lambda runs only when a caller invokes it.
const std::vector<ImageClass>& ImageClasses() {
    static const std::vector<ImageClass> classes = {
        {"jpeg_repeated_scan",
         "progressive 8192x2048 colour, flat, its last scan written again up to 499 scans",
         [] {
             JpegRecipe recipe = Cap(3, Picture::Flat);
             recipe.scans = SimpleProgression(3);
             // SimpleProgression(3) has 10 scans, and 489 copies of the last one make 499.
             return JpegRepeatLastScan(EncodeJpeg(recipe), 489);
         }},
        {"jpeg_every_bit_scan",
         "progressive 8192x2048 grey, every coefficient refined one bit a scan: 704 scans",
         [] { return JpegEveryBitItsOwnScan(8192, 2048, 1, false); }},
        {"jpeg_arithmetic_every_bit_scan", "the same, arithmetic-coded",
         [] { return JpegEveryBitItsOwnScan(8192, 2048, 1, true); }},
        {"jpeg_many_small_scans",
         "progressive 256x256 grey, every coefficient refined one bit a scan: 704 scans",
         [] { return JpegEveryBitItsOwnScan(256, 256, 1, false); }},
        {"jpeg_sequential_rescan",
         "sequential 8192x2048 colour in separate scans, flat, the luma scan written 10 times more",
         [] {
             JpegRecipe recipe = Cap(3, Picture::Flat);
             recipe.scans = SequentialScans(3);
             return JpegRepeatFirstScan(EncodeJpeg(recipe), 10);
         }},
        {"jpeg_app_segments", "64x64 baseline with 64 APP1 segments of 65,533 bytes",
         [] { return JpegWithSegments(EncodeJpeg(SmallJpeg()), 0xE1, 65533, 64); }},
        {"jpeg_empty_segments", "64x64 baseline with 500,000 empty COM segments",
         [] { return JpegWithSegments(EncodeJpeg(SmallJpeg()), 0xFE, 0, 500000); }},
        {"jpeg_tables",
         "64x64 baseline with its Huffman table defined 20,000 times and its quantisation table 20,000 times",
         [] {
             // Huffman copies go after the first DHT, and quantisation copies after the first DQT
             // of that result.
             return JpegWithSegments(JpegWithSegments(EncodeJpeg(SmallJpeg()), 0xC4, 0, 20000), 0xDB, 0,
                                     20000);
         }},
        {"jpeg_restarts", "baseline 4096x4096 colour with a restart marker after every MCU",
         [] {
             JpegRecipe recipe;
             recipe.width = recipe.height = 4096;
             recipe.restartInterval = 1;
             return EncodeJpeg(recipe);
         }},
        {"jpeg_cmyk_progressive",
         "progressive 4096x4096 CMYK, no subsampling: the largest coefficient buffer",
         [] {
             JpegRecipe recipe;
             recipe.width = recipe.height = 4096, recipe.components = 4;
             recipe.hSampling = recipe.vSampling = 1;
             recipe.scans = SimpleProgression(4);
             return EncodeJpeg(recipe);
         }},
        {"jpeg_cut_short", "progressive 8192x2048 colour, cut after its first scan",
         [] {
             JpegRecipe recipe = Cap(3, Picture::Smooth);
             recipe.scans = SimpleProgression(3);
             const std::string whole = EncodeJpeg(recipe);
             const std::vector<Segment> segments = Segments(whole);
             // Cuts the file at the end of its first scan's data, so later scans and EOI are gone.
             for (const Segment& s : segments)
                 if (s.marker == 0xDA) return whole.substr(0, s.end);
             return std::string();
         }},
        {"png_stray_idat",
         "32x32 RGB whose image data is followed by one more IDAT chunk of 4,096 stray bytes",
         [] { return PngWithStrayBytes(SmallPng(), std::string(4096, 'x'), Stray::InOwnIdat); }},
        {"png_overlong_data", "4096x4096 grey whose image data inflates to 64 MB more than the image",
         [] { return PngWithOverlongData(PngCap(0, 8), (size_t)64 << 20); }},
        {"png_tiny_idats",
         "4096x4096 grey, its image data in 1-byte IDAT chunks each followed by an empty one",
         [] { return PngWithTinyIdats(PngCap(0, 8), 1, 1); }},
        {"png_text_chunks", "32x32 RGB with 200,000 tEXt chunks",
         [] { return PngWithChunks(SmallPng(), "tEXt", 200000, 1); }},
        {"png_ztxt_bombs", "32x32 RGB with 256 zTXt chunks, each inflating to 16 MB",
         [] { return PngWithChunks(SmallPng(), "zTXt", 256, (size_t)16 << 20); }},
        {"png_iccp_bombs", "32x32 RGB with 256 iCCP chunks, each inflating to 16 MB",
         [] { return PngWithChunks(SmallPng(), "iCCP", 256, (size_t)16 << 20); }},
        {"png_itxt_bombs", "32x32 RGB with 256 iTXt chunks, each inflating to 16 MB",
         [] { return PngWithChunks(SmallPng(), "iTXt", 256, (size_t)16 << 20); }},
        {"png_splt_chunks", "32x32 RGB with 100 sPLT chunks of 4,096 entries",
         [] { return PngWithChunks(SmallPng(), "sPLT", 100, 6 * 4096); }},
        {"png_interlaced_cap", "interlaced 4096x4096 16-bit RGBA, flat",
         [] {
             PngRecipe recipe = PngCap(6, 16);
             recipe.interlaced = true;
             return EncodePng(recipe);
         }},
        {"png_cut_short", "4096x4096 RGBA whose image data stops after its first 16 KB",
         [] {
             // The header claims 4096x4096, but the data comes from 4 noise rows of 1+16,384
             // bytes, 65,540 raw bytes; only the first 16,384 bytes of their stream are kept, in
             // one IDAT.
             PngRecipe recipe = PngCap(6, 8), firstRows = recipe;
             firstRows.height = 4, firstRows.picture = Picture::Noise;
             const std::string stream = Zlib(PngRows(firstRows), 9);
             return Header(recipe) + Idats(stream.substr(0, 16384), 16384) + End();
         }},
    };
    return classes;
}

// A file that starts with the PNG signature gets a PNG back; anything else gets a JPEG.
std::string OrdinaryImageLike(const std::string& like, size_t bytes) {
    const bool png = like.size() >= 8 && like.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    // Noise costs about the same number of bytes a pixel at any size; a
    // sample tells how many.
    const int sampleSide = 128;
    auto make = [&](int w, int h) {
        if (png) {
            PngRecipe recipe;
            recipe.width = w, recipe.height = h, recipe.picture = Picture::Noise, recipe.level = 6;
            return EncodePng(recipe);
        }
        JpegRecipe recipe;
        recipe.width = w, recipe.height = h, recipe.picture = Picture::Noise, recipe.quality = 90;
        return EncodeJpeg(recipe);
    };
    // Bytes per pixel, measured on a 128x128 noise sample in the chosen format.
    const double perPixel = (double)make(sampleSide, sampleSide).size() / (sampleSide * sampleSide);
    // For perPixel 3 and 3,000,000 bytes, side is sqrt(1,000,000) = 1000, giving 1000x1000. At the
    // 4096 cap the height is cut down instead, to bytes / perPixel / 4096, and is never below 8.
    int side = (int)std::sqrt((double)bytes / perPixel);
    side = std::max(8, std::min(side, 4096));
    int height = side;
    if (side == 4096) height = std::min(4096, (int)((double)bytes / perPixel / 4096));
    return make(side, std::max(8, height));
}

}  // namespace hostile
