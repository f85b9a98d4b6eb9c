/*
 * Replaces the global new and delete so tests can count heap use and force allocations to fail.
 * Every new form goes through Allocate and every delete form through Free. Both measure each block
 * by malloc_usable_size, so the live count returns to its old value when a block is freed. Relaxed
 * atomics keep the live bytes, the peak, the running total and an optional cap. Scope notes the
 * live and total counts and resets the peak so it can report only what followed. FailScope sets a
 * cap relative to the live count and removes it when destroyed.
 */
#include "support/alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Bytes in blocks now allocated, counted by usable size, so it can exceed what was requested.
std::atomic<size_t> g_live{0};
// Highest live count since the last ResetPeak.
std::atomic<size_t> g_peak{0};
// Usable bytes ever handed out; it never goes down.
std::atomic<uint64_t> g_total{0};
// Live-byte limit for new allocations; 0 means no limit.
std::atomic<size_t> g_cap{0};
// When set, the first refused allocation clears the cap, so only that one fails.
std::atomic<bool> g_capOnce{false};

void* Allocate(size_t size, size_t alignment, bool nothrow) {
    // new must return a distinct block even for zero bytes, so at least one byte is asked for.
    if (size == 0) size = 1;
    const size_t cap = g_cap.load(std::memory_order_relaxed);
    // The requested size is checked against the cap, e.g. cap 1000, live 900, request 200:
    // refused.
    if (cap != 0 && g_live.load(std::memory_order_relaxed) + size > cap) {
        if (g_capOnce.load(std::memory_order_relaxed)) g_cap.store(0);
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    void* p = nullptr;
    // Plain new passes alignment 0 and takes malloc; larger alignments need posix_memalign.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        // Keeps p null on failure so the check below reports it.
        p = nullptr;
    }
    if (!p) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    // Counting the usable size matches what Free subtracts, which is all Free can learn of the
    // block.
    const size_t got = malloc_usable_size(p);
    const size_t live = g_live.fetch_add(got, std::memory_order_relaxed) + got;
    g_total.fetch_add(got, std::memory_order_relaxed);
    size_t peak = g_peak.load(std::memory_order_relaxed);
    // Raises the peak only while live is higher; a failed exchange reloads peak, so a larger value
    // from another thread ends the loop.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

void Free(void* p) {
    if (!p) return;
    // The size is read before free, while the block is still valid.
    g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

// Every form, sized or aligned, goes to the same pair; delete ignores size and alignment because
// Free measures the block itself.
void* operator new(size_t size) { return Allocate(size, 0, false); }
void* operator new[](size_t size) { return Allocate(size, 0, false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void* operator new(size_t size, std::align_val_t a) { return Allocate(size, (size_t)a, false); }
void* operator new[](size_t size, std::align_val_t a) { return Allocate(size, (size_t)a, false); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, (size_t)a, true);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, (size_t)a, true);
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace alloccount {

size_t Live() { return g_live.load(); }
size_t Peak() { return g_peak.load(); }
uint64_t Total() { return g_total.load(); }
// Starts a new peak from the current live count.
void ResetPeak() { g_peak.store(g_live.load()); }
// bytes 0 removes the cap.
void FailAbove(size_t bytes, bool once) {
    g_capOnce.store(once);
    g_cap.store(bytes);
}

// The peak is reset so PeakAbove covers only this scope.
Scope::Scope() : startLive_(Live()), startTotal_(Total()) { ResetPeak(); }
Scope::~Scope() = default;
size_t Scope::PeakAbove() const {
    const size_t peak = Peak();
    // Peak over the starting live count, e.g. start 1000, peak 1500 gives 500; 0 when never above.
    return peak > startLive_ ? peak - startLive_ : 0;
}
uint64_t Scope::Allocated() const { return Total() - startTotal_; }

// The cap is the current live count plus bytes, so allocations may grow by up to bytes before
// failing.
FailScope::FailScope(size_t bytes, bool once) { FailAbove(Live() + bytes, once); }
FailScope::~FailScope() { FailAbove(0); }

}  // namespace alloccount

