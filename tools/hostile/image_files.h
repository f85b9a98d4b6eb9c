// Hostile but well-formed PNG and JPEG files, and ordinary ones to hold
// them against. Every file here is valid in its format (chunk CRCs, zlib
// checksums, Huffman tables, marker lengths are right); what makes one
// hostile is a count, a size or a repetition that asks the decoder for work
// or memory out of proportion to the file's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hostile {

// ---- JPEG ------------------------------------------------------------------

// One scan of a progression: the components it codes (indices into the
// frame), the spectral band Ss..Se and the successive-approximation bits.
struct JpegScan {
    std::vector<int> components;
    int ss = 0, se = 63, ah = 0, al = 0;
};

enum class Picture {
    Flat,    // mid-grey: every DCT coefficient is zero
    Smooth,  // a gentle gradient: almost every AC coefficient is zero
    Noise,   // every coefficient busy: the size of an ordinary photograph
};

// What a generated JPEG is made of.
struct JpegRecipe {
    int width = 64, height = 64;
    int components = 3;                // 1 grey, 3 YCbCr, 4 CMYK
    int hSampling = 2, vSampling = 2;  // of the first component; the others 1 x 1
    int quality = 90;
    bool arithmetic = false;
    int restartInterval = 0;  // in MCUs; 0 for none
    Picture picture = Picture::Smooth;
    std::vector<JpegScan> scans;  // empty: one sequential scan of every component
};

// Encoded by libjpeg, which checks that the progression is consistent.
std::string EncodeJpeg(const JpegRecipe& recipe);

// libjpeg's own progression for that many components (10 scans for colour).
std::vector<JpegScan> SimpleProgression(int components);
// A consistent progression of exactly `scans` scans (at least 2 + 2 a component):
// DC in two interleaved scans, each component's AC band cut in pieces, each
// piece coded in two halves of its bits.
std::vector<JpegScan> ConformantProgression(int components, int scans);
// Sequential, one scan for each component.
std::vector<JpegScan> SequentialScans(int components);

// The longest consistent progression, of a flat picture: every coefficient
// of every component in scans of its own, one bit at a time (704 scans for
// grey), each scan a pass over the image.
std::string JpegEveryBitItsOwnScan(int width, int height, int components, bool arithmetic);

// The file with its last scan (header and data) written `repeats` more times
// before the end marker: every copy refines bits that are already whole, an
// inconsistent progression whose every scan costs a pass over the image.
std::string JpegRepeatLastScan(const std::string& jpeg, int repeats);
// The file with the scan of its first component written again `repeats`
// times; for a sequential file of separate scans.
std::string JpegRepeatFirstScan(const std::string& jpeg, int repeats);
// The file with `count` segments of `marker` (0xE0..0xEF, 0xFE, 0xDB, 0xC4,
// 0xDD) and `payload` bytes each inserted before its first scan; for DQT,
// DHT and DRI the payload is a valid table copied from the file itself.
std::string JpegWithSegments(const std::string& jpeg, int marker, size_t payload, int count);

// ---- PNG -------------------------------------------------------------------

// What a generated PNG is made of.
struct PngRecipe {
    int width = 64, height = 64;
    int bitDepth = 8;
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced = false;
    Picture picture = Picture::Smooth;
    int level = 9;             // zlib compression level
    size_t idatBytes = 65536;  // the most image data in one IDAT chunk
};

// The filtered rows (every pass of an interlaced image), each starting with its filter byte.
std::string PngRows(const PngRecipe& recipe);
// A PNG with real CRCs and zlib checksums; `chunksBeforeIdat` are inserted
// after IHDR (and PLTE) as they are, each a whole chunk.
std::string EncodePng(const PngRecipe& recipe, const std::string& chunksBeforeIdat = "");
// One chunk: length, type, data, CRC.
std::string PngChunk(const char type[4], const std::string& data);
// `data` deflated into a zlib stream.
std::string Zlib(const std::string& data, int level = 9);

// Where stray bytes after the end of the compressed image stream sit.
enum class Stray { InLastIdat, InOwnIdat };
std::string PngWithStrayBytes(const PngRecipe& recipe, const std::string& stray, Stray where);
// The image data as a zlib stream holding `extra` more zero bytes than the
// image takes: a few KB that inflate to far more than the picture.
std::string PngWithOverlongData(const PngRecipe& recipe, size_t extra);
// The image data cut into IDAT chunks of `piece` bytes, each followed by
// `empties` empty IDAT chunks.
std::string PngWithTinyIdats(const PngRecipe& recipe, size_t piece, int empties);
// `count` ancillary chunks of `type` before the image data; zTXt, iTXt and
// iCCP carry a zlib stream inflating to `inflated` bytes, the others
// `inflated` bytes of text.
std::string PngWithChunks(const PngRecipe& recipe, const char type[4], int count, size_t inflated);

// ---- classes of hostile file, for benchmarks and before/after figures ------

struct ImageClass {
    const char* name;
    const char* what;
    std::string (*make)();
};
const std::vector<ImageClass>& ImageClasses();

// A photograph-like file of about `bytes` bytes in the same format as `like`
// (a JPEG or a PNG): the ordinary file a hostile one is held against.
std::string OrdinaryImageLike(const std::string& like, size_t bytes);

}  // namespace hostile
