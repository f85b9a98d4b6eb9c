// Image files that nobody here wrote, and kinds of JPEG that our own tools
// never write: the readable ones decode to the pixels ImageMagick gives
// (references made by fixtures/make_image_references.sh), the damaged ones
// are refused with their reason, and a damaged copy of one of our own
// textures is never drawn differently from the original.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "d3dx9/png_chunks.h"
#include "platform/d3dx9/d3dx9_image.h"

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

const std::string kFixtures = std::string(DRIVEGAME_SOURCE_DIR) + "/tests/d3dx9/fixtures/";

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Result {
    bool ok = false;
    d3dx9::DecodedImage image;
    std::string error;
};

Result Decode(const Bytes& file) {
    Result r;
    r.ok = d3dx9::DecodeImage(file.data(), file.size(), r.image, r.error);
    return r;
}

// FNV-1a 64 over R, G, B, A of each texel, rows top first.
uint64_t HashRgba(const d3dx9::DecodedImage& image) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint32_t texel : image.argb)
        for (int shift : {16, 8, 0, 24}) hash = (hash ^ ((texel >> shift) & 0xFF)) * 0x100000001b3ull;
    return hash;
}

std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
    return names;
}

TEST(PngSuite, EveryFileNotCorruptOnPurposeDecodesAsImageMagickDoes) {
    struct Reference {
        int width, height;
        uint64_t hash;
    };
    std::map<std::string, Reference> references;
    std::ifstream list(kFixtures + "pngsuite/reference.txt");
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash;
        Reference r{};
        fields >> name >> r.width >> r.height >> hash;
        r.hash = std::strtoull(hash.c_str(), nullptr, 16);
        references[name] = r;
    }
    int checked = 0;
    for (const std::string& name : FilesIn(kFixtures + "pngsuite", ".png")) {
        if (name[0] == 'x') continue;
        ASSERT_TRUE(references.count(name)) << name << " has no reference";
        const Reference& want = references[name];
        const Result got = Decode(ReadFile(kFixtures + "pngsuite/" + name));
        ASSERT_TRUE(got.ok) << name << ": " << got.error;
        EXPECT_EQ(got.image.width, want.width) << name;
        EXPECT_EQ(got.image.height, want.height) << name;
        EXPECT_EQ(HashRgba(got.image), want.hash) << name;
        ++checked;
    }
    EXPECT_EQ(checked, (int)references.size()) << "a reference names a file that is not there";
}

TEST(PngSuite, CorruptFilesAreRefusedWithTheirReason) {
    const std::map<std::string, std::string> expected = {
        {"xc1n0g08.png", "Invalid color type"}, {"xc9n2c08.png", "Invalid color type"},
        {"xcrn0g04.png", "not a PNG"},          {"xcsn0g01.png", "IDAT: CRC error"},
        {"xd0n2c08.png", "Invalid bit depth"},  {"xd3n2c08.png", "Invalid bit depth"},
        {"xd9n2c08.png", "Invalid bit depth"},  {"xdtn0g01.png", "IEND: out of place"},
        {"xhdn0g08.png", "IHDR: CRC error"},    {"xlfn0g04.png", "not a PNG"},
        {"xs1n0g01.png", "not a PNG"},          {"xs2n0g01.png", "not a PNG"},
        {"xs4n0g01.png", "not a PNG"},          {"xs7n0g01.png", "not a PNG"},
    };
    int checked = 0;
    for (const std::string& name : FilesIn(kFixtures + "pngsuite", ".png")) {
        if (name[0] != 'x') continue;
        ASSERT_TRUE(expected.count(name)) << name;
        const Result got = Decode(ReadFile(kFixtures + "pngsuite/" + name));
        EXPECT_FALSE(got.ok) << name;
        EXPECT_NE(got.error.find(expected.at(name)), std::string::npos) << name << ": " << got.error;
        EXPECT_TRUE(got.image.argb.empty()) << name;
        ++checked;
    }
    EXPECT_EQ(checked, (int)expected.size());
}

// The pixels of a binary PPM.
d3dx9::DecodedImage ReadPpm(const std::string& path) {
    const Bytes file = ReadFile(path);
    std::istringstream header(std::string(file.begin(), file.begin() + std::min<size_t>(file.size(), 32)));
    std::string magic;
    int maxValue = 0;
    d3dx9::DecodedImage image;
    header >> magic >> image.width >> image.height >> maxValue;
    const size_t start = (size_t)header.tellg() + 1;
    const size_t count = (size_t)image.width * image.height;
    if (magic != "P6" || maxValue != 255 || file.size() != start + count * 3) return {};
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = &file[start + i * 3];
        image.argb.push_back(0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
    }
    return image;
}

// ImageMagick decodes JPEG through the same libjpeg-turbo, with the same
// defaults (the accurate integer IDCT, smooth chroma upsampling), and here
// the two agree exactly. Another build of the library may round its SIMD
// or C IDCT and upsampling a level or two differently.
constexpr int kJpegTolerance = 2;

TEST(JpegFixtures, EachKindDecodesAsImageMagickDoes) {
    // Baseline at every subsampling, grey, RGB and YCCK, progressive,
    // arithmetic-coded, restart markers; and files that other readers take
    // in their stride: stray bytes between segments, an APP13 or APP14 cut
    // short of its contents.
    for (const char* name :
         {"baseline", "s444", "s422", "s440", "s411", "grey", "rgb", "ycck", "progressive", "arithmetic",
          "arithmetic_progressive", "restart", "stray", "broken_app", "truncated_app14"}) {
        const d3dx9::DecodedImage want = ReadPpm(kFixtures + "jpeg/" + name + ".ppm");
        ASSERT_FALSE(want.argb.empty()) << name;
        const Result got = Decode(ReadFile(kFixtures + "jpeg/" + name + ".jpg"));
        ASSERT_TRUE(got.ok) << name << ": " << got.error;
        ASSERT_EQ(got.image.width, want.width) << name;
        ASSERT_EQ(got.image.height, want.height) << name;
        int worst = 0;
        for (size_t i = 0; i < want.argb.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs((int)((got.image.argb[i] >> shift) & 0xFF) -
                                                 (int)((want.argb[i] >> shift) & 0xFF)));
        EXPECT_LE(worst, kJpegTolerance) << name;
    }
}

Bytes WithByte(Bytes file, size_t at, unsigned char value) {
    file.at(at) = value;
    return file;
}

// The first byte after the first scan header.
size_t ScanData(const Bytes& jpeg) {
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const size_t length = (size_t)jpeg[pos + 2] << 8 | jpeg[pos + 3];
        if (jpeg[pos + 1] == 0xDA) return pos + 2 + length;
        pos += 2 + length;
    }
    return std::string::npos;
}

TEST(JpegFixtures, FilesThatLosePixelsOrCannotBeReadAreRefused) {
    const Bytes baseline = ReadFile(kFixtures + "jpeg/baseline.jpg");
    const Bytes restart = ReadFile(kFixtures + "jpeg/restart.jpg");
    const size_t scan = ScanData(baseline);
    ASSERT_NE(scan, std::string::npos);
    size_t firstRestart = ScanData(restart);
    while (firstRestart + 1 < restart.size() &&
           !(restart[firstRestart] == 0xFF && restart[firstRestart + 1] == 0xD0))
        ++firstRestart;
    ASSERT_LT(firstRestart + 1, restart.size());
    Bytes badCode = baseline;
    for (size_t i = 0; i < 8; ++i) badCode[scan + 100 + i] = i % 2 ? 0x00 : 0xFF;

    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"12-bit samples", ReadFile(kFixtures + "jpeg/12bit.jpg"), "12-bit JPEG is not supported"},
        {"cut in its scan", ReadFile(kFixtures + "jpeg/truncated.jpg"), "JPEG: Premature end of JPEG file"},
        {"cut in its scan, end marker added", ReadFile(kFixtures + "jpeg/truncated_scan.jpg"),
         "premature end of data segment"},
        {"a restart marker out of sequence", WithByte(restart, firstRestart + 1, 0xD5), "instead of RST0"},
        {"damaged Huffman data", badCode, "bad Huffman code"},
        {"no end of image", Bytes(baseline.begin(), baseline.end() - 2), "Premature end of JPEG file"},
    };
    for (const auto& c : cases) {
        const Result got = Decode(c.file);
        EXPECT_FALSE(got.ok) << c.name;
        EXPECT_NE(got.error.find(c.reason), std::string::npos) << c.name << ": " << got.error;
        EXPECT_TRUE(got.image.argb.empty()) << c.name;
    }
    EXPECT_EQ(Decode(ReadFile(kFixtures + "jpeg/12bit.jpg")).error, "12-bit JPEG is not supported");
}

TEST(JpegFixtures, ARepeatedScanIsRefusedBeforeItIsDecodedAgain) {
    // The file's DC refinement scan, repeated: the copy refines a bit that is
    // already whole, which no encoder writes, and would cost another pass
    // over the image for each copy.
    const Bytes progressive = ReadFile(kFixtures + "jpeg/progressive.jpg");
    std::vector<size_t> scans;
    for (size_t i = 0; i + 1 < progressive.size(); ++i)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) scans.push_back(i);
    size_t refinement = 0, next = 0;
    for (size_t k = 0; k + 1 < scans.size(); ++k) {
        const unsigned char* header = &progressive[scans[k] + 4];  // component count, then pairs
        const unsigned char* spectrum = header + 1 + 2 * header[0];
        if (spectrum[0] == 0 && spectrum[2] >> 4 != 0) refinement = scans[k], next = scans[k + 1];
    }
    ASSERT_NE(next, 0u) << "no DC refinement scan";
    auto repeated = [&](int times) {
        Bytes file(progressive.begin(), progressive.begin() + (long)next);
        for (int i = 1; i < times; ++i)
            file.insert(file.end(), progressive.begin() + (long)refinement, progressive.begin() + (long)next);
        file.insert(file.end(), progressive.begin() + (long)next, progressive.end());
        return file;
    };
    d3dx9::ResetImageCounters();
    ASSERT_TRUE(Decode(repeated(1)).ok);
    const uint64_t scansOfTheFile = d3dx9::GetImageCounters().jpegScans;
    EXPECT_EQ(scansOfTheFile, scans.size());
    for (int times : {2, 600}) {
        d3dx9::ResetImageCounters();
        const Result got = Decode(repeated(times));
        EXPECT_FALSE(got.ok) << times;
        EXPECT_NE(got.error.find("Inconsistent progression sequence"), std::string::npos) << got.error;
        // The scans before the copy, and none after.
        EXPECT_LT(d3dx9::GetImageCounters().jpegScans, scansOfTheFile) << times;
    }
}

// A texture without room is refused from its header, read ahead of the rest
// of the file: that header gives the size the decoder finds, in every file
// that decodes (stray bytes and segments cut short included), so a picture
// is refused for room exactly when it does not fit.
TEST(HeaderReadAhead, GivesEveryDecodedPictureItsSize) {
    std::vector<std::string> files;
    for (const std::string& name : FilesIn(kFixtures + "pngsuite", ".png"))
        files.push_back("pngsuite/" + name);
    for (const std::string& name : FilesIn(kFixtures + "jpeg", ".jpg")) files.push_back("jpeg/" + name);
    int decoded = 0;
    for (const std::string& name : files) {
        const Bytes file = ReadFile(kFixtures + name);
        const Result got = Decode(file);
        if (!got.ok) continue;
        ++decoded;
        const int64_t pixels = (int64_t)got.image.width * got.image.height;
        std::string error;
        size_t more = 0;
        EXPECT_FALSE(d3dx9::HeaderShowsNoRoom(file.data(), file.size(), pixels, error, more)) << name;
        EXPECT_TRUE(d3dx9::HeaderShowsNoRoom(file.data(), file.size(), pixels - 1, error, more)) << name;
        EXPECT_NE(error.find("no room for a " + std::to_string(got.image.width) + "x" +
                             std::to_string(got.image.height) + " texture"),
                  std::string::npos)
            << name << ": " << error;
    }
    EXPECT_GT(decoded, 150);
}

TEST(OurTextures, DamagedCopiesAreRefusedOrDrawnExactlyAsTheOriginal) {
    // Bits flipped through the image data of each of our PNG textures, with
    // the chunk's CRC left as it was and with it made right again (only the
    // zlib stream's own checks can tell then).
    using namespace pngtest;
    int copies = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(std::string(DRIVEGAME_SOURCE_DIR) + "/data/TEXTURE")) {
        if (entry.path().extension() != ".png") continue;
        const Bytes original = ReadFile(entry.path().string());
        const Result clean = Decode(original);
        ASSERT_TRUE(clean.ok) << entry.path() << ": " << clean.error;
        const ChunkAt idat = FindChunk(original, "IDAT");
        ASSERT_GT(idat.length, 8u) << entry.path();
        for (int k = 0; k <= 8; ++k) {
            // Eight places through the compressed data, and the Adler-32 at its end.
            const size_t at = k < 8 ? idat.Data() + 2 + (idat.length - 6) * (size_t)k / 8 : idat.Crc() - 1;
            for (bool fixCrc : {false, true}) {
                Bytes damaged = original;
                damaged[at] ^= (unsigned char)(1 << k % 8);
                if (fixCrc) FixCrc(damaged, idat);
                const Result got = Decode(damaged);
                ++copies;
                if (k == 8 && fixCrc) {
                    EXPECT_NE(got.error.find("IDAT: incorrect data check"), std::string::npos)
                        << entry.path() << ": " << got.error;
                }
                if (!got.ok) continue;
                EXPECT_TRUE(fixCrc) << entry.path() << " byte " << at << ": a CRC error went unseen";
                EXPECT_EQ(got.image.argb, clean.image.argb) << entry.path() << " byte " << at;
            }
        }
    }
    EXPECT_GT(copies, 0);
}

}  // namespace
