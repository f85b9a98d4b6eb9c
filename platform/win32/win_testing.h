// Hooks that tests use to drive the Win32 layer without a person: a
// replaceable millisecond clock, headless windows, and captured message
// boxes and assertion reports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win_types.h"

namespace win32test {

// Replaces the clock behind timeGetTime; an empty function restores the real one.
// Only the game's own readings call it (GetTickCount and message times use
// the real clock), so a scripted clock sees exactly the frame loop's reads.
void SetClock(std::function<DWORD()> clock);

// While the clock is replaced, MsgWaitForMultipleObjects never sleeps: it
// hands its time-out to this hook, which may post messages or move the
// scripted clock on, and then returns as the real wait would (a message
// waiting, or the time-out). Not called when a message is already waiting.
// An empty function (the default) makes such waits end at once.
void SetWaitHook(std::function<void(DWORD milliseconds)> hook);

// Headless: windows are bookkeeping only (no SDL video) and message boxes
// never show. Also on whenever there is no display.
void SetHeadless(bool headless);
bool IsHeadless();

// Forgets every window (without sending messages), every window class, the
// message queue with a pending quit, the cursor, the desktop and cursor
// overrides, the replaced clock and the wait hook; headless window handles
// start again at 0x10000. Headless, records and resources stay.
void Reset();

// Overrides the screen position that GetCursorPos reports until Reset().
void SetCursorScreenPos(int x, int y);
// The cursor last given to SetCursor (NULL: the system cursor is hidden).
HCURSOR CurrentCursor();

// Periods begun with timeBeginPeriod and not yet ended.
int ActiveTimerPeriods();

// Overrides the desktop size that GetWindowRect(GetDesktopWindow()) reports;
// (0, 0) restores the real one.
void SetDesktopSize(int width, int height);

// The title and the class name of a live window ("" for any other handle).
std::string WindowTitle(HWND hWnd);
std::string WindowClassName(HWND hWnd);

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
// Boxes shown since the last call, oldest first.
std::vector<MessageBoxRecord> TakeMessageBoxes();

// Assertion messages reported since the last call, oldest first.
std::vector<std::string> TakeAssertions();

// Registers an embedded resource for FindResourceA (the build embeds the
// program's own; tests add theirs). `data` must outlive its use.
void AddResource(const std::string& name, LPCSTR type, const void* data, DWORD size);
void ClearResources();

}  // namespace win32test
