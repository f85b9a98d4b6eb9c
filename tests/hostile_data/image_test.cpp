// Hostile PNG and JPEG files (tools/hostile/image_files.h) cost what their
// picture warrants: decoded on their own, each is held by counters to the
// work and memory its header legitimately implies; put in the place of the
// game's textures, the game still starts, goes through every screen, prints
// a bounded number of lines and decodes each broken file once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/d3dx9/d3dx9_image.h"
#include "platform/win32/report_lines.h"
#include "support/alloc_counter.h"
#include "support/data_run.h"
#include "tools/hostile/image_files.h"

namespace {

// The work a JPEG's scans may ask for, in MCUs: 100 scans of a picture at
// the pixel cap, one MCU a block.
constexpr uint64_t kMaxMcus = 100 * (uint64_t)(d3dx9::kMaxImagePixels / 64);
constexpr size_t kMB = 1 << 20;

const std::string& FileOf(const std::string& name) {
    static std::map<std::string, std::string> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    for (const hostile::ImageClass& c : hostile::ImageClasses())
        if (name == c.name) return made[name] = c.make();
    static const std::string none;
    return none;
}

uint32_t Get(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | (unsigned char)s[at + (size_t)i];
    return v;
}

// What a file's header asks for: its pixels, and for a JPEG the samples of
// its components (two bytes of coefficients each when it has several scans).
struct Header {
    uint64_t pixels = 0;
    uint64_t samples = 0;
    uint64_t inflated = 0;  // a PNG's filtered rows, every pass
};

Header ReadHeader(const std::string& file) {
    Header h;
    if (file.compare(1, 3, "PNG") == 0) {
        const uint32_t w = Get(file, 16, 4), h2 = Get(file, 20, 4);
        const int depth = (unsigned char)file[24], type = (unsigned char)file[25], interlaced = file[28];
        const int channels[] = {1, 0, 3, 1, 2, 0, 4};
        const uint64_t bits = (uint64_t)depth * channels[type];
        h.pixels = (uint64_t)w * h2;
        // Every pass has at most every row; a filter byte each.
        h.inflated = (uint64_t)h2 * (interlaced ? 7 : 1) * (1 + (w * bits + 7) / 8);
        return h;
    }
    for (size_t pos = 2; pos + 10 < file.size() && (unsigned char)file[pos] == 0xFF;) {
        const int marker = (unsigned char)file[pos + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const uint32_t height = Get(file, pos + 5, 2), width = Get(file, pos + 7, 2);
            const int components = (unsigned char)file[pos + 9];
            h.pixels = (uint64_t)width * height;
            // Every component at most the picture's size, padded to 32-pixel MCUs.
            h.samples = (uint64_t)components * (width + 31) * (height + 31);
            return h;
        }
        pos += 2 + Get(file, pos + 2, 2);
    }
    return h;
}

struct Expected {
    const char* name;
    const char* reason;  // empty for a file that loads
    bool beforePixels;   // refused before the pixels are allocated
};

// Each class of generator, what becomes of it, and for the refused ones why.
const Expected kExpected[] = {
    {"jpeg_repeated_scan", "Inconsistent progression sequence", true},
    {"jpeg_every_bit_scan", "more decoding than 100 scans", true},
    {"jpeg_arithmetic_every_bit_scan", "more decoding than 100 scans", true},
    {"jpeg_many_small_scans", "more than 500 scans", true},
    {"jpeg_sequential_rescan", "component 0 is coded in more than one scan", true},
    {"jpeg_app_segments", "", false},
    {"jpeg_empty_segments", "", false},
    {"jpeg_tables", "", false},
    {"jpeg_restarts", "", false},
    {"jpeg_cmyk_progressive", "", false},
    {"jpeg_cut_short", "Premature end of JPEG file", true},
    {"png_stray_idat", "IDAT: Extra compressed data", true},
    {"png_overlong_data", "IDAT: Too much image data", true},
    {"png_tiny_idats", "", false},
    {"png_text_chunks", "", false},
    {"png_ztxt_bombs", "", false},
    {"png_iccp_bombs", "", false},
    {"png_itxt_bombs", "", false},
    {"png_splt_chunks", "", false},
    {"png_interlaced_cap", "", false},
    {"png_cut_short", "Not enough image data", true},
};

TEST(HostileImages, EachClassCostsWhatItsHeaderWarrants) {
    ASSERT_EQ(std::size(kExpected), hostile::ImageClasses().size()) << "a class without its expectation";
    for (const Expected& want : kExpected) {
        const std::string& file = FileOf(want.name);
        ASSERT_FALSE(file.empty()) << want.name;
        const Header header = ReadHeader(file);
        ASSERT_GT(header.pixels, 0u) << want.name;
        const bool png = header.samples == 0;

        d3dx9::ResetImageCounters();
        reportstest::Reset();
        alloccount::Scope memory;
        d3dx9::DecodedImage image;
        std::string error;
        const bool ok = d3dx9::DecodeImage(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                           image, error);
        const d3dx9::ImageCounters costs = d3dx9::GetImageCounters();

        if (*want.reason) {
            EXPECT_FALSE(ok) << want.name;
            EXPECT_NE(error.find(want.reason), std::string::npos) << want.name << ": " << error;
        } else {
            EXPECT_TRUE(ok) << want.name << ": " << error;
            EXPECT_EQ(image.argb.size(), header.pixels) << want.name;
        }
        // Work: scans counted as they begin and capped, their MCUs too; a
        // PNG's image data inflated no further than the image it holds.
        EXPECT_LE(costs.jpegScans, 500u) << want.name;
        EXPECT_LE(costs.jpegMcus, kMaxMcus) << want.name;
        EXPECT_LE(costs.pngInflated, header.inflated + 16384) << want.name;
        // Memory: the pixels (unless refused before them), the coefficients
        // of the components, and a little for the libraries' rows and tables.
        const uint64_t library = png ? 1 * kMB : 2 * header.samples + 4 * kMB;
        EXPECT_LE(costs.libraryPeakBytes, library) << want.name;
        const uint64_t pixels = want.beforePixels ? 0 : 4 * header.pixels;
        EXPECT_LE(memory.PeakAbove(), pixels + costs.libraryPeakBytes + kMB) << want.name;
        // Nothing is printed by decoding; the caller reports a refusal once.
        EXPECT_EQ(reportstest::GetCounters().printed, 0u) << want.name;
    }
}

// Progressive files of up to 100 scans, as an encoder may write them, load
// at the pixel cap with the pixels of the same picture written in one scan.
TEST(HostileImages, ConformantProgressionsOfAHundredScansAtThePixelCapLoad) {
    struct Case {
        const char* name;
        int components;
        bool arithmetic;
    } cases[] = {{"colour, no subsampling, Huffman", 3, false}, {"grey, arithmetic", 1, true}};
    for (const Case& c : cases) {
        hostile::JpegRecipe recipe;
        recipe.width = 8192, recipe.height = 2048, recipe.components = c.components, recipe.arithmetic = c.arithmetic;
        recipe.hSampling = recipe.vSampling = 1;
        const std::string oneScan = hostile::EncodeJpeg(recipe);
        recipe.scans = hostile::ConformantProgression(c.components, 100);
        const std::string progressive = hostile::EncodeJpeg(recipe);
        ASSERT_FALSE(oneScan.empty() || progressive.empty()) << c.name;

        d3dx9::DecodedImage want, got;
        std::string error;
        ASSERT_TRUE(d3dx9::DecodeImage(reinterpret_cast<const unsigned char*>(oneScan.data()), oneScan.size(),
                                       want, error))
            << c.name << ": " << error;
        d3dx9::ResetImageCounters();
        ASSERT_TRUE(d3dx9::DecodeImage(reinterpret_cast<const unsigned char*>(progressive.data()),
                                       progressive.size(), got, error))
            << c.name << ": " << error;
        EXPECT_EQ(d3dx9::GetImageCounters().jpegScans, 100u) << c.name;
        EXPECT_TRUE(got.argb == want.argb) << c.name;
    }
}

// ---- in the game -----------------------------------------------------------

struct GameCase {
    const char* file;   // the game's texture replaced
    const char* klass;  // by a file of that class
};

const GameCase kGameCases[] = {
    {"data/TEXTURE/sky000.jpg", "jpeg_every_bit_scan"},     // loads when a game starts
    {"data/TEXTURE/kusa.jpg", "jpeg_repeated_scan"},        // likewise
    {"data/TEXTURE/BG/WtoBline.png", "png_overlong_data"},  // named by every particle the title makes
    {"data/TEXTURE/BG/WtoBline.png", "png_stray_idat"},     // likewise
    {"data/TEXTURE/BG/WtoB.png", "png_interlaced_cap"},     // the backdrop of the title and result
    {"data/TEXTURE/whiteCircle.png", "png_ztxt_bombs"},     // the title's circle
};

TEST(HostileImagesInTheGame, TheGameRunsEveryScreenAndDecodesEachBrokenFileOnce) {
    d3dx9::ResetImageCounters();
    const datarun::Costs own = datarun::GameFolder().Run();
    const d3dx9::ImageCounters ownDecoding = d3dx9::GetImageCounters();
    ASSERT_EQ(own.result, 0);

    for (const GameCase& c : kGameCases) {
        const std::string what = std::string(c.file) + " as " + c.klass;
        const std::string& file = FileOf(c.klass);
        ASSERT_FALSE(file.empty()) << what;
        datarun::GameFolder folder;
        folder.Write(c.file, file);
        d3dx9::ResetImageCounters();
        const datarun::Costs costs = folder.Run();
        const d3dx9::ImageCounters decoding = d3dx9::GetImageCounters();

        EXPECT_EQ(costs.result, 0) << what;
        EXPECT_EQ(costs.screens, own.screens) << what;
        // A refused texture is asked for again on every frame that needs it;
        // it is decoded once, and its lines are collapsed.
        EXPECT_LE(decoding.files, ownDecoding.files) << what;
        EXPECT_LE(decoding.jpegMcus, ownDecoding.jpegMcus + kMaxMcus) << what;
        EXPECT_LE(costs.linesPrinted, 60u) << what << "\n" << costs.stderrText;
        // Memory: what the game's own data takes, and the hostile picture's
        // pixels twice (decoded, and in the texture) with its coefficients.
        const Header header = ReadHeader(file);
        EXPECT_LE(costs.peakBytes, own.peakBytes + 8 * header.pixels + 2 * header.samples + 8 * kMB) << what;
        EXPECT_LE(costs.gameCallsPerStep, own.gameCallsPerStep * 1.05 + 1) << what;
        std::printf("%s: %llu lines, %llu decodes, peak %.1f MB above the game's own %.1f MB\n", what.c_str(),
                    (unsigned long long)costs.linesPrinted, (unsigned long long)decoding.files,
                    (double)(costs.peakBytes - std::min(costs.peakBytes, own.peakBytes)) / kMB,
                    (double)own.peakBytes / kMB);
    }
}

}  // namespace
