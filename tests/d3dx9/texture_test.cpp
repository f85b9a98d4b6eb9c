// Image decoding and D3DXCreateTextureFromFileA on an in-memory device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "d3dx9/fake_device.h"
#include "d3dx9/png_chunks.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/d3dx9_image.h"
#include "platform/win32/report_lines.h"
#include "support/alloc_counter.h"
#include "tools/hostile/hostile_common.h"
#include "tools/hostile/image_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Serves as the stb_image_write callback: each piece the encoder emits is appended, in order, to
// the Bytes passed as context, so the whole file builds up in memory and never touches disk.
void AppendWrite(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

// Pixels are packed rows of comp 8-bit channels each, so the stride is w * comp; a 2x2 grey image,
// for example, needs exactly 4 bytes with a stride of 2.
Bytes EncodePng(int w, int h, int comp, const Bytes& pixels) {
    Bytes out;
    stbi_write_png_to_func(AppendWrite, &out, w, h, comp, pixels.data(), w * comp);
    return out;
}

// Quality 95 keeps flat areas close to their input; stbi_write_jpg takes no stride, so the pixel
// rows must be tightly packed.
Bytes EncodeJpg(int w, int h, int comp, const Bytes& pixels) {
    Bytes out;
    stbi_write_jpg_to_func(AppendWrite, &out, w, h, comp, pixels.data(), 95);
    return out;
}

// PNGs written by hand (png_chunks.h) cover the colour types the encoder
// above does not produce (palette, 16-bit).
using pngtest::HandPng;

// Each expected value is 0xAARRGGBB. Grey is copied into red, green and blue, and a format without
// alpha gets 0xFF.
struct DecodeCase {
    const char* name;
    Bytes file;
    std::vector<uint32_t> expected;  // 2x2, top row first
};

// The palette rows {0,0,1,0,2,0} are each a filter byte 0 followed by two indices. With tRNS
// {0x40}, only index 0 gets alpha 0x40; index 1, past the end of the tRNS entries, stays opaque.
// In the 16-bit case each channel keeps its high byte, so 0x8000 becomes 0x80 and the last pixel
// reads 0xFF808080.
TEST(D3DXImage, DecodesPngVariantsToArgbTopRowFirst) {
    const std::vector<DecodeCase> cases = {
        {"grey", EncodePng(2, 2, 1, {0, 255, 128, 64}), {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF404040}},
        {"grey+alpha",
         EncodePng(2, 2, 2, {10, 255, 20, 0, 30, 128, 40, 1}),
         {0xFF0A0A0A, 0x00141414, 0x801E1E1E, 0x01282828}},
        {"rgb",
         EncodePng(2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}),
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF010203}},
        {"rgba",
         EncodePng(2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6}),
         {0xFFFF0000, 0x8000FF00, 0x000000FF, 0x06090807}},
        {"palette",
         HandPng(2, 2, 8, 3, {0, 0, 1, 0, 2, 0}, {255, 0, 0, 0, 255, 0, 0, 0, 255}),
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000}},
        {"palette with transparency",
         HandPng(2, 2, 8, 3, {0, 0, 1, 0, 1, 0}, {255, 0, 0, 0, 255, 0}, {0x40}),
         {0x40FF0000, 0xFF00FF00, 0xFF00FF00, 0x40FF0000}},
        {"16-bit rgb",
         HandPng(2, 2, 16, 2, {0, 0xFF, 0xFF, 0, 0, 0,    0,    0,    0,    0xFF, 0xFF, 0,    0,  //
                               0, 0,    0,    0, 0, 0xFF, 0xFF, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}),
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080}},
    };
    // A single decoder is used for every case; the case name is streamed into each failure message
    // so it shows which variant broke.
    for (const DecodeCase& c : cases) {
        d3dx9::DecodedImage image;
        std::string error;
        // ASSERT stops at the first case that fails to decode, since checking the width or pixels
        // of a failed decode would mean nothing.
        ASSERT_TRUE(d3dx9::DecodeImage(c.file.data(), c.file.size(), image, error))
            << c.name << ": " << error;
        EXPECT_EQ(image.width, 2) << c.name;
        EXPECT_EQ(image.height, 2) << c.name;
        EXPECT_EQ(image.argb, c.expected) << c.name;
    }
}

// Each of the four 8-bit channels is compared on its own, at shifts 0, 8, 16 and 24. For example,
// 0xFFE4CAB0 against 0xFFE6C8B4 differs by 4, 2, 2 and 0, which passes at a tolerance of 6.
void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const char* what) {
    for (int shift = 0; shift < 32; shift += 8) {
        int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        EXPECT_LE(std::abs(a - e), tolerance)
            << what << std::hex << " actual " << actual << " expected " << expected;
    }
}

TEST(D3DXImage, DecodesJpegGreyAndColour) {
    // 16x16 blocks of flat colour survive compression closely.
    Bytes rgb, grey;
    // This draws four 16x16 quadrants. Top-left is r=230, g=200, b=180, which is 0xE6C8B4.
    // Top-right is 230, 40, 60, which is 0xE6283C. Bottom-left is 20, 200, 60, which is 0x14C83C.
    // The grey image is 200 (0xC8) on top and 50 (0x32) below.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool left = x < 16, top = y < 16;
            unsigned char r = top ? 230 : 20, g = left ? 200 : 40, b = (top == left) ? 180 : 60;
            rgb.insert(rgb.end(), {r, g, b});
            grey.push_back(top ? 200 : 50);
        }
    d3dx9::DecodedImage image;
    std::string error;
    Bytes jpg = EncodeJpg(32, 32, 3, rgb);
    ASSERT_TRUE(d3dx9::DecodeImage(jpg.data(), jpg.size(), image, error)) << error;
    ASSERT_EQ(image.width, 32);
    // The index is y * 32 + x. Sampling at 4 or 28 stays well inside a block, away from the
    // quadrant edges that compression blurs.
    ExpectNear(image.argb[4 * 32 + 4], 0xFFE6C8B4, 6, "top left");
    ExpectNear(image.argb[4 * 32 + 28], 0xFFE6283C, 6, "top right");
    ExpectNear(image.argb[28 * 32 + 4], 0xFF14C83C, 6, "bottom left");
    jpg = EncodeJpg(32, 32, 1, grey);
    ASSERT_TRUE(d3dx9::DecodeImage(jpg.data(), jpg.size(), image, error)) << error;
    ExpectNear(image.argb[4 * 32 + 4], 0xFFC8C8C8, 4, "grey top");
    ExpectNear(image.argb[28 * 32 + 4], 0xFF323232, 4, "grey bottom");
}

TEST(D3DXImage, RejectsTruncatedAndCorruptImages) {
    Bytes png = EncodePng(8, 8, 3, Bytes(8 * 8 * 3, 100));
    Bytes rgb(32 * 32 * 3);
    // Multiplying by 7 gives bytes that vary from pixel to pixel, so the JPEG has real coefficient
    // data to cut through.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (unsigned char)(i * 7);
    Bytes jpg = EncodeJpg(32, 32, 3, rgb);

    std::vector<std::pair<std::string, Bytes>> bad;
    // A cut at 0 gives an empty input and a cut at 4 lands inside the signature. A cut at 20 lands
    // inside IHDR. A cut at size - 12 removes exactly the 12-byte IEND chunk (length, type and
    // CRC). A cut at size - 1 breaks IEND's CRC.
    for (size_t cut : {size_t(0), size_t(4), size_t(20), png.size() / 2, png.size() - 12, png.size() - 1})
        bad.push_back({"png cut at " + std::to_string(cut), Bytes(png.begin(), png.begin() + cut)});
    for (size_t cut : {size_t(3), size_t(100), jpg.size() / 2, jpg.size() - 2})
        bad.push_back({"jpg cut at " + std::to_string(cut), Bytes(jpg.begin(), jpg.begin() + cut)});
    Bytes corruptZlib = png;
    // The offset is 8 bytes of signature, plus 25 bytes for the whole IHDR chunk (4 + 4 + 13 + 4),
    // plus 8 bytes for IDAT's length and type, which gives 41.
    corruptZlib[8 + 25 + 8] ^= 0xFF;  // the first byte of the IDAT data: the zlib header
    bad.push_back({"corrupt zlib header", corruptZlib});
    bad.push_back({"text", Bytes{'h', 'e', 'l', 'l', 'o'}});
    // The header claims a width of 0, so the decoder must refuse it from the header alone; the row
    // bytes that follow never matter.
    bad.push_back({"zero width", HandPng(0, 2, 8, 2, {0, 1, 2, 3})});
    // PNG defines colour types 0, 2, 3, 4 and 6 only, so 7 is undefined.
    bad.push_back({"bad colour type", HandPng(1, 1, 8, 7, {0, 1, 2, 3})});
    // Each refusal must leave an error message and no pixels behind.
    for (const auto& [name, bytes] : bad) {
        d3dx9::DecodedImage image;
        std::string error;
        EXPECT_FALSE(d3dx9::DecodeImage(bytes.data(), bytes.size(), image, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(image.argb.empty()) << name;
    }
}

// Sizes are refused from the header, before any pixel memory is allocated:
// a few bytes could otherwise claim gigabytes.
TEST(D3DXImage, OversizedImagesAreRefusedFromTheirHeader) {
    Bytes rgb(32 * 32 * 3, 90);
    const Bytes jpg = EncodeJpg(32, 32, 3, rgb);
    // This patches the first SOF0 marker (FF C0). After the marker come a 2-byte length and the
    // precision, so the height sits at i+5..i+6 and the width at i+7..i+8. The i + 9 < size bound
    // keeps i+8 in range. An empty result means no SOF0 was found, which the ASSERT below catches.
    auto jpegOfSize = [&](int w, int h) {
        Bytes file = jpg;
        for (size_t i = 2; i + 9 < file.size(); ++i)
            if (file[i] == 0xFF && file[i + 1] == 0xC0) {  // frame header: length, precision, height, width
                file[i + 5] = (unsigned char)(h >> 8), file[i + 6] = (unsigned char)h;
                file[i + 7] = (unsigned char)(w >> 8), file[i + 8] = (unsigned char)w;
                return file;
            }
        return Bytes();
    };
    // The expected reason is matched as a substring of the error. 8000 x 8000 is 64,000,000
    // pixels; each side is under 8192, but the total is over 4096 x 4096 = 16,777,216, which is
    // why it is refused with a message different from the single-side cases.
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"PNG wider than 8192", HandPng(100000, 2, 8, 2, {0, 1, 2, 3}), "exceeds user limit"},
        {"PNG taller than 8192", HandPng(2, 9000, 8, 2, {0, 1, 2, 3}), "exceeds user limit"},
        {"PNG of more than 4096 x 4096 pixels", HandPng(8000, 8000, 8, 2, {0, 1, 2, 3}),
         "image size 8000x8000 is out of range"},
        {"JPEG wider than 8192", jpegOfSize(9000, 16), "image size 9000x16 is out of range"},
        {"JPEG of more than 4096 x 4096 pixels", jpegOfSize(8000, 8000),
         "image size 8000x8000 is out of range"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.name;
        d3dx9::DecodedImage image;
        std::string error;
        EXPECT_FALSE(d3dx9::DecodeImage(c.file.data(), c.file.size(), image, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(image.argb.empty()) << c.name;
    }
}

// Damage that the PNG format's own checks reveal (chunk CRCs, the zlib
// stream's checksum and length, the header's combinations), each refused
// with the reason libpng or zlib gives.
TEST(D3DXImage, DamagedPngsAreRefusedWithTheirReason) {
    using namespace pngtest;
    // Each row is filter byte 0 plus 3 RGB pixels, which is 10 bytes, so two rows make 20 bytes.
    const Bytes rows = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3x2 RGB
    const Bytes good = HandPng(3, 2, 8, 2, rows);
    // HandPng with no palette or tRNS writes IHDR, IDAT, IEND, so index 1 is the IDAT; the next
    // line checks that.
    const Bytes idat = Split(good)[1].second;
    ASSERT_EQ(Split(good)[1].first, "IDAT");
    // Rebuild writes fresh CRCs, so each case built this way breaks only what it names.
    auto with = [&](std::vector<std::pair<std::string, Bytes>> chunks) { return Rebuild(chunks); };
    const std::pair<std::string, Bytes> ihdr = {"IHDR", Ihdr(3, 2, 8, 2)}, iend = {"IEND", {}};

    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    std::vector<Case> cases;
    // Colour type 6 (RGBA) allows bit depths 8 and 16 only, so a depth of 1 is refused from the
    // header.
    cases.push_back({"colour type 6 at bit depth 1", HandPng(2, 2, 1, 6, {0, 0, 0, 0}),
                     "Invalid color type/bit depth combination"});
    Bytes badIhdrCrc = good;
    // Flipping the low bit of the first CRC byte is enough to make the CRC wrong.
    badIhdrCrc[FindChunk(good, "IHDR").Crc()] ^= 1;
    cases.push_back({"IHDR CRC", badIhdrCrc, "IHDR: CRC error"});
    Bytes badIdatCrc = good;
    badIdatCrc[FindChunk(good, "IDAT").Crc() + 3] ^= 0x80;
    cases.push_back({"IDAT CRC", badIdatCrc, "IDAT: CRC error"});
    Bytes text;
    // The tEXt chunk is built on its own, and flipping its last byte breaks its CRC. It is then
    // spliced in just before IDAT, which shows that a bad CRC on an ancillary chunk is still
    // refused.
    Chunk(text, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
    text.back() ^= 1;
    Bytes badTextCrc = good;
    badTextCrc.insert(badTextCrc.begin() + (long)FindChunk(good, "IDAT").offset, text.begin(), text.end());
    cases.push_back({"ancillary chunk CRC", badTextCrc, "tEXt: CRC error"});
    Bytes changedPixel = good;
    // Adding 7 skips StoredZlib's header bytes (2 for zlib, 1 for the block, 4 for LEN/NLEN), and
    // adding 4 more lands on raw byte 4, which is 40 in row 0. After FixCrc the chunk's CRC is
    // right again, so only the Adler-32 disagrees.
    changedPixel[FindChunk(good, "IDAT").Data() + 7 + 4] ^= 0x10;
    FixCrc(changedPixel, FindChunk(good, "IDAT"));
    cases.push_back({"a pixel changed, CRC made right", changedPixel, "IDAT: incorrect data check"});
    // The last 4 bytes of the stream are its Adler-32. Here they go into an IDAT of their own with
    // one bit flipped, so the check has to span chunk boundaries.
    Bytes adler(idat.end() - 4, idat.end());
    adler[3] ^= 1;
    cases.push_back({"a wrong Adler-32 alone in the last IDAT",
                     with({ihdr, {"IDAT", Bytes(idat.begin(), idat.end() - 4)}, {"IDAT", adler}, iend}),
                     "IDAT: incorrect data check"});
    // Data after the end of the stream is refused wherever it sits.
    Bytes extra = idat;
    // A single zero byte after the finished stream is enough to be refused.
    extra.push_back(0);
    cases.push_back({"data after the zlib stream, in its IDAT", with({ihdr, {"IDAT", extra}, iend}),
                     "IDAT: Extra compressed data"});
    cases.push_back({"data after the zlib stream, in an IDAT of its own",
                     with({ihdr, {"IDAT", idat}, {"IDAT", {0}}, iend}), "IDAT: Extra compressed data"});
    cases.push_back({"data after the zlib stream, after an empty IDAT",
                     with({ihdr, {"IDAT", idat}, {"IDAT", {}}, {"IDAT", {0}}, iend}),
                     "IDAT: Extra compressed data"});
    // This appends row 0 again, giving 30 bytes, which is three rows for an image of height 2.
    Bytes threeRows = rows;
    threeRows.insert(threeRows.end(), rows.begin(), rows.begin() + 10);
    cases.push_back({"more rows than the image has", with({ihdr, {"IDAT", StoredZlib(threeRows)}, iend}),
                     "IDAT: Too much image data"});
    // 10 bytes is one row where two are needed.
    cases.push_back({"too few rows",
                     with({ihdr, {"IDAT", StoredZlib(Bytes(rows.begin(), rows.begin() + 10))}, iend}),
                     "Not enough image data"});
    cases.push_back({"no image data", with({ihdr, iend}), "IEND: out of place"});
    // An uppercase first letter marks a chunk as critical, so an unknown ABCD chunk cannot be
    // skipped the way ancillary chunks are.
    cases.push_back({"unknown critical chunk", with({ihdr, {"ABCD", {1, 2}}, {"IDAT", idat}, iend}),
                     "ABCD: unhandled critical chunk"});

    d3dx9::DecodedImage image;
    std::string error;
    // The unedited file must decode first, so every failure below comes from its own edit alone.
    ASSERT_TRUE(d3dx9::DecodeImage(good.data(), good.size(), image, error)) << error;
    // Unlike the case with an empty IDAT followed by a zero byte, an empty trailing IDAT on its
    // own is accepted.
    const Bytes emptyIdatAfter = with({ihdr, {"IDAT", idat}, {"IDAT", {}}, iend});
    EXPECT_TRUE(d3dx9::DecodeImage(emptyIdatAfter.data(), emptyIdatAfter.size(), image, error))
        << "an empty IDAT chunk holds no data: " << error;
    // The image and error are reused from the successful decodes above, so the empty argb check
    // also proves that a failure clears pixels left over from an earlier decode.
    for (const Case& c : cases) {
        EXPECT_FALSE(d3dx9::DecodeImage(c.file.data(), c.file.size(), image, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(image.argb.empty()) << c.name;
    }
}

// Chunks that do not shape the pixels (colour profile, gamma, text) are
// skipped, so a malformed one with a sound CRC leaves the file readable, as
// ImageMagick reads it.
TEST(D3DXImage, MalformedChunksThatDoNotShapeThePixelsAreSkipped) {
    using namespace pngtest;
    const Bytes rows = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Bytes good = HandPng(3, 2, 8, 2, rows);
    d3dx9::DecodedImage want, got;
    std::string error;
    ASSERT_TRUE(d3dx9::DecodeImage(good.data(), good.size(), want, error)) << error;
    const std::pair<std::string, Bytes> chunks[] = {
        {"iCCP", {'s', 'R', 'G', 'B', 0, 0, 0x78, 0x01, 0xFF, 0xFF}},  // a profile that does not inflate
        {"gAMA", {0, 0, 0}},                                           // one byte short
        {"sRGB", {9}},                                                 // no such intent
        {"tEXt", {'n', 'o', ' ', 't', 'e', 'r', 'm', 'i', 'n', 'a', 't', 'o', 'r'}},
    };
    // Each chunk is inserted right after IHDR, and Rebuild gives it a sound CRC, so only its
    // contents are malformed.
    for (const auto& [type, data] : chunks) {
        std::vector<std::pair<std::string, Bytes>> parts = Split(good);
        parts.insert(parts.begin() + 1, {type, data});
        const Bytes file = Rebuild(parts);
        ASSERT_TRUE(d3dx9::DecodeImage(file.data(), file.size(), got, error)) << type << ": " << error;
        // The pixels must match the plain file exactly, which shows the malformed chunk changed
        // nothing.
        EXPECT_EQ(got.argb, want.argb) << type;
    }
}

// Each test gets a fresh fake device. TearDown requires every texture to have been released
// (liveTextures back to 0) before it releases the device.
class TextureFileTest : public ::testing::Test {
protected:
    void SetUp() override { device_ = new fakedev::Device(); }
    void TearDown() override {
        EXPECT_EQ(device_->liveTextures, 0);
        device_->Release();
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the path is returned.
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = ::testing::TempDir() + "d3dx9_tex_" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    fakedev::Device* device_ = nullptr;
};

TEST_F(TextureFileTest, CreatesOneManagedArgbLevelOfAnySize) {
    // 3 x 2, not a power of two; each texel distinct.
    Bytes rgba = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 128, 5, 0, 0, 128, 6, 0, 0, 0};
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, Write("odd.png", EncodePng(3, 2, 4, rgba)).c_str(), &tex),
              D3D_OK);
    ASSERT_NE(tex, nullptr);
    // The expected call reads width 3, height 2, 1 level, usage 0, format 21 and pool 1. In d3d9,
    // format 21 is D3DFMT_A8R8G8B8 and pool 1 is D3DPOOL_MANAGED.
    EXPECT_EQ(device_->log.back(), "CreateTexture(3,2,1,0,21,1)");
    auto* fake = static_cast<fakedev::Texture*>(tex);
    // Input RGBA (1,0,0,255) becomes 0xFF010000: alpha moves to the top byte and red follows it.
    EXPECT_EQ(fake->texels, (std::vector<uint32_t>{0xFF010000, 0xFF020000, 0xFF030000, 0x80040000, 0x80050000,
                                                   0x00060000}));
    tex->Release();
}

TEST_F(TextureFileTest, FailuresReturnAnErrorAndNoTexture) {
    // Starting from a non-null value proves that the call itself writes nullptr on failure.
    IDirect3DTexture9* tex = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, "no/such/file.png", &tex), E_FAIL);
    EXPECT_EQ(tex, nullptr);
    tex = reinterpret_cast<IDirect3DTexture9*>(1);
    // A missing file gives E_FAIL, while a file whose contents are unusable gives
    // D3DXERR_INVALIDDATA.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, Write("empty.png", {}).c_str(), &tex), D3DXERR_INVALIDDATA);
    EXPECT_EQ(tex, nullptr);
    Bytes png = EncodePng(4, 4, 3, Bytes(48, 7));
    // Removing 20 bytes drops the 12-byte IEND chunk plus the last 8 bytes of the IDAT chunk.
    png.erase(png.end() - 20, png.end());
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, Write("cut.png", png).c_str(), &tex), D3DXERR_INVALIDDATA);
    EXPECT_EQ(tex, nullptr);
    EXPECT_TRUE(device_->log.empty()) << "no texture is created for a bad file";

    // With failCreate set, the device's CreateTexture fails. Only FAILED is checked, so any
    // failing HRESULT passes.
    device_->failCreate = true;
    EXPECT_TRUE(FAILED(
        D3DXCreateTextureFromFileA(device_, Write("ok.png", EncodePng(1, 1, 3, {1, 2, 3})).c_str(), &tex)));
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "x.png", &tex), D3DERR_INVALIDCALL);
}

// The game asks for a texture again every time it needs one that failed; a
// file refused for what it holds costs one decode until it changes.
TEST_F(TextureFileTest, ARefusedFileIsDecodedOnceUntilItChanges) {
    Bytes cut = EncodePng(4, 4, 3, Bytes(48, 7));
    cut.erase(cut.end() - 20, cut.end());
    const std::string path = Write("refused_once.png", cut);
    // The counters are reset so that files counts only the decodes made below.
    d3dx9::ResetImageCounters();
    IDirect3DTexture9* tex = nullptr;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &tex), D3DXERR_INVALIDDATA);
    // Three requests lead to a single decode of the file.
    EXPECT_EQ(d3dx9::GetImageCounters().files, 1u);
    const std::vector<std::string> lines = reportstest::TakePrinted();
    // The two repeats of the same report are held and counted, which is what held == 2 checks
    // below.
    ASSERT_EQ(lines.size(), 1u) << "the same line again is counted, not printed";
    EXPECT_NE(lines[0].find("refused_once.png: PNG:"), std::string::npos) << lines[0];
    EXPECT_EQ(reportstest::GetCounters().held, 2u);

    // Replacing the file with a valid PNG makes the same path load, and decoding it counts as a
    // second file.
    Write("refused_once.png", EncodePng(2, 2, 3, Bytes(12, 9)));
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &tex), D3D_OK);
    EXPECT_EQ(d3dx9::GetImageCounters().files, 2u);
    tex->Release();
}

// Running out of memory at any point of a load (file, decoder, libpng's or
// libjpeg's own memory, the texture) refuses the file with a message and
// leaves nothing behind; it is not held against the file afterwards.
TEST_F(TextureFileTest, RunningOutOfMemoryAnywhereRefusesTheFile) {
    // An interlaced RGBA image of noise and a JPEG built with hostile::SimpleProgression(3) push
    // the decoders through more of their allocations than a plain image would.
    hostile::PngRecipe png;
    png.width = png.height = 40, png.colourType = 6, png.interlaced = true,
    png.picture = hostile::Picture::Noise;
    hostile::JpegRecipe jpeg;
    jpeg.width = jpeg.height = 40, jpeg.scans = hostile::SimpleProgression(3);
    const std::pair<std::string, std::string> files[] = {{"oom.png", hostile::EncodePng(png)},
                                                         {"oom.jpg", hostile::EncodeJpeg(jpeg)}};
    IDirect3DTexture9* tex = nullptr;
    // This call comes before any memory baseline, so whatever its report sets up is already in
    // place when Live() is measured below.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, "no/such/file.png", &tex),
              E_FAIL);  // the report's place, made once
    for (const auto& [name, bytes] : files) {
        const std::string path = Write(name, Bytes(bytes.begin(), bytes.end()));
        size_t needed = 0;
        {
            // Scope records the peak memory a successful load needs above its starting point; that
            // peak becomes the upper bound for the caps below.
            alloccount::Scope scope;
            ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &tex), D3D_OK) << name;
            tex->Release();
            needed = scope.PeakAbove();
        }
        const std::string line = "D3DXCreateTextureFromFileA: " + path + ": out of memory";
        int refused = 0;
        // The step is needed / 100 + 1, so about 100 caps are tried from 0 up to the peak. For
        // needed = 250000, the caps are 0, 2501, 5002, and so on.
        for (size_t cap = 0; cap < needed; cap += needed / 100 + 1) {
            reportstest::Reset();
            device_->log = {};
            testing::internal::CaptureStderr();
            // Live memory is measured before the load, so anything the load leaves behind shows up
            // as a difference afterwards.
            const size_t live = alloccount::Live();
            HRESULT hr;
            {
                // FailScope ends before the checks run, so the checks' own allocations are never
                // refused.
                alloccount::FailScope fail(cap);
                hr = D3DXCreateTextureFromFileA(device_, path.c_str(), &tex);
            }
            // A cap that happens to suffice is allowed; its texture is released and its captured
            // output is thrown away.
            if (hr == D3D_OK) {
                testing::internal::GetCapturedStderr();
                tex->Release();
                continue;
            }
            ++refused;
            EXPECT_EQ(hr, E_OUTOFMEMORY) << name << " with " << cap << " bytes";
            EXPECT_EQ(tex, nullptr);
            {
                // Through the reports while they have memory to work with; with almost
                // nothing to spare the line is written as it is, past them.
                const std::vector<std::string> lines = reportstest::TakePrinted();
                // Below 1024 bytes the report may bypass the printed lines, so at most one
                // appears; above that, exactly one must appear.
                if (cap < 1024) {
                    EXPECT_LE(lines.size(), 1u) << name << " with " << cap << " bytes";
                } else {
                    EXPECT_EQ(lines.size(), 1u) << name << " with " << cap << " bytes";
                }
                for (const std::string& printed : lines) EXPECT_EQ(printed, line);
            }
            // Clearing the reports and the device log frees their memory first, so the Live()
            // comparison counts only what the load left behind.
            reportstest::Reset();
            device_->log = {};
            EXPECT_EQ(alloccount::Live(), live) << name << " with " << cap << " bytes: memory left behind";
            // Either way the line is written, once: running out of memory is never silent.
            const std::string written = testing::internal::GetCapturedStderr();
            // Searching again after the first match checks that the line appears in stderr exactly
            // once.
            const size_t first = written.find(line + "\n");
            EXPECT_NE(first, std::string::npos) << name << " with " << cap << " bytes";
            EXPECT_EQ(written.find(line + "\n", first + 1), std::string::npos)
                << name << " with " << cap << " bytes: written twice";
        }
        // Almost every cap below the peak must lead to a refusal.
        EXPECT_GT(refused, 90) << name;
        // Once memory is back, the same file loads; the earlier refusals are not held against it.
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &tex), D3D_OK) << name;
        tex->Release();
    }
}

}  // namespace

// A model may name one large texture under many spellings, and the game's
// cache keeps each spelling as a texture of its own. The device's texture
// memory holds four 4096 × 4096 textures; a fifth is refused from the
// file's header, before anything is decoded, having read no more of the
// file than its header needs, and is not held against the file once there
// is room again.
TEST(TextureMemoryTest, ATextureWithoutRoomIsRefusedBeforeItIsDecoded) {
    // The Recording backend stands in for the real device. The last lines of this test set the GL
    // backend again for the tests that follow.
    d3d9::SetBackend(d3d9::Backend::Recording);
    IDirect3DDevice9* device = d3d9test::CreateDevice(d3d9::Backend::Recording);
    ASSERT_NE(device, nullptr);
    d3d9rec::SetLogging(false);
    hostile::PngRecipe recipe;
    recipe.width = recipe.height = 4096;
    recipe.level = 1;
    const std::string dir = ::testing::TempDir() + "d3dx9_room/";
    const std::string png = hostile::EncodePng(recipe);
    ASSERT_TRUE(hostile::WriteFile(dir + "big.png", png));
    // These are five spellings of one file. The first four fill the texture memory, and the fifth
    // is the one expected to be refused.
    const char* const spellings[] = {"big.png", "BIG.png", "Big.PNG", "./big.png", "bIg.png"};
    hostile::JpegRecipe grey;
    grey.width = grey.height = 4096, grey.components = 1, grey.hSampling = grey.vSampling = 1;
    const std::string jpeg = hostile::EncodeJpeg(grey);
    // A JPEG's frame header may come after segments of any length.
    const struct {
        const char* name;
        std::string bytes;
        // far.jpg puts five segments of 65000 bytes before the frame header, pushing it past the
        // read-ahead, so the whole file is read. The other JPEGs stay within kMaxImageHeaderBytes.
        bool whole;  // the frame header lies past the start that is read ahead
    } refused[] = {
        {spellings[4], png, false},
        {"big.jpg", jpeg, false},
        {"exif.jpg", hostile::JpegWithSegments(jpeg, 0xE1, 60000, 2), false},
        {"comment.jpg", hostile::JpegWithSegments(jpeg, 0xFE, 60000, 2), false},
        {"far.jpg", hostile::JpegWithSegments(jpeg, 0xE1, 65000, 5), true},
    };
    for (const auto& file : refused) {
        // The first entry is a spelling of big.png, which is already written, so only the other
        // files are written here.
        if (&file != &refused[0]) {
            ASSERT_TRUE(hostile::WriteFile(dir + file.name, file.bytes)) << file.name;
        }
    }

    IDirect3DTexture9* textures[5] = {};
    // These four loads each create their own 4096 x 4096 texture, which uses up the room.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(D3DXCreateTextureFromFileA(device, (dir + spellings[i]).c_str(), &textures[i]), D3D_OK)
            << i;
    for (const auto& file : refused) {
        // The counters and printed lines are cleared for each file, so costs and lines belong to
        // this load alone.
        d3dx9::ResetImageCounters();
        reportstest::TakePrinted();
        {
            alloccount::Scope memory;
            EXPECT_EQ(D3DXCreateTextureFromFileA(device, (dir + file.name).c_str(), &textures[4]),
                      D3DXERR_INVALIDDATA)
                << file.name;
            EXPECT_EQ(textures[4], nullptr);
            const d3dx9::ImageCounters costs = d3dx9::GetImageCounters();
            // Zero inflated PNG bytes and zero JPEG MCUs mean that no image data was decoded.
            EXPECT_EQ(costs.pngInflated + costs.jpegMcus, 0u)
                << file.name << ": nothing of the image data is decoded";
            // A 4096 x 4096 ARGB texture needs 4096 * 4096 * 4 = 67,108,864 bytes, so a peak under
            // 1 MiB shows that no pixel buffer was allocated.
            EXPECT_LT(memory.PeakAbove(), (size_t)1 << 20) << file.name << ": no pixels are allocated";
            if (file.whole) {
                EXPECT_EQ(costs.fileBytesRead, file.bytes.size()) << file.name;
            } else {
                EXPECT_LT(costs.fileBytesRead, file.bytes.size())
                    << file.name << ": read up to its header only";
                EXPECT_LE(costs.fileBytesRead, d3dx9::kMaxImageHeaderBytes) << file.name;
            }
            std::printf("%s, %zu bytes: %llu bytes read\n", file.name, file.bytes.size(),
                        (unsigned long long)costs.fileBytesRead);
        }
        const std::vector<std::string> lines = reportstest::TakePrinted();
        ASSERT_EQ(lines.size(), 1u) << file.name;
        EXPECT_NE(lines[0].find("no room for a 4096x4096 texture"), std::string::npos) << lines[0];
    }

    // Releasing one texture frees room for exactly one more, and the previously refused spelling
    // must now load.
    textures[0]->Release();
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, (dir + spellings[4]).c_str(), &textures[4]), D3D_OK)
        << "refused for the room, not for what the file holds";
    // textures[0] has already been released, so the loop starts at 1; textures[4] is non-null only
    // if the last load succeeded.
    for (int i = 1; i < 5; ++i)
        if (textures[i]) textures[i]->Release();
    device->Release();
    d3d9rec::Reset();
    d3d9::SetBackend(d3d9::Backend::GL);
}
