/*
 * Keeps process-wide byte counters and an optional byte limit, and routes the engine's allocations
 * through the AK hooks while counting them. Alloc and Charge both check InUse (heap bytes plus
 * decoder charges) against the limit before counting, then NotePeak raises the recorded peak. Free
 * and Uncharge subtract whatever size the caller passes, so callers must pass the size they
 * allocated or charged. The virtual functions count committed bytes separately, and those never
 * count against the limit. MemoryMgr Init and Term, under the engine mutex, only track the
 * initialised flag and the pool counts.
 */
#include "platform/soundengine/engine_memory.h"

#include <cstdio>

#include "platform/soundengine/engine_internal.h"
#include "platform/win32/win_api.h"

namespace soundengine {
namespace mem {

Counters& GetCounters() {
    // A function-local static, built on the first call; every counter update in this file goes
    // through it.
    static Counters counters;
    return counters;
}

namespace {

// Zero means no limit; every check below skips the test when it reads zero.
std::atomic<uint64_t> g_limit{0};

void NotePeak() {
    Counters& c = GetCounters();
    const uint64_t now = c.bytesInUse + c.decoderBytes;
    uint64_t peak = c.peakInUse;
    // On failure compare_exchange_weak reloads peak, so the loop exits once the peak is at least
    // now. Example: peak 100, now 150 stores 150, but if another thread stored 200 first, peak
    // reloads as 200 and the loop ends, so the peak is never lowered.
    while (now > peak && !c.peakInUse.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

void SetLimit(uint64_t bytes) { g_limit = bytes; }

uint64_t Limit() { return g_limit; }

uint64_t InUse() {
    Counters& c = GetCounters();
    return c.bytesInUse + c.decoderBytes;
}

bool Charge(uint64_t bytes) {
    const uint64_t limit = g_limit;
    // Reaching the limit exactly is allowed. With limit 1000 and 900 in use, Charge(100) succeeds,
    // while Charge(200) gives 1100 and returns false, counting nothing.
    if (limit && InUse() + bytes > limit) return false;
    GetCounters().decoderBytes += bytes;
    NotePeak();
    return true;
}

void Uncharge(uint64_t bytes) { GetCounters().decoderBytes -= bytes; }

void* Alloc(size_t size) {
    Counters& c = GetCounters();
    const uint64_t limit = g_limit;
    // A refused request returns before allocCalls is counted.
    if (limit && InUse() + size > limit) return nullptr;
    ++c.allocCalls;
    // A zero-size request asks the hook for one byte so it can still return a pointer, but
    // bytesInUse grows by zero.
    void* p = AK::AllocHook(size ? size : 1);
    if (p) {
        c.bytesInUse += size;
        NotePeak();
    }
    return p;
}

void Free(void* p, size_t size) {
    // Null is ignored and not counted as a free call.
    if (!p) return;
    Counters& c = GetCounters();
    ++c.freeCalls;
    c.bytesInUse -= size;
    AK::FreeHook(p);
}

void* VirtualReserve(size_t size, bool commit) {
    Counters& c = GetCounters();
    ++c.virtualAllocCalls;
    // Without commit this only reserves, and reserved bytes are not added to virtualBytesInUse.
    DWORD type = MEM_RESERVE | (commit ? MEM_COMMIT : 0);
    void* p = AK::VirtualAllocHook(nullptr, size, type, PAGE_READWRITE);
    if (p && commit) c.virtualBytesInUse += size;
    return p;
}

bool VirtualCommit(void* p, size_t size) {
    Counters& c = GetCounters();
    ++c.virtualAllocCalls;
    if (!AK::VirtualAllocHook(p, size, MEM_COMMIT, PAGE_READWRITE)) return false;
    c.virtualBytesInUse += size;
    return true;
}

void VirtualDecommit(void* p, size_t size) {
    Counters& c = GetCounters();
    ++c.virtualFreeCalls;
    c.virtualBytesInUse -= size;
    AK::VirtualFreeHook(p, size, MEM_DECOMMIT);
}

void VirtualRelease(void* p, size_t committedSize) {
    if (!p) return;
    Counters& c = GetCounters();
    ++c.virtualFreeCalls;
    c.virtualBytesInUse -= committedSize;
    // MEM_RELEASE takes size 0 and frees the whole reservation, so the caller passes the committed
    // total it is owed back, including bytes from VirtualReserve and VirtualCommit.
    AK::VirtualFreeHook(p, 0, MEM_RELEASE);
}

}  // namespace mem
}  // namespace soundengine

// ---- the memory manager ----------------------------------------------------------

namespace AK {
namespace MemoryMgr {

AKRESULT Init(AkMemSettings* in_pSettings) {
    using namespace soundengine;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Globals& g = GetGlobals();
    if (!in_pSettings) {
        Trace("MemoryMgr::Init (no settings)");
        return AK_InvalidParameter;
    }
    Trace("MemoryMgr::Init maxPools=%u", (unsigned)in_pSettings->uMaxNumPools);
    if (ShouldFail("MemoryMgr::Init")) return AK_Fail;
    // A second Init before Term fails; the null and fault-injection checks come first.
    if (g.memoryMgrInitialized) return AK_Fail;
    if (in_pSettings->uMaxNumPools == 0) return AK_InvalidParameter;
    g.memoryMgrInitialized = true;
    g.maxPools = in_pSettings->uMaxNumPools;
    g.poolsInUse = 0;
    return AK_Success;
}

bool IsInitialized() {
    std::lock_guard<std::recursive_mutex> lock(soundengine::EngineMutex());
    return soundengine::GetGlobals().memoryMgrInitialized;
}

// Clears the state whether or not Init ran.
void Term() {
    using namespace soundengine;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("MemoryMgr::Term");
    Globals& g = GetGlobals();
    g.memoryMgrInitialized = false;
    g.poolsInUse = 0;
}

}  // namespace MemoryMgr
}  // namespace AK
