// The multimedia millisecond clock, the tick count, sleeping, and waiting
// for a message or a time-out.
#include <SDL.h>
#include <errno.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/win32/win_api.h"
#include "platform/win32/win_internal.h"
#include "platform/win32/win_testing.h"

namespace {

struct TimerState {
    std::function<DWORD()> clock;
    std::function<void(DWORD)> waitHook;
    int periods = 0;
};

TimerState& T() {
    static TimerState t;
    return t;
}

constexpr uint64_t kNsPerMs = 1000000u;

uint64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Milliseconds of the monotonic clock, wrapping at 2^32 like the system's.
DWORD MonotonicMs() { return static_cast<DWORD>(MonotonicNs() / kNsPerMs); }

void SleepUntil(uint64_t deadlineNs) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadlineNs / 1000000000u);
    ts.tv_nsec = static_cast<long>(deadlineNs % 1000000000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// SDL's wait counts whole milliseconds of its own tick and can end a tick
// late: it is asked to stop this many milliseconds short, and a precise
// sleep meets the deadline. Input in that tail waits for the deadline.
constexpr uint64_t kTailMs = 2;

}  // namespace

namespace win32internal {

void ResetTimer() {
    T().clock = nullptr;
    T().waitHook = nullptr;
    T().periods = 0;
}

}  // namespace win32internal

DWORD timeGetTime() {
    if (T().clock) return T().clock();
    return MonotonicMs();
}

// The clock already has millisecond resolution; the periods are only counted
// so that begin and end can be checked to pair up.
MMRESULT timeBeginPeriod(UINT period) {
    if (period == 0) return TIMERR_NOCANDO;
    ++T().periods;
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    if (period == 0 || T().periods == 0) return TIMERR_NOCANDO;
    --T().periods;
    return TIMERR_NOERROR;
}

// Not affected by a replaced clock: it measures real time.
DWORD GetTickCount() { return MonotonicMs(); }

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    (void)handles;
    (void)waitAll;
    (void)wakeMask;  // every message this layer queues is input or posted
    // Counted from the millisecond of the call, as a tick-driven wait counts,
    // and read first: the caller's reading was taken in that millisecond.
    const uint64_t startMs = MonotonicNs() / kNsPerMs;
    if (count != 0) return WAIT_FAILED;
    if (win32internal::MessageWaiting()) return WAIT_OBJECT_0;

    // A scripted clock is not real time: nothing to sleep through.
    if (T().clock) {
        if (T().waitHook) T().waitHook(milliseconds);
        return win32internal::MessageWaiting() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    const uint64_t deadline = (startMs + milliseconds) * kNsPerMs;
    // Without a window no input can arrive but a signal's quit, which may
    // wait for the time-out.
    const bool events = win32internal::VideoAvailable();
    for (;;) {
        const uint64_t now = MonotonicNs();
        if (now >= deadline) return WAIT_TIMEOUT;
        const uint64_t leftMs = (deadline - now) / kNsPerMs;
        if (!events || leftMs <= kTailMs) {
            SleepUntil(deadline);
            return WAIT_TIMEOUT;
        }
        const int timeout = static_cast<int>(std::min<uint64_t>(leftMs - kTailMs, INT_MAX));
        // A NULL event leaves what arrived in SDL's queue for PeekMessageA.
        if (SDL_WaitEventTimeout(nullptr, timeout) == 1 && win32internal::MessageWaiting()) {
            return WAIT_OBJECT_0;
        }
    }
}

namespace win32test {

void SetClock(std::function<DWORD()> clock) { T().clock = std::move(clock); }

void SetWaitHook(std::function<void(DWORD)> hook) { T().waitHook = std::move(hook); }

int ActiveTimerPeriods() { return T().periods; }

}  // namespace win32test
