// The multimedia millisecond clock, the tick count and sleeping.
#include <time.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/win32/win_api.h"
#include "platform/win32/win_internal.h"
#include "platform/win32/win_testing.h"

namespace {

struct TimerState {
    std::function<DWORD()> clock;
    int periods = 0;
};

TimerState& T() {
    static TimerState t;
    return t;
}

// Milliseconds of the monotonic clock, wrapping at 2^32 like the system's.
DWORD MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

}  // namespace

namespace win32internal {

void ResetTimer() {
    T().clock = nullptr;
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

namespace win32test {

void SetClock(std::function<DWORD()> clock) { T().clock = std::move(clock); }

int ActiveTimerPeriods() { return T().periods; }

}  // namespace win32test
