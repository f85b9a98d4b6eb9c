// JPEG files whose Huffman tables are malformed, or that use tables never
// defined, are refused with a reason; sound files (baseline, progressive,
// with restart markers) still decode.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9_image.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& relative) {
    std::ifstream in(std::string(DRIVEGAME_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Offset of the first marker segment of that type (the 0xFF byte).
size_t FindSegment(const Bytes& jpeg, unsigned char marker) {
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        if (jpeg[pos + 1] == marker) return pos;
        pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    }
    return std::string::npos;
}

// A baseline JPEG: DC and AC tables 0 and 1, three components.
const char BASELINE[] = "data/TEXTURE/kusa.jpg";

TEST(JpegTables, SoundFilesDecode) {
    for (const char* file :
         {BASELINE, "tests/d3dx9/fixtures/progressive.jpg", "tests/d3dx9/fixtures/restarts.jpg"}) {
        const Bytes jpeg = ReadFile(file);
        ASSERT_FALSE(jpeg.empty()) << file;
        d3dx9::DecodedImage image;
        std::string error;
        EXPECT_TRUE(d3dx9::DecodeImage(jpeg.data(), jpeg.size(), image, error)) << file << ": " << error;
    }
}

TEST(JpegTables, BadTablesAreRefused) {
    const Bytes base = ReadFile(BASELINE);
    ASSERT_FALSE(base.empty());
    const size_t sos = FindSegment(base, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    // The scan header: length, component count, then a (component, tables)
    // pair per component.
    const size_t thirdTables = sos + 4 + 1 + 2 * 2 + 1;
    ASSERT_EQ(base[thirdTables], 0x11);

    struct Case {
        const char* name;
        Bytes file;
    };
    std::vector<Case> cases;

    // The third component's AC codes from table 3, which nothing defines.
    Bytes undefinedAc = base;
    undefinedAc[thirdTables] = 0x13;
    cases.push_back({"AC table never defined", undefinedAc});

    Bytes undefinedDc = base;
    undefinedDc[thirdTables] = 0x21;
    cases.push_back({"DC table never defined", undefinedDc});

    // One more AC table 0, of 257 codes (255 of 15 bits, 2 of 16), just
    // before the scan; its values are all there.
    Bytes dht = {0xFF, 0xC4, 0x01, 0x14, 0x10};
    for (int length = 1; length <= 14; ++length) dht.push_back(0);
    dht.push_back(255);
    dht.push_back(2);
    for (int i = 0; i < 257; ++i) dht.push_back(static_cast<unsigned char>(i));
    ASSERT_EQ(dht.size(), 2u + 0x114u);
    Bytes tooManyCodes = base;
    tooManyCodes.insert(tooManyCodes.begin() + static_cast<long>(sos), dht.begin(), dht.end());
    cases.push_back({"a table of 257 codes", tooManyCodes});

    // The first table's code counts run past the end of its segment.
    Bytes shortTable = base;
    const size_t firstDht = FindSegment(base, 0xC4);
    ASSERT_NE(firstDht, std::string::npos);
    shortTable[firstDht + 5 + 15] = 250;
    cases.push_back({"a table longer than its segment", shortTable});

    for (const Case& c : cases) {
        d3dx9::DecodedImage image;
        std::string error;
        EXPECT_FALSE(d3dx9::DecodeImage(c.file.data(), c.file.size(), image, error)) << c.name;
        EXPECT_NE(error.find("Huffman"), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(image.argb.empty()) << c.name;
    }
}

}  // namespace
