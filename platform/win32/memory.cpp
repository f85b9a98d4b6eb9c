// VirtualAlloc / VirtualFree over mmap: address space is reserved with no
// access, committed by granting access, and decommitted by dropping the pages
// (they read as zero when committed again). Reservations start on 64 KiB
// boundaries, as allocators written for Windows may expect.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/win32/win_api.h"

namespace {

constexpr uintptr_t kGranularity = 64 * 1024;
constexpr DWORD kMemTopDown = 0x00100000;

struct Regions {
    std::mutex mutex;
    std::map<uintptr_t, size_t> sizeByBase;  // reservation base -> length in bytes
};

Regions& GetRegions() {
    static Regions* regions = new Regions;  // never destroyed: freed memory may outlive static teardown
    return *regions;
}

uintptr_t PageSize() {
    static const uintptr_t size = (uintptr_t)sysconf(_SC_PAGESIZE);
    return size;
}

uintptr_t RoundDown(uintptr_t v, uintptr_t a) { return v & ~(a - 1); }
uintptr_t RoundUp(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }

bool ToProt(DWORD protect, int* prot) {
    switch (protect) {
        case PAGE_NOACCESS:
            *prot = PROT_NONE;
            return true;
        case PAGE_READONLY:
            *prot = PROT_READ;
            return true;
        case PAGE_READWRITE:
            *prot = PROT_READ | PROT_WRITE;
            return true;
        default:
            return false;
    }
}

// The reservation holding [begin, end), or regions.end().
std::map<uintptr_t, size_t>::iterator FindRegion(Regions& regions, uintptr_t begin, uintptr_t end) {
    auto it = regions.sizeByBase.upper_bound(begin);
    if (it == regions.sizeByBase.begin()) return regions.sizeByBase.end();
    --it;
    if (end > it->first + it->second) return regions.sizeByBase.end();
    return it;
}

// Reserves at a 64 KiB boundary, anywhere. Returns 0 on failure.
uintptr_t ReserveAnywhere(size_t length, int prot) {
    size_t padded = length + kGranularity;
    if (padded < length) return 0;
    void* p = mmap(nullptr, padded, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return 0;
    uintptr_t raw = (uintptr_t)p;
    uintptr_t base = RoundUp(raw, kGranularity);
    if (base > raw) munmap(p, base - raw);
    uintptr_t tail = raw + padded - (base + length);
    if (tail) munmap((void*)(base + length), tail);
    return base;
}

uintptr_t ReserveAt(uintptr_t base, size_t length, int prot) {
    void* p = mmap((void*)base, length, prot,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return 0;
    if ((uintptr_t)p != base) {  // kernels without MAP_FIXED_NOREPLACE treat it as a hint
        munmap(p, length);
        return 0;
    }
    return base;
}

void Decommit(uintptr_t begin, uintptr_t end) {
    madvise((void*)begin, end - begin, MADV_DONTNEED);
    mprotect((void*)begin, end - begin, PROT_NONE);
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
    int prot = 0;
    if (size == 0 || !ToProt(protect, &prot)) return nullptr;
    if (allocationType & ~(DWORD)(MEM_COMMIT | MEM_RESERVE | kMemTopDown)) return nullptr;
    const bool reserve = (allocationType & MEM_RESERVE) != 0;
    const bool commit = (allocationType & MEM_COMMIT) != 0;
    if (!reserve && !commit) return nullptr;

    const uintptr_t page = PageSize();
    const uintptr_t addr = (uintptr_t)address;
    // Sizes near the top of the address space would wrap when rounded to pages.
    if (size > SIZE_MAX / 2 || addr + size < addr || addr + size > UINTPTR_MAX - kGranularity) return nullptr;
    Regions& regions = GetRegions();
    std::lock_guard<std::mutex> lock(regions.mutex);

    if (reserve || addr == 0) {
        // A fresh reservation; committed at once when asked (MEM_COMMIT with no address does both).
        const int initial = commit ? prot : PROT_NONE;
        uintptr_t base;
        size_t length;
        if (addr == 0) {
            length = RoundUp(size, page);
            base = ReserveAnywhere(length, initial);
        } else {
            base = RoundDown(addr, kGranularity);
            length = RoundUp(addr + size, page) - base;
            if (FindRegion(regions, base, base + 1) != regions.sizeByBase.end()) return nullptr;
            base = ReserveAt(base, length, initial);
        }
        if (base == 0) return nullptr;
        regions.sizeByBase[base] = length;
        return (LPVOID)base;
    }

    // Commit inside an existing reservation: every page touched by the range.
    const uintptr_t begin = RoundDown(addr, page);
    const uintptr_t end = RoundUp(addr + size, page);
    if (FindRegion(regions, begin, end) == regions.sizeByBase.end()) return nullptr;
    if (mprotect((void*)begin, end - begin, prot) != 0) return nullptr;
    return (LPVOID)begin;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    const uintptr_t addr = (uintptr_t)address;
    if (addr == 0) return FALSE;
    Regions& regions = GetRegions();
    std::lock_guard<std::mutex> lock(regions.mutex);

    if (freeType == MEM_RELEASE) {
        // Only a whole reservation, named by its base, with size 0.
        if (size != 0) return FALSE;
        auto it = regions.sizeByBase.find(addr);
        if (it == regions.sizeByBase.end()) return FALSE;
        munmap((void*)it->first, it->second);
        regions.sizeByBase.erase(it);
        return TRUE;
    }
    if (freeType == MEM_DECOMMIT) {
        if (size == 0) {
            auto it = regions.sizeByBase.find(addr);
            if (it == regions.sizeByBase.end()) return FALSE;
            Decommit(it->first, it->first + it->second);
            return TRUE;
        }
        const uintptr_t page = PageSize();
        if (size > SIZE_MAX / 2 || addr + size < addr || addr + size > UINTPTR_MAX - page) return FALSE;
        const uintptr_t begin = RoundDown(addr, page);
        const uintptr_t end = RoundUp(addr + size, page);
        if (FindRegion(regions, begin, end) == regions.sizeByBase.end()) return FALSE;
        Decommit(begin, end);
        return TRUE;
    }
    return FALSE;
}
