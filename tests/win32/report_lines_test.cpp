// Reports that a data file can repeat without end collapse into a few lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/report_lines.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_assert.h"
#include "platform/win32/win_testing.h"

namespace {

class ReportLines : public ::testing::Test {
protected:
    void SetUp() override {
        reportstest::SetClock([this] { return now; });
        reportstest::Reset();
    }
    void TearDown() override {
        reportstest::SetClock(nullptr);
        reportstest::Reset();
    }
    uint64_t now = 1000;
};

TEST_F(ReportLines, ABurstShowsItsFirstDifferentLinesThenOneCount) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < 70000; ++i) reports::Line("load", "file " + std::to_string(i) + " is missing");
    reports::Line("other", "a line of its own");
    reports::Flush();
    const std::string err = testing::internal::GetCapturedStderr();

    const std::vector<std::string> printed = reportstest::TakePrinted();
    ASSERT_EQ(printed.size(), (size_t)reports::kShownPerBurst + 2);
    EXPECT_EQ(printed[0], "file 0 is missing");
    EXPECT_EQ(printed[reports::kShownPerBurst - 1], "file 19 is missing");
    EXPECT_EQ(printed[reports::kShownPerBurst], "a line of its own") << "another place has a budget of its own";
    EXPECT_EQ(printed.back(), "load: 69980 more like this not shown");
    EXPECT_NE(err.find("file 19 is missing\n"), std::string::npos);
    EXPECT_EQ(err.find("file 20 is missing"), std::string::npos);
    EXPECT_EQ(reportstest::GetCounters().printed, (uint64_t)reports::kShownPerBurst + 2);
    EXPECT_EQ(reportstest::GetCounters().held, 69980u);

    reports::Flush();
    EXPECT_TRUE(reportstest::TakePrinted().empty()) << "a count is printed once";
}

TEST_F(ReportLines, ALineAlreadyShownInTheBurstIsCounted) {
    for (int i = 0; i < 3; ++i) reports::Line("texture", "sky.png is missing");
    reports::Line("texture", "grass.png is missing");
    reports::Flush();
    const std::vector<std::string> expected = {"sky.png is missing", "grass.png is missing",
                                               "texture: 2 more like this not shown"};
    EXPECT_EQ(reportstest::TakePrinted(), expected);
}

TEST_F(ReportLines, APlaceReportingEveryFramePrintsFewCountLines) {
    // One report and one flush per frame, for an hour of frames in one burst.
    for (int frame = 0; frame < 225000; ++frame) {
        reports::Line("particle", "WtoBline.png is missing");
        reports::Flush();
        now += 16000;
    }
    const std::vector<std::string> printed = reportstest::TakePrinted();
    EXPECT_EQ(printed.front(), "WtoBline.png is missing");
    // Each count line waits until the held lines match those already counted: logarithmic.
    EXPECT_LE(printed.size(), 20u);
    EXPECT_EQ(printed[1], "particle: 1 more like this not shown");
    EXPECT_EQ(reportstest::GetCounters().held, 224999u);
}

TEST_F(ReportLines, AQuietPlaceStartsAFreshBurstAfterItsCount) {
    for (int i = 0; i < 30; ++i) reports::Line("bank", "line " + std::to_string(i));
    reportstest::TakePrinted();
    now += reports::kQuietMicroseconds;
    reports::Line("bank", "line 0");
    const std::vector<std::string> expected = {"bank: 10 more like this not shown", "line 0"};
    EXPECT_EQ(reportstest::TakePrinted(), expected);
}

TEST_F(ReportLines, AssertionsAndMessageBoxesCollapseOnStderrButAreAllRecorded) {
    win32test::SetHeadless(true);
    win32test::TakeAssertions();
    win32test::TakeMessageBoxes();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_MSG(false, "テクスチャの読み込みに失敗しました");
        MessageBoxA(nullptr, "キーボードがねぇ！", "警告！", MB_ICONWARNING);
    }
    reports::Flush();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
    EXPECT_NE(err.find("Assertion failed: テクスチャの読み込みに失敗しました ("), std::string::npos) << err;
    EXPECT_NE(err.find("[警告！] キーボードがねぇ！\n"), std::string::npos) << err;
    EXPECT_NE(err.find(": 999 more like this not shown"), std::string::npos) << err;
    // Tests still see every one.
    EXPECT_EQ(win32test::TakeAssertions().size(), 1000u);
    EXPECT_EQ(win32test::TakeMessageBoxes().size(), 1000u);
    win32test::SetHeadless(false);
}

}  // namespace
