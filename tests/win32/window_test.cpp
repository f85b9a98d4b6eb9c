// Window classes, headless windows, the frame numbers and the message queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"

namespace {

// One received message, kept in call order so tests can check both the sequence and the
// parameters.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by every test. SetUp clears it, and MakeWindow clears it again, so messages sent during
// creation never reach a test's expectations.
std::vector<Seen> g_seen;

// Records each message before default handling. On WM_DESTROY it posts a quit with code 7, which
// is why tests see quit_ set after a close.
LRESULT CALLBACK RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({hWnd, message, wParam, lParam});
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// The recorded message ids alone, for comparing whole sequences.
std::vector<UINT> Messages() {
    std::vector<UINT> out;
    for (const Seen& s : g_seen) out.push_back(s.message);
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    // Headless mode and Reset come before registration, so each test registers "TestClass" into
    // fresh state; the assertion stops the test if registration fails.
    void SetUp() override {
        win32test::SetHeadless(true);
        win32test::Reset();
        g_seen.clear();
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = RecordingProc;
        // This class cursor is what default WM_SETCURSOR handling shows, as checked in
        // MotionOverTheWindowAsksForTheCursor.
        wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
        wc.lpszClassName = "TestClass";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    void TearDown() override { win32test::Reset(); }

    // The frame is sized from an 800x600 client rectangle, so GetClientRect gives 800x600 back.
    HWND MakeWindow(int x = 100, int y = 50) {
        RECT rect = {0, 0, 800, 600};
        // With the frame of -8, -31, 808, 608 checked below, the window is 816 wide and 639 high.
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        HWND hWnd = CreateWindowExA(0, "TestClass", "フレームワーク", WS_OVERLAPPEDWINDOW, x, y,
                                    rect.right - rect.left, rect.bottom - rect.top, NULL, NULL, NULL, NULL);
        g_seen.clear();
        return hWnd;
    }

    // Takes every pending message and dispatches it, as a message loop would.
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            // WM_QUIT is recorded instead of ending the loop, so messages queued after it still
            // get dispatched.
            if (msg.message == WM_QUIT) {
                quit_ = true;
                quitCode_ = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // quitCode_ stays -1 until a WM_QUIT is pumped.
    bool quit_ = false;
    int quitCode_ = -1;
};

// Width 8+800+8 = 816 and height 31+600+8 = 639; the outer rectangle starts at the position given
// to MakeWindow.
TEST_F(WindowTest, FrameGivesTheClientAreaAskedFor) {
    RECT rect = {0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE));
    EXPECT_EQ(rect.left, -8);
    EXPECT_EQ(rect.top, -31);
    EXPECT_EQ(rect.right, 808);
    EXPECT_EQ(rect.bottom, 608);

    HWND hWnd = MakeWindow(100, 50);
    ASSERT_NE(hWnd, nullptr);
    // Window handles are expected to be at least 0x10000.
    EXPECT_GE(reinterpret_cast<uintptr_t>(hWnd), 0x10000u);
    RECT client, outer;
    ASSERT_TRUE(GetClientRect(hWnd, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    ASSERT_TRUE(GetWindowRect(hWnd, &outer));
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 50);
    EXPECT_EQ(outer.right - outer.left, 816);
    EXPECT_EQ(outer.bottom - outer.top, 639);
}

TEST_F(WindowTest, ClassesAreKeptByName) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TestClass";
    // Registering "TestClass" again after SetUp must return 0.
    EXPECT_EQ(RegisterClassExA(&wc), 0) << "a second registration under one name fails";
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, NULL, NULL, NULL, NULL),
        nullptr);

    HWND hWnd = MakeWindow();
    // Unregistering fails while a window of the class exists, works once it is destroyed, and
    // fails a second time because the name is gone.
    EXPECT_FALSE(UnregisterClassA("TestClass", NULL)) << "a class with a live window stays";
    DestroyWindow(hWnd);
    EXPECT_TRUE(UnregisterClassA("TestClass", NULL));
    EXPECT_FALSE(UnregisterClassA("TestClass", NULL));
}

// Posted order is kept. DefWindowProcA turns WM_CLOSE into a destroy, whose WM_DESTROY posts quit
// code 7, all within one Pump.
TEST_F(WindowTest, CloseDestroysAndQuitComesLast) {
    HWND hWnd = MakeWindow();
    PostMessageA(hWnd, WM_USER, 1, 2);
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    Pump();
    // The default close destroys the window; its destroy posts the quit.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_TRUE(quit_);
    EXPECT_EQ(quitCode_, 7);
}

// WM_QUIT is posted first but is returned after WM_USER. A PM_NOREMOVE peek leaves it queued, so
// the next PM_REMOVE returns it again, and after that the queue is empty.
TEST_F(WindowTest, QuitWaitsForQueuedMessages) {
    HWND hWnd = MakeWindow();
    PostQuitMessage(3);
    PostMessageA(hWnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
}

// Destroying the window drops its queued WM_USER; posting to the dead handle then fails, and so
// does a second DestroyWindow.
TEST_F(WindowTest, MessagesOfADestroyedWindowAreDropped) {
    HWND hWnd = MakeWindow();
    PostMessageA(hWnd, WM_USER, 0, 0);
    DestroyWindow(hWnd);
    g_seen.clear();
    EXPECT_FALSE(PostMessageA(hWnd, WM_USER, 0, 0));
    Pump();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_FALSE(DestroyWindow(hWnd));
}

// The window is placed from the desktop that GetWindowRect reports.
TEST_F(WindowTest, DesktopSizeCanBeReplaced) {
    win32test::SetDesktopSize(640, 480);
    RECT desk;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
    EXPECT_EQ(desk.right - desk.left, 640);
    EXPECT_EQ(desk.bottom - desk.top, 480);
    // A size of 0x0 brings back a desktop of positive width.
    win32test::SetDesktopSize(0, 0);
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
    EXPECT_GT(desk.right - desk.left, 0);
}

TEST_F(WindowTest, CursorOverTheClientArea) {
    HWND hWnd = MakeWindow(100, 50);
    // Window origin (100, 50), plus the border (8, 31), plus the client point (10, 20), gives
    // screen point (118, 101).
    win32test::SetCursorScreenPos(100 + 8 + 10, 50 + 31 + 20);
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    ASSERT_TRUE(ScreenToClient(hWnd, &p));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);

    win32test::SetCursorScreenPos(50, 50);
    GetCursorPos(&p);
    ScreenToClient(hWnd, &p);
    // A point left of and above the client origin gives negative coordinates: 50-108 = -58 and
    // 50-81 = -31.
    EXPECT_EQ(p.x, 50 - 108);
    EXPECT_EQ(p.y, 50 - 81);

    HCURSOR arrow = LoadCursorA(NULL, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    // SetCursor returns the cursor it replaces: the arrow first, then nothing after setting NULL.
    EXPECT_EQ(SetCursor(NULL), arrow);
    EXPECT_EQ(win32test::CurrentCursor(), nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
}

// On a scripted clock the wait sleeps through nothing: its time-out goes to
// the hook, and what the hook posts ends it as arriving input would.
TEST_F(WindowTest, WaitOnAScriptedClockGoesThroughTheHook) {
    HWND hWnd = MakeWindow();
    // The clock is stuck at 1000, so time never passes, and every wait reaches the hook with its
    // time-out.
    win32test::SetClock([] { return 1000u; });
    std::vector<DWORD> asked;
    win32test::SetWaitHook([&](DWORD ms) {
        asked.push_back(ms);
        if (ms == 7) PostMessageA(hWnd, WM_USER, 0, 0);
    });
    // A 5 ms wait posts nothing and times out. A 7 ms wait makes the hook post WM_USER, which ends
    // the wait as input would.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 7, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
    // Already waiting: no wait at all.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 9, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
    Pump();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER}));
    // A pending quit also ends a wait at once, which is why 11 never reaches the hook.
    PostQuitMessage(0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 11, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(asked, (std::vector<DWORD>{5, 7}));
    HANDLE event = reinterpret_cast<HANDLE>(1);
    // Any nonzero object count fails.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5, QS_ALLINPUT), WAIT_FAILED)
        << "there are no waitable objects";
}

// On the real clock the time-out is counted in its milliseconds.
TEST_F(WindowTest, WaitWithNothingArrivingLastsItsTimeOut) {
    // On the real clock at least the 3 ms time-out must pass.
    const DWORD before = timeGetTime();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 3, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(timeGetTime() - before, 3u);
}

// SDL events become window messages; events need only SDL's event queue.
class SdlEventTest : public WindowTest {
protected:
    // SDL's event subsystem comes up before the base set-up; the window is made afterwards, and
    // tear-down runs in reverse order.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        WindowTest::SetUp();
        hWnd_ = MakeWindow();
    }
    void TearDown() override {
        WindowTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    // The SDL window id is the HWND's value cut to 32 bits; events carrying it are routed to
    // hWnd_.
    Uint32 Id() const { return static_cast<Uint32>(reinterpret_cast<uintptr_t>(hWnd_)); }
    void PushKey(SDL_Keycode sym, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e = {};
        e.type = type;
        e.key.windowID = Id();
        e.key.keysym.sym = sym;
        // The key state matches the event type, pressed for down and released for up.
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    HWND hWnd_ = nullptr;
};

TEST_F(SdlEventTest, KeysArriveWithVirtualKeyCodes) {
    const struct {
        SDL_Keycode sym;
        WPARAM vk;
    } cases[] = {{SDLK_ESCAPE, VK_ESCAPE}, {SDLK_RETURN, VK_RETURN}, {SDLK_w, 'W'}, {SDLK_1, '1'},
                 {SDLK_F1, VK_F1},         {SDLK_LEFT, VK_LEFT}};
    for (const auto& c : cases) PushKey(c.sym);
    PushKey(SDLK_w, SDL_KEYUP);
    Pump();
    // One message per event: six WM_KEYDOWN, then one WM_KEYUP.
    ASSERT_EQ(g_seen.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(g_seen[i].message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(g_seen[i].wParam, cases[i].vk) << "case " << i;
        EXPECT_EQ(g_seen[i].hwnd, hWnd_);
    }
    EXPECT_EQ(g_seen.back().message, static_cast<UINT>(WM_KEYUP));
}

// An SDL_QUIT names no window, yet it reaches the window as WM_CLOSE and then follows the default
// close.
TEST_F(SdlEventTest, QuitRequestClosesTheWindow) {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Pump();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hWnd_));
    EXPECT_TRUE(quit_);
}

TEST_F(SdlEventTest, MotionOverTheWindowAsksForTheCursor) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = Id();
    e.motion.x = 12;
    e.motion.y = 34;
    SDL_PushEvent(&e);
    Pump();
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
    EXPECT_EQ(g_seen[0].wParam, reinterpret_cast<WPARAM>(hWnd_));
    EXPECT_EQ(g_seen[0].lParam & 0xFFFF, 1) << "hit test: client area";
    // WM_MOUSEMOVE packs y in the high word and x in the low word: (34 << 16) | 12.
    EXPECT_EQ(g_seen[1].lParam, (34 << 16) | 12);
    // The default handling shows the class cursor again.
    EXPECT_EQ(win32test::CurrentCursor(), LoadCursorA(NULL, IDC_ARROW));
}

TEST_F(SdlEventTest, AnEventInSdlsQueueEndsTheWaitAtOnce) {
    PushKey(SDLK_w);
    // A key already in SDL's queue ends the wait well before its 2000 ms time-out.
    const DWORD before = GetTickCount();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 2000, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_LT(GetTickCount() - before, 2000u);
    Pump();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN}));
}

TEST_F(SdlEventTest, EventsOfUnknownWindowsAreIgnored) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    // 4242 matches no window's id, so the event becomes no message.
    e.key.windowID = 4242;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    Pump();
    EXPECT_TRUE(g_seen.empty());
}

}  // namespace
