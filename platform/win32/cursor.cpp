// The system cursor: shown or hidden over our windows, and its position.
#include <SDL.h>

#include "platform/win32/win_api.h"
#include "platform/win32/win_internal.h"
#include "platform/win32/win_testing.h"

namespace {

// The one stock cursor we hand out; it stands for the system arrow.
struct StockCursor {
    // The field only gives the struct storage; the handle is g_arrow's address.
    int unused;
} g_arrow;

struct CursorState {
    // Starts as the arrow, so CurrentCursor before any SetCursor equals LoadCursorA's handle.
    HCURSOR current = reinterpret_cast<HCURSOR>(&g_arrow);
    bool overridden = false;
    POINT pos = {0, 0};
};

CursorState& C() {
    static CursorState c;
    return c;
}

}  // namespace

namespace win32internal {

void ResetCursor() {
    // Drops any position override and shows the SDL cursor again, but only once video is up.
    C() = CursorState();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace win32internal

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(&g_arrow); }

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = C().current;
    C().current = cursor;
    // The handle's value never picks an image: null hides the cursor and anything else shows it.
    if (win32internal::VideoAvailable()) SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
    return previous;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    // A position set by SetCursorScreenPos wins until ResetCursor.
    if (C().overridden) {
        *point = C().pos;
        return TRUE;
    }
    int x = 0, y = 0;
    // Without video the position stays (0,0), yet the call still succeeds.
    if (win32internal::VideoAvailable()) SDL_GetGlobalMouseState(&x, &y);
    point->x = x;
    point->y = y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT point) {
    if (!point) return FALSE;
    // Desktop coordinates already are screen coordinates, so the point is unchanged.
    if (hWnd == GetDesktopWindow()) return TRUE;
    win32internal::Window* w = win32internal::LookupWindow(hWnd);
    if (!w) return FALSE;
    int originX, originY;
    if (w->sdl) {
        SDL_GetWindowPosition(w->sdl, &originX, &originY);
    } else {
        // With no SDL window, the origin is the window rect's corner shifted by the frame offset
        // from FrameFor.
        const RECT f = win32internal::FrameFor(w->style, FALSE);
        originX = w->rect.left + f.left;
        originY = w->rect.top + f.top;
    }
    point->x -= originX;
    point->y -= originY;
    return TRUE;
}

namespace win32test {

void SetCursorScreenPos(int x, int y) {
    C().overridden = true;
    C().pos = {x, y};
}

HCURSOR CurrentCursor() { return C().current; }

}  // namespace win32test
