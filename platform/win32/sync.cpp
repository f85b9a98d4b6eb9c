// Critical sections over a recursive mutex: the owning thread may enter again,
// and must leave as often as it entered.
#include <cstdio>
#include <mutex>

#include "platform/win32/win_api.h"

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs) return;
    cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs) return;
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs || !cs->impl) {
        std::fprintf(stderr, "EnterCriticalSection: the critical section is not initialised\n");
        return;
    }
    static_cast<std::recursive_mutex*>(cs->impl)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs || !cs->impl) {
        std::fprintf(stderr, "LeaveCriticalSection: the critical section is not initialised\n");
        return;
    }
    static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}
