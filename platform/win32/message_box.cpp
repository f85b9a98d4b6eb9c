// Message boxes and assertion reports. Every box also goes to stderr and to
// the test record; a real dialog appears only in the game itself (the entry
// point enables them), with a display, and without DRIVEGAME_NO_DIALOGS.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/win_api.h"
#include "platform/win32/win_assert.h"
#include "platform/win32/win_internal.h"
#include "platform/win32/report_lines.h"
#include "platform/win32/win_testing.h"

namespace {

struct Records {
    std::mutex mutex;  // assertions may come from the sound engine's threads
    std::vector<win32test::MessageBoxRecord> boxes;
    std::vector<std::string> assertions;
    bool dialogs = false;
};

Records& R() {
    static Records r;
    return r;
}

Uint32 SdlIconFlag(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND:
            return SDL_MESSAGEBOX_ERROR;
        case MB_ICONEXCLAMATION:
            return SDL_MESSAGEBOX_WARNING;
        default:
            return SDL_MESSAGEBOX_INFORMATION;
    }
}

// The records exist for tests, which take them often; a running game never
// does, so keep only the newest reports instead of growing for ever.
constexpr size_t kMaxRecords = 1024;

template <typename T>
void Append(std::vector<T>& records, T value) {
    if (records.size() >= kMaxRecords) records.erase(records.begin(), records.begin() + kMaxRecords / 2);
    records.push_back(std::move(value));
}

bool ShouldShowDialog() {
    if (!R().dialogs) return false;
    if (std::getenv("DRIVEGAME_NO_DIALOGS")) return false;
    return win32internal::VideoAvailable();
}

}  // namespace

namespace win32internal {

void EnableDialogs(bool enable) { R().dialogs = enable; }

}  // namespace win32internal

int MessageBoxA(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : "Error";
    reports::Line("MessageBoxA " + c, "[" + c + "] " + t);
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        Append(R().boxes, win32test::MessageBoxRecord{hWnd, t, c, type});
    }
    if (ShouldShowDialog()) {
        win32internal::Window* owner = win32internal::LookupWindow(hWnd);
        SDL_ShowSimpleMessageBox(SdlIconFlag(type), c.c_str(), t.c_str(), owner ? owner->sdl : nullptr);
    }
    // Only OK is offered; other button sets answer as if their first button was pressed.
    switch (type & 0x0F) {
        case MB_YESNO:
            return IDYES;
        default:
            return IDOK;
    }
}

void ReportAssertion(const char* message, const char* file, int line) {
    const std::string m = message ? message : "";
    const std::string where = std::string(file ? file : "?") + ":" + std::to_string(line);
    reports::Line("Assertion failed at " + where, "Assertion failed: " + m + " (" + where + ")");
    std::lock_guard<std::mutex> lock(R().mutex);
    Append(R().assertions, m);
}

namespace win32test {

std::vector<MessageBoxRecord> TakeMessageBoxes() {
    std::lock_guard<std::mutex> lock(R().mutex);
    std::vector<MessageBoxRecord> out;
    out.swap(R().boxes);
    return out;
}

std::vector<std::string> TakeAssertions() {
    std::lock_guard<std::mutex> lock(R().mutex);
    std::vector<std::string> out;
    out.swap(R().assertions);
    return out;
}

}  // namespace win32test
