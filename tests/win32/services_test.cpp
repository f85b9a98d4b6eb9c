// Clock, message boxes, assertions, resources, private fonts and strings.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/win_api.h"
#include "platform/win32/win_assert.h"
#include "platform/win32/win_testing.h"

namespace {

// Checks the Win32 services the layer gives in headless mode. These are a replaceable timeGetTime
// clock, paired timer periods, message boxes and assertions that are recorded instead of shown,
// resources registered by the tests, fonts added from memory and seen through fontconfig, and
// lstrlenA. Before each test the fixture sets headless mode, resets the layer, and empties the
// recorded boxes, assertions and resources, so every Take call sees only that test's records.
// Teardown resets and clears the resources again.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(true);
        win32test::Reset();
        win32test::TakeMessageBoxes();
        win32test::TakeAssertions();
        win32test::ClearResources();
    }
    void TearDown() override {
        win32test::Reset();
        win32test::ClearResources();
    }
};

TEST_F(ServicesTest, ClockCanBeReplacedAndRestored) {
    // The clock starts 16 ticks below the 32-bit wrap. Adding 0x20 gives 0x10, and 0x10 -
    // 0xFFFFFFF0 is still 0x20 in unsigned arithmetic.
    DWORD now = 0xFFFFFFF0u;
    win32test::SetClock([&] { return now; });
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    now += 0x20;  // wraps like the system counter
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(timeGetTime() - 0xFFFFFFF0u, 0x20u) << "unsigned differences survive the wrap";

    // With the real clock back, a 2 ms Sleep must show at least 1 ms on the counter and well under
    // a second.
    win32test::SetClock(nullptr);
    const DWORD a = timeGetTime();
    Sleep(2);
    const DWORD b = timeGetTime();
    EXPECT_GE(b - a, 1u);
    EXPECT_LT(b - a, 1000u);
}

TEST_F(ServicesTest, TimerPeriodsPairUp) {
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(win32test::ActiveTimerPeriods(), 1);
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(win32test::ActiveTimerPeriods(), 0);
    // Each timeEndPeriod needs a matching timeBeginPeriod. With none active, and for a period of
    // zero, the result is TIMERR_NOCANDO.
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOCANDO));
    EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

TEST_F(ServicesTest, MessageBoxesAreRecordedNotShown) {
    const HWND owner = reinterpret_cast<HWND>(0x10001);
    EXPECT_EQ(MessageBoxA(owner, "キーボードがねぇ！", "警告！", MB_ICONWARNING), IDOK);
    // Null text and caption are recorded as empty strings, and IDOK comes back as if the box had
    // been closed.
    EXPECT_EQ(MessageBoxA(NULL, NULL, NULL, MB_OK), IDOK);
    const auto boxes = win32test::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, "キーボードがねぇ！");
    EXPECT_EQ(boxes[0].caption, "警告！");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
}

TEST_F(ServicesTest, AssertionsReportAndGoOn) {
    int reached = 0;
    // A true condition records nothing. A false one records its message and execution carries on,
    // so reached counts past both failures.
    ASSERT_MSG(1 + 1 == 2, "never");
    ASSERT_MSG(false, "引数の値が不正");
    ++reached;
    const std::vector<float> empty;
    // ASSERT_EXPR records the expression's source text, the string literal included.
    ASSERT_EXPR(!empty.empty() && "値が空です");
    ++reached;
    EXPECT_EQ(reached, 2);
    const auto reports = win32test::TakeAssertions();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "引数の値が不正");
    EXPECT_EQ(reports[1], "!empty.empty() && \"値が空です\"");
}

TEST_F(ServicesTest, UntakenReportsStayBounded) {
    // A game that asserts every frame (a missing texture) must not grow without limit.
    for (int i = 0; i < 5000; ++i) ReportAssertion(std::to_string(i).c_str(), "f", 1);
    const auto reports = win32test::TakeAssertions();
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.size(), 1024u);
    // At most 1024 reports are kept and the newest stays last, so the oldest of the 5000 are
    // dropped.
    EXPECT_EQ(reports.back(), "4999");
}

TEST_F(ServicesTest, MissingResourceYieldsNothing) {
    HMODULE self = GetModuleHandleA(NULL);
    ASSERT_NE(self, nullptr);
    // Nothing is registered after ClearResources, so each step of the lookup yields null or zero,
    // and none of them records an assertion or a message box.
    HRSRC res = FindResourceA(self, "PixelMplus12-Regular", RT_RCDATA);
    EXPECT_EQ(res, nullptr);
    EXPECT_EQ(LoadResource(self, res), nullptr);
    EXPECT_EQ(LockResource(LoadResource(self, res)), nullptr);
    EXPECT_EQ(SizeofResource(self, res), 0u);
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
}

TEST_F(ServicesTest, ResourcesAreFoundByNameAndType) {
    static const char bytes[] = "abcdef";
    win32test::AddResource("Blob", RT_RCDATA, bytes, 6);
    win32test::AddResource("Named", "CUSTOM", bytes + 1, 2);
    HMODULE self = GetModuleHandleA(NULL);

    HRSRC res = FindResourceA(self, "Blob", RT_RCDATA);
    ASSERT_NE(res, nullptr);
    // LockResource returns the registered pointer itself, so the comparison is of addresses.
    EXPECT_EQ(LockResource(LoadResource(self, res)), bytes);
    EXPECT_EQ(SizeofResource(self, res), 6u);

    // A resource is found only when both its name and its type match.
    EXPECT_EQ(FindResourceA(self, "Blob", "CUSTOM"), nullptr);
    EXPECT_EQ(FindResourceA(self, "Named", RT_RCDATA), nullptr);
    HRSRC named = FindResourceA(self, "Named", "CUSTOM");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(SizeofResource(self, named), 2u);
}

std::vector<char> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ServicesTest, FontsFromMemoryAreCheckedAndRegistered) {
    DWORD count = 99;
    const char junk[] = "not a font at all";
    // Bytes that are not a font give a null handle and set the count to 0, overwriting the 99.
    EXPECT_EQ(AddFontMemResourceEx(const_cast<char*>(junk), sizeof(junk), NULL, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(AddFontMemResourceEx(NULL, 0, NULL, &count), nullptr);

    std::vector<char> font = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "no DejaVu font on this machine";
    HANDLE handle = AddFontMemResourceEx(font.data(), static_cast<DWORD>(font.size()), NULL, &count);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(count, 1u);
    // The buffer is zeroed before fontconfig is asked, so that check does not depend on the
    // caller's bytes staying in place.
    font.assign(font.size(), 0);  // the caller's bytes may go away

    FcFontSet* app = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
    ASSERT_NE(app, nullptr);
    EXPECT_GE(app->nfont, 1);

    EXPECT_TRUE(RemoveFontMemResourceEx(handle));
    // A handle can be removed only once; the second removal fails.
    EXPECT_FALSE(RemoveFontMemResourceEx(handle));
}

TEST_F(ServicesTest, StringLength) {
    EXPECT_EQ(lstrlenA(NULL), 0);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA("kusa.jpg"), 8);
    // Each of the seven katakana takes 3 UTF-8 bytes: 7 × 3 = 21.
    EXPECT_EQ(lstrlenA("フレームワーク"), 21) << "narrow strings are UTF-8 bytes";
}

}  // namespace
