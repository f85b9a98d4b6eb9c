// Fonts: UTF-8 decoding, text layout, face lookup, the recording device's log
// line, and real drawing on the GL device (pixels read back).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/d3dx9_font.h"

namespace {

// Each malformed sequence yields one U+FFFD, and decoding resumes at the next byte that can start
// a sequence. For example, E8 AD followed by 'A' gives FFFD then 'A', because 'A' cannot continue
// the three-byte sequence.
TEST(D3DXFontText, DecodesUtf8AndReplacesMalformedSequences) {
    struct Case {
        std::string text;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"A\n", {'A', '\n'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE8\xAD\xA6\xE5\x91\x8A\xEF\xBC\x81", {0x8B66, 0x544A, 0xFF01}},  // 警告！
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE8\xAD", {0xFFFD}},  // cut short at the end
        {"\xE8\xAD"
         "A",
         {0xFFFD, 'A'}},             // cut short, then resynchronised
        {"\xC0\xAF", {0xFFFD}},      // overlong
        {"\xED\xA0\x80", {0xFFFD}},  // surrogate
        {"\xFF"
         "B",
         {0xFFFD, 'B'}},  // never a lead byte
        {"\x80"
         "C",
         {0xFFFD, 'C'}},  // stray continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(d3dx9::DecodeUtf8(c.text.data(), c.text.size()), c.expected) << c.text;
}

TEST(D3DXFontText, LayoutBreaksLinesAndAligns) {
    // Every codepoint advances 10 pixels, so a line's width is ten times its length.
    auto advance = [](uint32_t) { return 10; };
    const RECT rect = {100, 50, 300, 250};
    auto text = [](const char* s) { return d3dx9::DecodeUtf8(s, std::strlen(s)); };

    // "\r\n" counts as one break and a lone "\r" as another, giving lines ab, cde, f, g. Width is
    // the widest line, 3*10 = 30, and height is 4 lines * 18 = 72.
    d3dx9::TextLayout l = d3dx9::LayoutText(text("ab\ncde\r\nf\rg"), rect, DT_LEFT, 18, advance);
    ASSERT_EQ(l.lines.size(), 4u);
    EXPECT_EQ(l.width, 30);
    EXPECT_EQ(l.height, 72);
    EXPECT_EQ(l.lines[1].codepoints, (std::vector<uint32_t>{'c', 'd', 'e'}));
    EXPECT_EQ(l.lines[3].top, 50 + 3 * 18);
    EXPECT_EQ(l.lines[0].left, 100);

    // Trailing breaks are lines of their own: they count in the height.
    l = d3dx9::LayoutText(text("x\n\n"), rect, DT_LEFT, 18, advance);
    EXPECT_EQ(l.lines.size(), 3u);

    // DT_RIGHT puts each line's right edge at rect.right: "ab" is 20 wide, so 280, and "cdef" is
    // 40 wide, so 260. DT_BOTTOM ends the 2*20 block at 250, so the first line's top is 210.
    l = d3dx9::LayoutText(text("ab\ncdef"), rect, DT_RIGHT | DT_BOTTOM, 20, advance);
    EXPECT_EQ(l.lines[0].left, 300 - 20);
    EXPECT_EQ(l.lines[1].left, 300 - 40);
    EXPECT_EQ(l.lines[0].top, 250 - 40);
    // The 40-wide line is centred in 200, giving left 180, and the 20-high block in 200, giving
    // top 140.
    l = d3dx9::LayoutText(text("abcd"), rect, DT_CENTER | DT_VCENTER, 20, advance);
    EXPECT_EQ(l.lines[0].left, 100 + (200 - 40) / 2);
    EXPECT_EQ(l.lines[0].top, 50 + (200 - 20) / 2);
    // With DT_SINGLELINE the break is dropped rather than replaced, so a, b, c, d form one line.
    l = d3dx9::LayoutText(text("ab\ncd"), rect, DT_SINGLELINE, 20, advance);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].codepoints.size(), 4u);
}

// Needs a face whose file path contains DejaVuSans. "Terminal" and an unknown name must both
// resolve to the same file as "monospace".
TEST(D3DXFontFace, MissingFacesFallBackToMonospace) {
    std::string path;
    int index = -1;
    ASSERT_TRUE(d3dx9::FindFontFile("DejaVu Sans", false, false, path, index));
    EXPECT_NE(path.find("DejaVuSans"), std::string::npos) << path;
    std::string mono;
    ASSERT_TRUE(d3dx9::FindFontFile("monospace", false, false, mono, index));
    std::string fallback;
    ASSERT_TRUE(d3dx9::FindFontFile("Terminal", false, false, fallback, index));
    EXPECT_EQ(fallback, mono);
    ASSERT_TRUE(d3dx9::FindFontFile("No Such Face 12345", false, false, fallback, index));
    EXPECT_EQ(fallback, mono);
}

// Creates the font on the recording backend, then clears the recorded calls so that only the calls
// made by each test body are compared.
class FontRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = d3d9test::CreateDevice(d3d9::Backend::Recording);
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(D3DXCreateFontA(device_, 18, 0, 0, 0, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Terminal", &font_),
                  D3D_OK);
        d3d9rec::ClearCalls();
    }
    void TearDown() override {
        // The font is released before the device, and the recorder is reset last.
        if (font_) font_->Release();
        if (device_) device_->Release();
        d3d9rec::Reset();
    }
    IDirect3DDevice9* device_ = nullptr;
    ID3DXFont* font_ = nullptr;
};

TEST_F(FontRecordingTest, DrawTextLogsOneLineAndTouchesNoDeviceState) {
    RECT rect = {0, 20, 800, 600};
    // The return value is the text height: three lines ("FPS: ...", an empty one, "X") * 18 = 54.
    // The log line escapes the newlines and carries the count, the rect, the format and the colour
    // in hex.
    EXPECT_EQ(font_->DrawTextA(nullptr, "FPS: 60.000000\n\nX", -1, &rect, DT_LEFT, 0xFFFFFF00), 3 * 18);
    EXPECT_EQ(d3d9rec::Calls(),
              (std::vector<std::string>{"DrawTextA(FPS: 60.000000\\n\\nX,-1,0,20,800,600,0,0xFFFFFF00)"}));
    // A count shorter than the string draws that many bytes.
    d3d9rec::ClearCalls();
    // DT_NOCLIP appears in the log as its numeric value, 256.
    font_->DrawTextA(nullptr, "abcdef", 3, &rect, DT_NOCLIP, 0x80102030);
    EXPECT_EQ(d3d9rec::Calls(), (std::vector<std::string>{"DrawTextA(abc,3,0,20,800,600,256,0x80102030)"}));
}

TEST_F(FontRecordingTest, CalcRectMeasuresWithoutDrawing) {
    // An empty rect at (10,20). DT_CALCRECT moves only its right and bottom edges: two lines * 18
    // = 36 gives bottom 56.
    RECT rect = {10, 20, 10, 20};
    const int height = font_->DrawTextA(nullptr, "MMMM\nM", -1, &rect, DT_CALCRECT, 0xFFFFFFFF);
    EXPECT_EQ(height, 36);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.bottom, 56);
    // Four glyphs of a monospace face: four times one advance, about half the height.
    const int width = rect.right - rect.left;
    // Four equal advances make the width a multiple of 4; the 7 and 14 bounds allow for about half
    // of 18 per glyph.
    EXPECT_EQ(width % 4, 0);
    EXPECT_GE(width, 4 * 7);
    EXPECT_LE(width, 4 * 14);
    EXPECT_TRUE(d3d9rec::Calls().empty());
}

TEST(D3DXFontCreate, RejectsMissingArguments) {
    // Preset to a non-null value so the test sees the failing call write nullptr.
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(1);
    EXPECT_EQ(D3DXCreateFontA(nullptr, 18, 0, 0, 0, FALSE, 0, 0, 0, 0, "Terminal", &font),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(font, nullptr);
}

class FontGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test is skipped rather than failed where no OpenGL device can be made; the back
        // buffer is 200x100.
        if (!d3d9test::GlAvailable()) GTEST_SKIP() << "no display for an OpenGL device";
        device_ = d3d9test::CreateDevice(d3d9::Backend::GL, 200, 100);
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(D3DXCreateFontA(device_, 18, 0, 0, 0, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Terminal", &font_),
                  D3D_OK);
    }
    void TearDown() override {
        if (font_) font_->Release();
        if (device_) device_->Release();
    }

    // Pixels in [x0, x1) x [y0, y1) whose green channel is lit.
    int Lit(const d3d9test::Frame& f, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (((f.At(x, y) >> 8) & 0xFF) > 128) ++n;
        return n;
    }

    IDirect3DDevice9* device_ = nullptr;
    ID3DXFont* font_ = nullptr;
};

TEST_F(FontGlTest, DrawsGlyphsInsideTheRectOnTheirLines) {
    // Cleared to opaque black, so any lit green comes only from the text.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    RECT rect = {10, 10, 190, 46};  // room for two lines; a third is clipped
    font_->DrawTextA(nullptr, "###\n#\n#####", -1, &rect, DT_LEFT, 0xFF00FF00);
    device_->EndScene();
    d3d9test::Frame f = d3d9test::ReadFrame(device_);
    ASSERT_EQ(f.width, 200);
    // Line one (y 10..28) has three glyphs, line two (28..46) one, both at the left.
    const int line1 = Lit(f, 10, 10, 190, 28), line2 = Lit(f, 10, 28, 190, 46);
    EXPECT_GT(line1, 0);
    EXPECT_GT(line2, 0);
    // Three glyphs against one should light more than twice as many pixels.
    EXPECT_GT(line1, 2 * line2);
    // The single '#' drawn from x 10 must end before x 40.
    EXPECT_EQ(Lit(f, 40, 28, 190, 46), 0) << "the one '#' of line two stays at its left";
    // Nothing outside the rect: the third line and the margins stay black.
    EXPECT_EQ(Lit(f, 0, 46, 200, 100), 0);
    EXPECT_EQ(Lit(f, 0, 0, 200, 10), 0);
    EXPECT_EQ(Lit(f, 0, 0, 10, 100), 0);
    // Colour: green text, no red or blue.
    bool sawRed = false;
    // Red is bits 16..23 and blue bits 0..7; values up to 8 are tolerated.
    for (D3DCOLOR c : f.pixels) sawRed = sawRed || ((c >> 16) & 0xFF) > 8 || (c & 0xFF) > 8;
    EXPECT_FALSE(sawRed);

    // DT_NOCLIP lets the third line through.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    font_->DrawTextA(nullptr, "###\n#\n#####", -1, &rect, DT_LEFT | DT_NOCLIP, 0xFF00FF00);
    device_->EndScene();
    f = d3d9test::ReadFrame(device_);
    // Rows 46..64 hold the third line, which lies outside the rect.
    EXPECT_GT(Lit(f, 10, 46, 190, 64), 0);
}

// Sets states that drawing text may change, draws, then checks that each one reads back as it was
// set.
TEST_F(FontGlTest, RestoresTheDeviceStatesItChanges) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    device_->SetTexture(0, tex);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);

    device_->BeginScene();
    RECT rect = {0, 0, 200, 100};
    font_->DrawTextA(nullptr, "state", -1, &rect, DT_LEFT, 0xFFFFFFFF);
    device_->EndScene();

    DWORD v = 0;
    device_->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, (DWORD)TRUE);
    device_->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, (DWORD)D3DZB_TRUE);
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, (DWORD)FALSE);
    device_->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, (DWORD)D3DCULL_CCW);
    device_->GetRenderState(D3DRS_FILLMODE, &v);
    EXPECT_EQ(v, (DWORD)D3DFILL_WIREFRAME);
    device_->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_SELECTARG2);
    device_->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
    EXPECT_EQ(v, (DWORD)D3DTEXF_LINEAR);
    device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, (DWORD)D3DTADDRESS_WRAP);
    device_->GetFVF(&v);
    EXPECT_EQ(v, (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference to what it returns, which is why bound is released afterwards.
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, tex);
    if (bound) bound->Release();
    // The font took and gave back exactly one reference of its own.
    device_->SetTexture(0, nullptr);
    // After unbinding, only the reference from CreateTexture remains, so this Release returns 0.
    EXPECT_EQ(tex->Release(), 0u);
}

}  // namespace
