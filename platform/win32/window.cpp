// Window classes and windows. A window with SDL video is an SDL window whose
// client area is the window's client area; the frame around it is our own
// fixed numbers (see FrameFor), so AdjustWindowRect, CreateWindowExA and
// GetWindowRect agree with each other whatever the window manager draws.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win_api.h"
#include "platform/win32/win_internal.h"
#include "platform/win32/win_testing.h"

namespace {

// Holds a copy of the caller's WNDCLASSEXA plus its own copy of the name; once stored,
// lpszClassName points at that name, not at the caller's buffer.
struct WindowClass {
    WNDCLASSEXA wc;
    std::string name;
    ATOM atom;
};

// Headless windows take ids above any id SDL hands out in practice.
constexpr uintptr_t kFirstHeadlessId = 0x10000;
// GetWindowRect and GetClientRect test for this handle before the window map, which never holds
// it.
const HWND kDesktop = reinterpret_cast<HWND>(0xFFFF);
constexpr int kDefaultDesktopWidth = 1920;
constexpr int kDefaultDesktopHeight = 1080;

// windows and order hold the same ids and are changed together by CreateWindowExA, DestroyWindow
// and ResetWindows.
struct State {
    std::map<std::string, WindowClass> classes;
    std::map<uintptr_t, win32internal::Window> windows;
    std::vector<uintptr_t> order;  // creation order of live windows
    // Destroyed SDL windows stay (hidden) until their class goes: a graphics
    // device made on a window may still be released after DestroyWindow.
    std::multimap<std::string, SDL_Window*> graveyard;
    uintptr_t nextHeadlessId = kFirstHeadlessId;
    // Each registration takes the next atom, and an unregistered class does not give its atom
    // back.
    ATOM nextAtom = 0xC000;
    bool headless = false;
    int videoState = 0;  // 0 unknown, 1 available, -1 unavailable
    int desktopWidth = 0;
    int desktopHeight = 0;
    // The foreground window when there is no SDL video; DestroyWindow clears it if it names that
    // window.
    HWND lastShown = nullptr;
};

State& S() {
    static State s;
    return s;
}

// Destroys every parked SDL window of one class and drops them from the graveyard;
// UnregisterClassA calls it once no live window uses the class.
void DestroySdlWindows(const std::string& className) {
    auto range = S().graveyard.equal_range(className);
    for (auto it = range.first; it != range.second; ++it) SDL_DestroyWindow(it->second);
    S().graveyard.erase(range.first, range.second);
}

}  // namespace

namespace win32internal {

bool VideoAvailable() {
    State& s = S();
    // Headless mode wins even when SDL video was started elsewhere.
    if (s.headless) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The probe runs once: a failed probe leaves -1, and nothing here tries again later.
    if (s.videoState == 0) {
        // Only try when a display is named; SDL would otherwise probe drivers
        // that cannot work here and print noise.
        const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
        s.videoState = (display && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) ? 1 : -1;
    }
    // Reached after a success only if video has since been shut down, and then it reports false
    // without probing again.
    return s.videoState == 1 && SDL_WasInit(SDL_INIT_VIDEO);
}

RECT FrameFor(DWORD style, BOOL menu) {
    RECT f = {0, 0, 0, 0};
    const bool sizing = (style & WS_THICKFRAME) != 0;
    // WS_CAPTION is two bits, and both must be set. With WS_OVERLAPPEDWINDOW and a menu: border 8
    // on the left, right and bottom, top 8+23+20 = 51; WS_POPUP alone gives no frame.
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    const LONG border = sizing ? 8 : (caption ? 3 : 0);
    f.left = border;
    f.right = border;
    f.bottom = border;
    f.top = border + (caption ? 23 : 0) + (menu ? 20 : 0);
    return f;
}

Window* LookupWindow(HWND hWnd) {
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == S().windows.end() ? nullptr : &it->second;
}

// An SDL window id and its HWND are the same number, so the id is looked up directly; ids of
// destroyed or headless-only windows give NULL.
HWND HwndFromSdlId(Uint32 id) {
    Window* w = LookupWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(id)));
    return w ? w->hwnd : nullptr;
}

void ForEachWindow(void (*fn)(HWND, void*), void* ctx) {
    // Windows created during the walk are not visited, and ones destroyed by an earlier call are
    // skipped by the count check.
    const std::vector<uintptr_t> order = S().order;  // fn may destroy windows
    for (uintptr_t id : order)
        if (S().windows.count(id)) fn(reinterpret_cast<HWND>(id), ctx);
}

HCURSOR ClassCursor(HWND hWnd) {
    Window* w = LookupWindow(hWnd);
    if (!w) return nullptr;
    auto it = S().classes.find(w->className);
    return it == S().classes.end() ? nullptr : it->second.wc.hCursor;
}

void ResetWindows() {
    State& s = S();
    for (auto& [id, w] : s.windows)
        if (w.sdl) SDL_DestroyWindow(w.sdl);
    for (auto& [name, sdl] : s.graveyard) SDL_DestroyWindow(sdl);
    s.windows.clear();
    s.order.clear();
    s.graveyard.clear();
    s.classes.clear();
    s.desktopWidth = 0;
    s.desktopHeight = 0;
    s.lastShown = nullptr;
    s.nextHeadlessId = kFirstHeadlessId;
}

}  // namespace win32internal

using win32internal::LookupWindow;
using win32internal::Window;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    const std::string name = wc->lpszClassName;
    // Fails with 0 when the name is missing or empty, there is no procedure, or the name is
    // already registered.
    if (name.empty() || S().classes.count(name)) return 0;
    WindowClass c;
    c.wc = *wc;
    c.name = name;
    c.atom = S().nextAtom++;
    auto& stored = S().classes[name] = c;
    // The name is repointed after the copy into the map, whose node keeps its address.
    stored.wc.lpszClassName = stored.name.c_str();
    stored.wc.lpszMenuName = nullptr;
    return stored.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className) return FALSE;
    auto it = S().classes.find(className);
    if (it == S().classes.end()) return FALSE;
    // Refuses while any live window still uses the class; only then are its parked SDL windows
    // destroyed.
    for (auto& [id, w] : S().windows)
        if (w.className == className) return FALSE;  // still in use
    DestroySdlWindows(className);
    S().classes.erase(it);
    return TRUE;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU menu, HINSTANCE, LPVOID) {
    State& s = S();
    if (!className) return nullptr;
    auto cls = s.classes.find(className);
    if (cls == s.classes.end()) {
        std::fprintf(stderr, "CreateWindowExA: window class \"%s\" is not registered\n", className);
        return nullptr;
    }
    // width and height are the outer size. With WS_OVERLAPPEDWINDOW, no menu and CW_USEDEFAULT,
    // the frame is 8/31/8/8, so the size is 656x519 and the client area 640x480.
    const RECT frame = win32internal::FrameFor(style, menu != nullptr);
    if (x == CW_USEDEFAULT) x = 0, y = 0;
    if (width == CW_USEDEFAULT)
        width = 640 + frame.left + frame.right, height = 480 + frame.top + frame.bottom;
    // The client area is clamped to at least 1x1, so a size smaller than the frame yields a
    // rectangle larger than asked for.
    const int clientW = std::max(1, width - static_cast<int>(frame.left + frame.right));
    const int clientH = std::max(1, height - static_cast<int>(frame.top + frame.bottom));

    Window w;
    w.className = className;
    w.title = windowName ? windowName : "";
    w.proc = cls->second.wc.lpfnWndProc;
    w.style = style;
    w.rect = {x, y, x + static_cast<LONG>(frame.left + clientW + frame.right),
              y + static_cast<LONG>(frame.top + clientH + frame.bottom)};
    uintptr_t id = 0;
    if (win32internal::VideoAvailable()) {
        // The SDL window starts hidden and is shown only through ShowWindow. It is placed at the
        // client origin, x+frame.left and y+frame.top.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        w.sdl = SDL_CreateWindow(windowName ? windowName : "", x + frame.left, y + frame.top, clientW,
                                 clientH, flags);
        if (!w.sdl) {
            std::fprintf(stderr, "CreateWindowExA: SDL_CreateWindow failed: %s\n", SDL_GetError());
            return nullptr;
        }
        id = SDL_GetWindowID(w.sdl);
    } else {
        id = s.nextHeadlessId++;
    }
    w.hwnd = reinterpret_cast<HWND>(id);
    // The window is recorded, and shown if WS_VISIBLE, before WM_CREATE, so the procedure can
    // already use its handle. A -1 answer destroys it again, with WM_DESTROY, and yields NULL.
    s.windows[id] = w;
    s.order.push_back(id);
    if (style & WS_VISIBLE) ShowWindow(w.hwnd, SW_SHOW);
    if (SendMessageA(w.hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w.hwnd);
        return nullptr;
    }
    return w.hwnd;
}

BOOL ShowWindow(HWND hWnd, int cmdShow) {
    Window* w = LookupWindow(hWnd);
    if (!w) return FALSE;
    const BOOL wasVisible = w->visible ? TRUE : FALSE;
    // Any cmdShow other than SW_HIDE shows the window; the return value is the visibility before
    // the call.
    w->visible = cmdShow != SW_HIDE;
    if (w->sdl) {
        if (w->visible) {
            SDL_ShowWindow(w->sdl);
            SDL_RaiseWindow(w->sdl);
        } else {
            SDL_HideWindow(w->sdl);
        }
    }
    if (w->visible) S().lastShown = hWnd;
    return wasVisible;
}

BOOL UpdateWindow(HWND hWnd) { return LookupWindow(hWnd) ? TRUE : FALSE; }

BOOL IsWindow(HWND hWnd) { return LookupWindow(hWnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND hWnd) {
    Window* w = LookupWindow(hWnd);
    if (!w) return FALSE;
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    w = LookupWindow(hWnd);  // the procedure may not destroy it twice, but be sure
    if (!w) return TRUE;
    // The SDL window is hidden and parked under its class name; UnregisterClassA or a reset
    // destroys it later.
    if (w->sdl) {
        SDL_HideWindow(w->sdl);
        S().graveyard.emplace(w->className, w->sdl);
    }
    const uintptr_t id = reinterpret_cast<uintptr_t>(hWnd);
    S().windows.erase(id);
    std::erase(S().order, id);
    if (S().lastShown == hWnd) S().lastShown = nullptr;
    // Messages already queued for the handle are dropped.
    win32internal::ForgetMessagesFor(hWnd);
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    if (!rect) return FALSE;
    // Grows a client rectangle by the frame: {0,0,640,480} with WS_OVERLAPPEDWINDOW and no menu
    // becomes {-8,-31,648,488}, the 656x519 that CreateWindowExA uses by default.
    const RECT f = win32internal::FrameFor(style, menu);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT rect) {
    if (!rect) return FALSE;
    State& s = S();
    // Desktop size comes from the test override when both values are positive, otherwise from
    // SDL's bounds of display 0, otherwise it is 1920x1080 at the origin.
    if (hWnd == kDesktop) {
        int width = kDefaultDesktopWidth, height = kDefaultDesktopHeight, left = 0, top = 0;
        SDL_Rect bounds;
        if (s.desktopWidth > 0 && s.desktopHeight > 0) {
            width = s.desktopWidth;
            height = s.desktopHeight;
        } else if (win32internal::VideoAvailable() && SDL_GetDisplayBounds(0, &bounds) == 0) {
            left = bounds.x, top = bounds.y, width = bounds.w, height = bounds.h;
        }
        *rect = {left, top, left + width, top + height};
        return TRUE;
    }
    Window* w = LookupWindow(hWnd);
    if (!w) return FALSE;
    // For SDL windows the stored rect is rebuilt on each call from SDL's client position and size,
    // so moves and resizes by the window manager show up; the frame here counts no menu.
    if (w->sdl) {
        const RECT f = win32internal::FrameFor(w->style, FALSE);
        int x, y, cw, ch;
        SDL_GetWindowPosition(w->sdl, &x, &y);
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        w->rect = {x - f.left, y - f.top, x + cw + f.right, y + ch + f.bottom};
    }
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
    if (!rect) return FALSE;
    if (hWnd == kDesktop) {
        RECT r;
        GetWindowRect(hWnd, &r);
        *rect = {0, 0, r.right - r.left, r.bottom - r.top};
        return TRUE;
    }
    Window* w = LookupWindow(hWnd);
    if (!w) return FALSE;
    int cw, ch;
    if (w->sdl) {
        SDL_GetWindowSize(w->sdl, &cw, &ch);
    } else {
        // A headless window's client size is its stored outer rect minus the frame, computed
        // without a menu.
        const RECT f = win32internal::FrameFor(w->style, FALSE);
        cw = (w->rect.right - w->rect.left) - f.left - f.right;
        ch = (w->rect.bottom - w->rect.top) - f.top - f.bottom;
    }
    *rect = {0, 0, cw, ch};
    return TRUE;
}

HWND GetDesktopWindow() { return kDesktop; }

// With video, this is the window SDL gives keyboard focus, or NULL when that is not one of ours;
// otherwise it is the window last shown.
HWND GetForegroundWindow() {
    if (win32internal::VideoAvailable()) {
        SDL_Window* focus = SDL_GetKeyboardFocus();
        return focus ? win32internal::HwndFromSdlId(SDL_GetWindowID(focus)) : nullptr;
    }
    return S().lastShown;
}

namespace win32test {

void SetHeadless(bool headless) { S().headless = headless; }

// Also true when no display could be used, not only after SetHeadless(true).
bool IsHeadless() { return !win32internal::VideoAvailable(); }

void SetDesktopSize(int width, int height) {
    S().desktopWidth = width;
    S().desktopHeight = height;
}

std::string WindowTitle(HWND hWnd) {
    const Window* w = LookupWindow(hWnd);
    if (!w) return "";
    // A real window shows what SDL was given; a headless one what it was made with.
    return w->sdl ? SDL_GetWindowTitle(w->sdl) : w->title;
}

std::string WindowClassName(HWND hWnd) {
    const Window* w = LookupWindow(hWnd);
    return w ? w->className : "";
}

void Reset() {
    // Windows are dropped without WM_DESTROY, and their SDL windows, parked ones included, are
    // destroyed.
    win32internal::ResetWindows();
    win32internal::ResetQueue();
    win32internal::ResetCursor();
    win32internal::ResetTimer();
}

}  // namespace win32test
