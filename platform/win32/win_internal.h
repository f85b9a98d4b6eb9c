// State shared between the files of the Win32 layer. Not for game code.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/win32/win_api.h"

namespace win32internal {

// True once SDL video is up (initialised lazily on first need when there is
// a display). Always false in headless mode.
bool VideoAvailable();

// The frame our windows draw around their client area, per side. The numbers
// are ours: 8 px borders for a sizing frame, a 23 px caption, 20 px of menu.
RECT FrameFor(DWORD style, BOOL menu);

struct Window {
    HWND hwnd = nullptr;
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    SDL_Window* sdl = nullptr;
    DWORD style = 0;
    RECT rect = {0, 0, 0, 0};  // outer rectangle in screen coordinates
    bool visible = false;
};

// The live window behind a handle, or NULL (destroyed, never made, desktop).
Window* LookupWindow(HWND hWnd);
// The handle of the live window with this SDL window id, or NULL.
HWND HwndFromSdlId(Uint32 id);
// Live windows in creation order.
void ForEachWindow(void (*fn)(HWND, void*), void* ctx);
// The cursor of the class that `hWnd` belongs to.
HCURSOR ClassCursor(HWND hWnd);

// Turns pending SDL events into messages; true when a message or a quit is
// waiting in the queue.
bool MessageWaiting();
// Drops every queued message of a window that is going away.
void ForgetMessagesFor(HWND hWnd);
void ResetQueue();
void ResetWindows();
void ResetCursor();
// Restores the real clock and forgets begun timer periods.
void ResetTimer();

// The entry point turns real dialogs on; tests never get them.
void EnableDialogs(bool enable);

}  // namespace win32internal
