// The entry point: window placement, the 16 ms step, the frame-rate
// formula, the wait between steps, shutdown through Esc or the close
// button, and the cursor. WinMain runs whole, driven by a scripted clock.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/main.h"
#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework_peers.h"
#include "game/mode.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"

namespace {

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(true);
        win32test::Reset();
        dinputtest::Reset();
        d3d9::SetBackend(d3d9::Backend::Recording);
        d3d9rec::Reset();
        win32test::TakeMessageBoxes();
        win32test::TakeAssertions();
    }
    void TearDown() override {
        // Shutdown leaves the last mode current and alive; the test frees it.
        CMode* last = CManagerTest::Mode();
        CManagerTest::Mode() = nullptr;
        delete last;
        win32test::Reset();
    }

    // Runs WinMain with the clock reading `reads` in turn: the first before
    // the loop, then one per idle pass. `atRead(i)` runs as read i is taken.
    // When the reads run out the clock posts the quit. The time-outs the
    // loop waits with land in waits_; `atWait(ms)` runs in each wait.
    int Run(std::vector<DWORD> reads, std::function<void(size_t)> atRead = nullptr,
            std::function<void(DWORD)> atWait = nullptr) {
        size_t next = 0;
        win32test::SetClock([&]() -> DWORD {
            if (next < reads.size()) {
                const size_t i = next++;
                if (atRead) atRead(i);
                return reads[i];
            }
            PostQuitMessage(0);
            return reads.back();
        });
        win32test::SetWaitHook([&](DWORD ms) {
            waits_.push_back(ms);
            if (atWait) atWait(ms);
        });
        const int result = WinMain(GetModuleHandleA(NULL), NULL, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
        win32test::SetClock(nullptr);
        win32test::SetWaitHook(nullptr);
        readsTaken_ = next;
        return result;
    }

    static std::vector<DWORD> Every16(DWORD from, int count) {
        std::vector<DWORD> v;
        for (int i = 1; i <= count; ++i) v.push_back(from + 16u * i);
        return v;
    }

    // One step is one update and one draw, which presents once.
    static size_t Steps() { return d3d9rec::CallsNamed("Present").size(); }

    size_t readsTaken_ = 0;
    std::vector<DWORD> waits_;
};

// Start-up, steps, a frame rate, shutdown; both tests in one pass compute the
// rate first; the step of that pass counts toward the next rate.
class FrameRateTest : public FrameLoopTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(FrameRateTest, RateIsStepsTimesThousandOverElapsed) {
    const DWORD t0 = GetParam();
    std::vector<DWORD> reads = {t0};
    for (DWORD t : Every16(t0, 31)) reads.push_back(t);        // t0+16 .. t0+496: 31 steps
    reads.push_back(t0 + 512);                                 // rate 31000/512 = 60, then a step
    for (DWORD t : Every16(t0 + 512, 31)) reads.push_back(t);  // 31 more steps up to t0+1008
    reads.push_back(t0 + 1012);                                // 500 after: 32 steps -> 64, no step

    const int before = GetFPS();
    int rateAtFirst = -1, rateAtSecond = -1;
    const int result = Run(reads, [&](size_t i) {
        if (i == 32) {
            EXPECT_EQ(GetFPS(), before) << "no rate before 500 ms have passed";
        }
        if (i == 33) rateAtFirst = GetFPS();  // the rate was computed in the pass of read 32
        if (i == reads.size() - 1) rateAtSecond = GetFPS();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rateAtFirst, 60);
    EXPECT_EQ(rateAtSecond, 60);
    EXPECT_EQ(GetFPS(), 64);
    EXPECT_EQ(Steps(), 63u);
}

INSTANTIATE_TEST_SUITE_P(Clock, FrameRateTest,
                         ::testing::Values(1000u, 0xFFFFFF00u),  // the second wraps the counter
                         [](const auto& info) { return info.param == 1000u ? "Plain" : "Wrapping"; });

TEST_F(FrameLoopTest, AStallGivesOneStepAndTheNextComesSixteenLater) {
    // 1016 steps; 1116 after a 100 ms stall steps once; 1128 would be on the
    // old 16 ms grid but only 12 have passed; 1131 is 15 after; 1132 steps.
    Run({1000, 1016, 1116, 1128, 1131, 1132});
    EXPECT_EQ(Steps(), 3u);
}

TEST_F(FrameLoopTest, StepsNeedSixteenMilliseconds) {
    Run({1000, 1001, 1015, 1016, 1031, 1032});
    EXPECT_EQ(Steps(), 2u);
}

// Between steps the loop sleeps rather than asks again: for the time left
// to the next step, or to the next rate when that comes first, and never
// when a step is already due.
struct WaitCase {
    const char* name;
    std::vector<DWORD> reads;
    std::vector<DWORD> waits;
    size_t steps;
    int rate;  // -1: no rate is computed
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }
class LoopWaitTest : public FrameLoopTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(LoopWaitTest, WaitsForWhatIsLeft) {
    const WaitCase& c = GetParam();
    const int before = GetFPS();
    Run(c.reads);
    EXPECT_EQ(waits_, c.waits);
    EXPECT_EQ(Steps(), c.steps);
    EXPECT_EQ(GetFPS(), c.rate < 0 ? before : c.rate);
}

std::vector<DWORD> StepsThenReads(std::vector<DWORD> after) {
    std::vector<DWORD> reads = {1000};
    for (DWORD i = 1; i <= 31; ++i) reads.push_back(1000 + 16 * i);  // steps up to 1496
    reads.insert(reads.end(), after.begin(), after.end());
    return reads;
}

const WaitCase kWaitCases[] = {
    // 1003 waits 13 to 1016; 1020 waits 12; 1031 waits 1; 1032 steps.
    {"UntilTheStep", {1000, 1003, 1016, 1020, 1031, 1032}, {13, 12, 1}, 2, -1},
    // Every reading finds its step due, late ones too: no wait delays one.
    {"NotWhenDue", {1000, 1016, 1050, 1070}, {}, 3, -1},
    // At 1497 the rate is due in 3, before the step in 15; at 1500 it is
    // computed (31 steps in 500 ms) and the wait is for the step.
    {"UntilTheRate", StepsThenReads({1497, 1500}), {3, 12}, 31, 62},
    // Readings across the counter's wrap wait the same.
    {"Wrapping", {0xFFFFFFF8u, 0xFFFFFFFBu, 8u, 9u}, {13, 15}, 1, -1},
};
INSTANTIATE_TEST_SUITE_P(Loop, LoopWaitTest, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLoopTest, AMessageDuringTheWaitIsHandledBeforeTheNextStep) {
    HWND window = NULL;
    std::vector<std::string> afterWait;
    Run(
        {1000, 1010, 1016},
        [&](size_t i) {
            if (i == 1) window = GetForegroundWindow();
            if (i == 2) afterWait = d3d9rec::Calls();  // before the step of this pass
        },
        [&](DWORD) {
            d3d9rec::ClearCalls();
            PostMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), 1 | (WM_MOUSEMOVE << 16));
        });
    EXPECT_EQ(waits_, (std::vector<DWORD>{6}));
    EXPECT_EQ(afterWait, (std::vector<std::string>{"ShowCursor(1)"}));
    EXPECT_EQ(Steps(), 1u);
}

struct Placement {
    int desktopW, desktopH, x, y;
};
class PlacementTest : public FrameLoopTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, WindowIsCentredOrAtZero) {
    const Placement p = GetParam();
    win32test::SetDesktopSize(p.desktopW, p.desktopH);
    RECT outer = {}, client = {};
    Run({1000}, [&](size_t) {
        HWND hWnd = GetForegroundWindow();
        GetWindowRect(hWnd, &outer);
        GetClientRect(hWnd, &client);
    });
    EXPECT_EQ(outer.left, p.x);
    EXPECT_EQ(outer.top, p.y);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
}

// The window is 816 x 639 with our frame; halves truncate separately.
INSTANTIATE_TEST_SUITE_P(Desktops, PlacementTest,
                         ::testing::Values(Placement{1920, 1080, 960 - 408, 540 - 319},
                                           Placement{1024, 768, 512 - 408, 384 - 319},
                                           Placement{640, 480, 0, 0},          // smaller both ways
                                           Placement{800, 1080, 0, 221},       // narrower only
                                           Placement{1024, 600, 104, 0},       // lower only
                                           Placement{1024, 1000, 104, 181}));  // 500 - 319, not 361 / 2

TEST_F(FrameLoopTest, WindowHasTheGamesTitleAndClass) {
    std::string title, className;
    Run({1000}, [&](size_t) {
        HWND hWnd = GetForegroundWindow();
        title = win32test::WindowTitle(hWnd);
        className = win32test::WindowClassName(hWnd);
    });
    EXPECT_EQ(title, "フレームワーク");
    EXPECT_EQ(className, "AppClass");
}

void ExpectEverythingReleased() {
    EXPECT_EQ(CManager::GetRenderer(), nullptr);
    EXPECT_EQ(CManager::GetInputKeyboard(), nullptr);
    EXPECT_EQ(CManager::GetCamera(), nullptr);
    EXPECT_EQ(CManager::GetWwise(), nullptr);
    EXPECT_EQ(CManager::GetTexManager(), nullptr);
    EXPECT_EQ(CManager::GetModelManager(), nullptr);
    EXPECT_EQ(win32test::ActiveTimerPeriods(), 0);
    // The class was unregistered, so it can be registered again.
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AppClass";
    EXPECT_NE(RegisterClassExA(&wc), 0);
    UnregisterClassA("AppClass", NULL);
}

TEST_F(FrameLoopTest, EscapeEndsTheProgram) {
    HWND game = NULL;
    std::vector<DWORD> reads = {1000, 1016, 1032, 1048, 1064};
    reads.resize(100, 1064);  // the loop must end before these run out
    const int result = Run(reads, [&](size_t i) {
        if (i == 0) {
            EXPECT_EQ(win32test::ActiveTimerPeriods(), 0) << "the period is raised after this read";
        }
        if (i == 1) {
            EXPECT_EQ(win32test::ActiveTimerPeriods(), 1);
        }
        if (i == 3) {
            game = GetForegroundWindow();
            PostMessageA(game, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readsTaken_, 4u) << "no frame work once the window is gone";
    EXPECT_FALSE(IsWindow(game));
    EXPECT_EQ(Steps(), 3u);
    ExpectEverythingReleased();
}

TEST_F(FrameLoopTest, EscapeDuringTheWaitEndsTheProgramWithoutAnotherStep) {
    Run({1000, 1016, 1020, 1032}, nullptr,
        [&](DWORD) { PostMessageA(GetForegroundWindow(), WM_KEYDOWN, VK_ESCAPE, 0); });
    EXPECT_EQ(readsTaken_, 3u);
    EXPECT_EQ(Steps(), 1u);
    ExpectEverythingReleased();
}

TEST_F(FrameLoopTest, CloseButtonEndsTheProgramTheSameWay) {
    std::vector<DWORD> reads(100, 1000);
    const int result = Run(reads, [&](size_t i) {
        if (i == 1) PostMessageA(GetForegroundWindow(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readsTaken_, 2u);
    ExpectEverythingReleased();
}

TEST_F(FrameLoopTest, OtherKeysDoNotEndIt) {
    Run({1000, 1016, 1032}, [&](size_t i) {
        if (i == 1) PostMessageA(GetForegroundWindow(), WM_KEYDOWN, 'W', 0);
    });
    EXPECT_EQ(readsTaken_, 3u);
}

TEST_F(FrameLoopTest, CursorOverTheWindowIsTheDevicesOwn) {
    LRESULT answer = 0;
    Run({1000, 1016}, [&](size_t i) {
        if (i == 1) {
            d3d9rec::ClearCalls();
            HWND hWnd = GetForegroundWindow();
            answer =
                SendMessageA(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), 1 | (WM_MOUSEMOVE << 16));
            EXPECT_EQ(win32test::CurrentCursor(), nullptr) << "the system cursor is cleared";
            EXPECT_EQ(d3d9rec::Calls().front(), "ShowCursor(1)");
        }
    });
    EXPECT_EQ(answer, 1);
}

TEST_F(FrameLoopTest, CursorMessageWithoutADeviceIsHarmless) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = "NoDevice";
    RegisterClassExA(&wc);
    HWND hWnd =
        CreateWindowExA(0, "NoDevice", "t", WS_OVERLAPPEDWINDOW, 0, 0, 816, 639, NULL, NULL, NULL, NULL);
    ASSERT_EQ(CManager::GetRenderer(), nullptr);
    EXPECT_EQ(SendMessageA(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), 1), 1);
    EXPECT_EQ(win32test::CurrentCursor(), nullptr);
}

TEST_F(FrameLoopTest, NoDeviceEndsAtOnceWithMinusOne) {
    d3d9rec::FailNext("CreateDevice", 3);
    EXPECT_EQ(Run({1000, 1016, 1032}), -1);
    EXPECT_EQ(readsTaken_, 0u) << "no loop";
    EXPECT_EQ(CManagerTest::Mode(), nullptr) << "no mode was made";
    // The program is ending: the manager, the window and the class stay.
    EXPECT_NE(GetForegroundWindow(), nullptr);
    CRenderer* renderer = CManagerTest::Renderer();
    ASSERT_NE(renderer, nullptr);
    renderer->Uninit();
    delete renderer;
    CManagerTest::Renderer() = nullptr;
}

TEST_F(FrameLoopTest, FontResourceIsAddedToTheProcess) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<char> font((std::istreambuf_iterator<char>(in)), {});
    if (font.empty()) GTEST_SKIP() << "no DejaVu font on this machine";
    win32test::AddResource("PixelMplus12-Regular", RT_RCDATA, font.data(), static_cast<DWORD>(font.size()));
    HANDLE added = LoadFont(GetModuleHandleA(NULL));
    win32test::ClearResources();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(RemoveFontMemResourceEx(added)) << "the handle is the added font's";
}

TEST_F(FrameLoopTest, MissingFontResourceIsSilent) {
    win32test::ClearResources();
    EXPECT_EQ(LoadFont(GetModuleHandleA(NULL)), nullptr);
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
    EXPECT_TRUE(win32test::TakeAssertions().empty());
}

}  // namespace
