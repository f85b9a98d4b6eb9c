// Debug text rows: the text each row builds, where its line number puts it,
// Set and Add semantics, and what DrawAll draws on the recording device.
#include "framework/debugstr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/framework_peers.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/win32/win_testing.h"

namespace {

// Returns n newline characters, used to build the padding around row text.
std::string Breaks(int n) { return std::string(n, '\n'); }

// Gives "<no row>" when the name is absent or its entry is null, so a failed lookup shows up as a
// readable mismatch.
std::string TextOf(const std::string& name) {
    auto it = umapDebugStr.find(name);
    return it == umapDebugStr.end() || !it->second ? std::string("<no row>") : it->second->GetText();
}

// Turns each newline into the two characters backslash and n, so expected strings match the
// escaped form these tests expect in recorded DrawTextA calls.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class DebugStrTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(true);
        d3d9rec::Reset();
        device_ = d3d9test::CreateDevice(d3d9::Backend::Recording);
        ASSERT_NE(device_, nullptr);
        CRendererTest::Device() = device_;
        win32test::TakeAssertions();
    }
    void TearDown() override {
        CDebugStr::ReleaseAll();
        CRendererTest::Device() = nullptr;
        if (device_) device_->Release();
        d3d9rec::Reset();
    }
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(DebugStrTest, RowTextsOfTheExamples) {
    CDebugStr::Add(0, "FPS", {60});
    CDebugStr::Add(3, "ROW", {1.5f, -2.0f, 0.0f});
    CDebugStr::Add(5, "SIGNS", {-5.0f, 0.5f});
    CDebugStr::UpdateAll();
    EXPECT_EQ(TextOf("FPS"), "FPS: 60.000000" + Breaks(19));
    EXPECT_EQ(TextOf("ROW"), Breaks(2) + "ROW: 1.500000, -2.000000, 0.000000" + Breaks(17));
    EXPECT_EQ(TextOf("SIGNS"), Breaks(4) + "SIGNS: -5.000000, 0.500000" + Breaks(15));
}

TEST_F(DebugStrTest, LineNumbersPlaceTheTextOnScreenLines) {
    // Line breaks before the row's content, by line number; 0 and 1 share the first text line.
    const struct {
        int line;
        int breaksBefore;  // -1: the text holds no content at all
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {19, 18}, {20, -1}, {-1, -1}};
    for (const auto& c : cases) {
        CDebugStr::Add(c.line, "R", {1});
        CDebugStr::UpdateAll();
        const std::string text = TextOf("R");
        // The total number of breaks is 19 for every line number, in range or not.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 19) << c.line;
        if (c.breaksBefore < 0)
            EXPECT_EQ(text, Breaks(19)) << c.line;
        else
            EXPECT_EQ(text.find("R: 1.000000"), (size_t)c.breaksBefore) << c.line;
    }
}

TEST_F(DebugStrTest, SetChangesOnlyExistingRowsAndShowsAfterTheNextUpdate) {
    CDebugStr::Add(2, "CAMERA_POS", {1, 2, 3});
    CDebugStr::UpdateAll();
    CDebugStr::Set("NOT_ADDED", {7});
    EXPECT_EQ(umapDebugStr.count("NOT_ADDED"), 0u);

    // Set stores the values, but the text is rebuilt only by UpdateAll. Until then the old numbers
    // show.
    CDebugStr::Set("CAMERA_POS", {4, 5, 6, 7, 8});  // extra values are ignored
    EXPECT_EQ(TextOf("CAMERA_POS"), Breaks(1) + "CAMERA_POS: 1.000000, 2.000000, 3.000000" + Breaks(18));
    CDebugStr::UpdateAll();
    EXPECT_EQ(TextOf("CAMERA_POS"), Breaks(1) + "CAMERA_POS: 4.000000, 5.000000, 6.000000" + Breaks(18));

    // Fewer values than the row holds change only those given.
    CDebugStr::Set("CAMERA_POS", {9});
    CDebugStr::UpdateAll();
    EXPECT_EQ(TextOf("CAMERA_POS"), Breaks(1) + "CAMERA_POS: 9.000000, 5.000000, 6.000000" + Breaks(18));
    EXPECT_TRUE(win32test::TakeAssertions().empty());

    CDebugStr::Set("CAMERA_POS", {});
    // An empty value list asserts and leaves the stored values unchanged, as the following update
    // shows.
    EXPECT_EQ(win32test::TakeAssertions(), (std::vector<std::string>{"!vecVal.empty() && \"値が空です\""}));
    CDebugStr::UpdateAll();
    EXPECT_EQ(TextOf("CAMERA_POS"), Breaks(1) + "CAMERA_POS: 9.000000, 5.000000, 6.000000" + Breaks(18));
}

TEST_F(DebugStrTest, AddingANameAgainReplacesTheRow) {
    CDebugStr::Add(3, "PLAYER_POS", {1, 2, 3});
    // Release calls are counted before the replacement, so the difference isolates the old row's
    // font.
    const size_t fontsBefore = d3d9rec::CallsNamed("Release").size();
    CDebugStr::Add(0, "PLAYER_POS", {8});
    EXPECT_EQ(umapDebugStr.size(), 1u);
    // The first row's font went with it.
    EXPECT_EQ(d3d9rec::CallsNamed("Release").size(), fontsBefore + 1);
    CDebugStr::UpdateAll();
    EXPECT_EQ(TextOf("PLAYER_POS"), "PLAYER_POS: 8.000000" + Breaks(19));
}

TEST_F(DebugStrTest, EmptyValuesAssertAndLeaveANameOnlyRow) {
    CDebugStr::Add(0, "EMPTY", {});
    EXPECT_EQ(win32test::TakeAssertions(), (std::vector<std::string>{"!vecVal.empty() && \"値が空です\""}));
    CDebugStr::UpdateAll();
    // With no values, the text keeps the name and the separator, and the padding still follows.
    EXPECT_EQ(TextOf("EMPTY"), "EMPTY: " + Breaks(19));
}

TEST_F(DebugStrTest, DrawAllDrawsEveryRowInYellowFromTwentyPixelsDown) {
    CDebugStr::Add(0, "FPS", {60});
    CDebugStr::Add(2, "CAMERA_POS", {0, 100, -200});
    CDebugStr::UpdateAll();
    d3d9rec::ClearCalls();
    CDebugStr::DrawAll();
    std::vector<std::string> lines = d3d9rec::Calls();
    // The order in which rows are drawn is not fixed, so the calls are sorted before comparing.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "DrawTextA(" + Escaped("FPS: 60.000000" + Breaks(19)) + ",-1,0,20,800,600,0,0xFFFFFF00)",
            "DrawTextA(" + Escaped(Breaks(1) + "CAMERA_POS: 0.000000, 100.000000, -200.000000" + Breaks(18)) +
                ",-1,0,20,800,600,0,0xFFFFFF00)",
        }));
}

TEST_F(DebugStrTest, EveryRowAsksForItsOwnTerminalFontOfHeightEighteen) {
    CDebugStr::Add(0, "FPS", {60});
    CDebugStr::Add(2, "CAMERA_POS", {0, 100, -200});
    // Height 18, width, weight and mip levels 0, not italic, SHIFTJIS_CHARSET (128),
    // OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face "Terminal".
    const std::string font = "D3DXCreateFontA(18,0,0,0,0,128,0,0,0,Terminal)";
    // Adding each row creates its own font with identical parameters, so two rows give two
    // creation calls.
    EXPECT_EQ(d3d9rec::CallsNamed("D3DXCreateFontA"), (std::vector<std::string>{font, font}));
}

TEST_F(DebugStrTest, ReleaseAllEmptiesTheRegistryAndReleasesEveryFont) {
    CDebugStr::Add(0, "A", {1});
    CDebugStr::Add(1, "B", {2});
    d3d9rec::ClearCalls();
    CDebugStr::ReleaseAll();
    EXPECT_TRUE(umapDebugStr.empty());
    // Each font gives back its reference to the device.
    EXPECT_EQ(d3d9rec::CallsNamed("Release"),
              (std::vector<std::string>{"Release(device)", "Release(device)"}));
    d3d9rec::ClearCalls();
    CDebugStr::UpdateAll();
    CDebugStr::DrawAll();
    // With the registry empty, neither updating nor drawing touches the device.
    EXPECT_TRUE(d3d9rec::Calls().empty());
}

TEST_F(DebugStrTest, RowWithoutAFontDrawsNothing) {
    // The row is still registered and its text still built, but DrawAll makes no device calls for
    // it.
    CRendererTest::Device() = nullptr;  // no device: the font cannot be made
    CDebugStr::Add(0, "FPS", {60});
    CDebugStr::UpdateAll();
    d3d9rec::ClearCalls();
    CDebugStr::DrawAll();
    EXPECT_TRUE(d3d9rec::Calls().empty());
    EXPECT_EQ(TextOf("FPS"), "FPS: 60.000000" + Breaks(19));
}

}  // namespace
