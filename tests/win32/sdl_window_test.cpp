// Real SDL windows, when there is a display (the suite runs under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"

namespace {

// Runs real SDL windows through the Win32 layer when an X display is there, and skips otherwise.
// Each test's fixture turns headless mode off, resets the layer and registers the class SdlTest
// with PlainProc, which passes every message to DefWindowProcA. Teardown resets again and turns
// headless mode back on, the state the other suites start from. The tests check four things: a
// created window is an OpenGL SDL window whose handle is its SDL id; its client and frame rects
// add up; a pushed key event ends MsgWaitForMultipleObjects; and the desktop window matches
// display 0.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(false);
        win32test::Reset();
        // The test is skipped when DISPLAY is unset or the layer still reports headless after
        // being asked not to be; in that case the class is never registered.
        if (!std::getenv("DISPLAY") || win32test::IsHeadless()) GTEST_SKIP() << "no display";
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "SdlTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    void TearDown() override {
        win32test::Reset();
        win32test::SetHeadless(true);
    }
};

TEST_F(SdlWindowTest, WindowIsAnOpenGlSdlWindowWithTheClientSizeAskedFor) {
    RECT rect = {0, 0, 800, 600};
    // AdjustWindowRect grows the 800x600 client rect into the outer size passed to
    // CreateWindowExA, so the client area should come out at exactly 800x600.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindowExA(0, "SdlTest", "フレームワーク", WS_OVERLAPPEDWINDOW, 40, 30,
                                rect.right - rect.left, rect.bottom - rect.top, NULL, NULL, NULL, NULL);
    ASSERT_NE(hWnd, nullptr);
    ShowWindow(hWnd, SW_SHOWDEFAULT);

    SDL_Window* w = SDL_GetWindowFromID(static_cast<Uint32>(reinterpret_cast<uintptr_t>(hWnd)));
    ASSERT_NE(w, nullptr) << "the handle is the SDL window id";
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(w)), "フレームワーク");
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(ch, 600);

    RECT client, outer;
    ASSERT_TRUE(GetClientRect(hWnd, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    ASSERT_TRUE(GetWindowRect(hWnd, &outer));
    // The frame adds 16 to the width and 39 to the height: 8 on each side, 31 on top and 8 below.
    // The ScreenToClient check below relies on those offsets.
    EXPECT_EQ(outer.right - outer.left, 816);
    EXPECT_EQ(outer.bottom - outer.top, 639);

    // The client origin sits inside our frame, wherever the window ended up.
    POINT p = {outer.left + 8, outer.top + 31};
    ASSERT_TRUE(ScreenToClient(hWnd, &p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);

    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_TRUE(DestroyWindow(hWnd));
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_TRUE(UnregisterClassA("SdlTest", NULL));
}

// The frame loop sleeps in this wait: input must end it, not the time-out.
TEST_F(SdlWindowTest, InputArrivingDuringTheWaitEndsIt) {
    HWND hWnd =
        CreateWindowExA(0, "SdlTest", "wait", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, NULL, NULL, NULL, NULL);
    ASSERT_NE(hWnd, nullptr);
    ShowWindow(hWnd, SW_SHOWDEFAULT);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

    std::thread typist([hWnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.windowID = static_cast<Uint32>(reinterpret_cast<uintptr_t>(hWnd));
        e.key.keysym.sym = SDLK_ESCAPE;
        e.key.state = SDL_PRESSED;
        SDL_PushEvent(&e);
    });
    const DWORD before = GetTickCount();
    // With no handles, a result of WAIT_OBJECT_0 plus zero means input arrived, while the
    // 10-second time-out would give WAIT_TIMEOUT. The measured time also catches a wait that ran
    // until the time-out.
    const DWORD result = MsgWaitForMultipleObjects(0, NULL, FALSE, 10000, QS_ALLINPUT);
    const DWORD waited = GetTickCount() - before;
    typist.join();
    EXPECT_EQ(result, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_LT(waited, 10000u);
    bool key = false;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) key = key || msg.message == WM_KEYDOWN;
    EXPECT_TRUE(key);
    DestroyWindow(hWnd);
}

TEST_F(SdlWindowTest, DesktopIsTheDisplay) {
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    RECT desk;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
    EXPECT_EQ(desk.right - desk.left, bounds.w);
    EXPECT_EQ(desk.bottom - desk.top, bounds.h);
}

}  // namespace
