// The thread's message queue. PeekMessageA first turns pending SDL events
// into window messages (close, keys with virtual-key codes, the cursor over
// a window, mouse buttons and wheel, focus), then hands out queued messages
// in order; WM_QUIT comes only once the queue is otherwise empty.
#include <SDL.h>

#include <deque>

#include "platform/win32/report_lines.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_internal.h"

namespace {

// The hit-test value for the client area, put in the low word of WM_SETCURSOR's lParam;
// DefWindowProcA sets the class cursor only when it finds this value there.
constexpr WPARAM kHtClient = 1;
// One SDL wheel step becomes this many units; e.g. y = -2 gives -240, which is stored as the
// 16-bit 0xFF10 in the high word of wParam.
constexpr int kWheelDelta = 120;

// One queue serves every window. A quit is kept apart from the posted messages in quitPending and
// quitCode, so PeekMessageA hands it out only when no posted message matches the filter.
struct Queue {
    std::deque<MSG> messages;
    bool quitPending = false;
    int quitCode = 0;
};

Queue& Q() {
    static Queue q;
    return q;
}

// Each half is cut to 16 bits, so a negative coordinate keeps its two's-complement low word; e.g.
// lo = -5, hi = 3 gives 0x0003FFFB.
LPARAM MakeLParam(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(lo)) |
                               (static_cast<DWORD>(static_cast<WORD>(hi)) << 16));
}

void Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m = {};
    m.hwnd = hWnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();  // the real clock: a replaced one sees only the game's reads
    // The point is where the cursor is when the message is posted, not where it was when SDL saw
    // the event.
    GetCursorPos(&m.pt);
    Q().messages.push_back(m);
}

// Virtual-key code of an SDL key, 0 when it has none we report.
WPARAM VirtualKey(SDL_Keycode key) {
    // Letters and digits map to their uppercase ASCII codes, which are also their virtual-key
    // codes; e.g. SDLK_c gives 'A' + 2 = 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + (key - SDLK_KP_1);  // VK_NUMPAD1..9
    switch (key) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_RETURN:
            return VK_RETURN;
        // Keypad Enter shares VK_RETURN, so a window proc cannot tell the two Enter keys apart.
        case SDLK_KP_ENTER:
            return VK_RETURN;
        // Left and right modifiers collapse into one generic code each.
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_KP_0:
            return 0x60;  // VK_NUMPAD0
        default:
            // Translate drops keys that get 0, so no message is posted for them.
            return 0;
    }
}

// Matches the callback that ForEachWindow takes; the context pointer is not read.
void PostClose(HWND hWnd, void*) { Post(hWnd, WM_CLOSE, 0, 0); }

// Turns one SDL event into zero, one or two queued messages. Events for a window that
// HwndFromSdlId does not know are dropped.
void Translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // The session or a signal asks the program to end: every window
            // gets the close its own button would give it.
            win32internal::ForEachWindow(PostClose, nullptr);
            break;
        case SDL_WINDOWEVENT: {
            HWND hWnd = win32internal::HwndFromSdlId(e.window.windowID);
            if (!hWnd) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    Post(hWnd, WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Post(hWnd, WM_SETFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Post(hWnd, WM_KILLFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    // The new position goes in lParam, x in the low word and y in the high word.
                    Post(hWnd, WM_MOVE, 0, MakeLParam(e.window.data1, e.window.data2));
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    // Entering a window posts the same WM_SETCURSOR that motion does, so the class
                    // cursor is set before the first move arrives.
                    Post(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd),
                         MakeLParam(kHtClient, WM_MOUSEMOVE));
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND hWnd = win32internal::HwndFromSdlId(e.key.windowID);
            const WPARAM vk = VirtualKey(e.key.keysym.sym);
            if (!hWnd || !vk) break;
            // lParam: repeat count 1, scan code, previous state, transition.
            LPARAM lp = 1 | (static_cast<LPARAM>(e.key.keysym.scancode & 0xFF) << 16);
            if (e.type == SDL_KEYUP)
                lp |= (1L << 30) | (1L << 31);
            else if (e.key.repeat)
                lp |= 1L << 30;
            Post(hWnd, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, lp);
            break;
        }
        case SDL_MOUSEMOTION: {
            HWND hWnd = win32internal::HwndFromSdlId(e.motion.windowID);
            if (!hWnd) break;
            // WM_SETCURSOR is queued before WM_MOUSEMOVE, so the window proc can set the cursor
            // before it handles the move.
            Post(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MakeLParam(kHtClient, WM_MOUSEMOVE));
            Post(hWnd, WM_MOUSEMOVE, 0, MakeLParam(e.motion.x, e.motion.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND hWnd = win32internal::HwndFromSdlId(e.button.windowID);
            if (!hWnd) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT msg = 0;
            // Middle and extra buttons leave msg at 0, so nothing is posted for them.
            if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (msg) Post(hWnd, msg, 0, MakeLParam(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            HWND hWnd = win32internal::HwndFromSdlId(e.wheel.windowID);
            if (!hWnd) break;
            // The wheel message takes its position from GetCursorPos, not from the SDL event.
            POINT p;
            GetCursorPos(&p);
            Post(hWnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(e.wheel.y * kWheelDelta)) << 16,
                 MakeLParam(p.x, p.y));
            break;
        }
        default:
            break;
    }
}

void PumpSdl() {
    // Without SDL's event subsystem nothing is pumped, and only messages posted directly are
    // handed out.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
}

bool Matches(const MSG& m, HWND hWnd, UINT filterMin, UINT filterMax) {
    // A handle of -1 selects only messages posted with no window, a null handle selects all of
    // them, and any other handle selects that window's messages alone.
    if (hWnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (hWnd && m.hwnd != hWnd) {
        return false;
    }
    // A (0, 0) filter matches every message; otherwise the range is inclusive, e.g. (WM_KEYDOWN,
    // WM_KEYUP) matches both ends.
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

}  // namespace

namespace win32internal {

// SDL is pumped first, so events that have not yet been translated count as waiting.
bool MessageWaiting() {
    PumpSdl();
    return !Q().messages.empty() || Q().quitPending;
}

// Drops every queued message for the window, so none addressed to it is dispatched later.
void ForgetMessagesFor(HWND hWnd) {
    std::erase_if(Q().messages, [hWnd](const MSG& m) { return m.hwnd == hWnd; });
}

void ResetQueue() {
    Q().messages.clear();
    Q().quitPending = false;
    Q().quitCode = 0;
}

}  // namespace win32internal

BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    // Reports held back during the last step are summed up here, once the burst is over.
    reports::Flush();
    PumpSdl();
    Queue& q = Q();
    // The oldest matching message wins, and messages that do not match stay in place. Erasing is
    // fine here because the loop returns right after.
    for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
        if (!Matches(*it, hWnd, filterMin, filterMax)) continue;
        if (msg) *msg = *it;
        if (removeMsg & PM_REMOVE) q.messages.erase(it);
        return TRUE;
    }
    const bool quitInRange =
        (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    // A quit belongs to no window, so a filter for one particular window never receives it.
    // Without PM_REMOVE the quit stays pending.
    const bool quitForFilter = hWnd == nullptr || hWnd == reinterpret_cast<HWND>(-1);
    if (q.quitPending && quitInRange && quitForFilter) {
        if (msg) {
            *msg = {};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(q.quitCode);
            msg->time = GetTickCount();
        }
        if (removeMsg & PM_REMOVE) q.quitPending = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    // Character messages are not produced; report whether a key message came in.
    if (!msg) return FALSE;
    return (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_SYSKEYDOWN ||
            msg->message == WM_SYSKEYUP)
               ? TRUE
               : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Messages posted with no window are not dispatched and return 0.
    if (!msg || !msg->hwnd) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    win32internal::Window* w = win32internal::LookupWindow(hWnd);
    // Sending calls the window proc at once, without the queue. An unknown window, or one with no
    // proc, yields 0.
    if (!w || !w->proc) return 0;
    return w->proc(hWnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Posting to an unknown window fails. A null handle posts a message that belongs to no window.
    if (hWnd && !win32internal::LookupWindow(hWnd)) return FALSE;
    // A windowless WM_QUIT becomes the pending quit, so it comes after the other queued messages.
    if (message == WM_QUIT && !hWnd) {
        PostQuitMessage(static_cast<int>(wParam));
        return TRUE;
    }
    Post(hWnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    // A second call replaces the exit code, and there is still only one quit pending.
    Q().quitPending = true;
    Q().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND hWnd, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // A proc that passes WM_CLOSE on to this function gets its window destroyed.
            DestroyWindow(hWnd);
            return 0;
        case WM_SETCURSOR:
            // The low word of lParam holds the hit-test value. Only the client area sets the class
            // cursor.
            if (static_cast<WPARAM>(lParam & 0xFFFF) == kHtClient) {
                SetCursor(win32internal::ClassCursor(hWnd));
                return TRUE;
            }
            return FALSE;
        default:
            return 0;
    }
}
