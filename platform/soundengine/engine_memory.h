// How the engine takes memory: every object, container and bank record goes
// through the program's AllocHook/FreeHook, and large buffers (bank files,
// streaming I/O memory) through VirtualAllocHook/VirtualFreeHook. The
// decoders' libraries allocate with malloc, out of the hooks' reach; the
// most an open decoder may take, as its file's header declares, is charged
// here, so the engine's pools bound it as they bound the engine's own memory. The counters feed the test
// hooks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/soundengine/sound_engine_api.h"

namespace soundengine {
namespace mem {

struct Counters {
    std::atomic<uint64_t> allocCalls{0};
    std::atomic<uint64_t> freeCalls{0};
    std::atomic<uint64_t> virtualAllocCalls{0};
    std::atomic<uint64_t> virtualFreeCalls{0};
    std::atomic<uint64_t> bytesInUse{0};
    std::atomic<uint64_t> virtualBytesInUse{0};
    std::atomic<uint64_t> decoderBytes{0};    // charged for open decoders
    std::atomic<uint64_t> decodersOpened{0};  // in all
    std::atomic<uint64_t> decodersOpen{0};
    std::atomic<uint64_t> peakInUse{0};  // the most InUse() has been since the last reset
    // Not memory, but what the engine's files cost: opens asked of the file
    // layer, and bytes read through it.
    std::atomic<uint64_t> fileOpens{0};
    std::atomic<uint64_t> fileBytesRead{0};
};
Counters& GetCounters();

// The most that AllocHook allocations and decoder charges may hold together;
// 0 for no limit. The sound engine sets the size of its pools while it runs.
void SetLimit(uint64_t bytes);
uint64_t Limit();
// What counts against the limit now.
uint64_t InUse();
// Counts `bytes` that a library took for the engine; false, counting
// nothing, when they would pass the limit.
bool Charge(uint64_t bytes);
void Uncharge(uint64_t bytes);

// Null when the hook gives nothing, or when `size` would pass the limit.
void* Alloc(size_t size);
void Free(void* p, size_t size);

// Reserve (and optionally commit) address space; commit and decommit pages of it; release it.
void* VirtualReserve(size_t size, bool commit);
bool VirtualCommit(void* p, size_t size);
void VirtualDecommit(void* p, size_t size);
void VirtualRelease(void* p, size_t size);

template <class T>
struct HookAllocator {
    typedef T value_type;
    HookAllocator() noexcept = default;
    template <class U>
    HookAllocator(const HookAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = Alloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const HookAllocator<U>&) const noexcept {
        return true;
    }
};

typedef std::basic_string<char, std::char_traits<char>, HookAllocator<char>> String;
template <class T>
using Vector = std::vector<T, HookAllocator<T>>;
template <class T>
using List = std::list<T, HookAllocator<T>>;
template <class K, class V>
using Map = std::map<K, V, std::less<K>, HookAllocator<std::pair<const K, V>>>;

// Objects made and destroyed through the hooks; New returns null when the hook fails.
template <class T, class... A>
T* New(A&&... args) {
    void* p = Alloc(sizeof(T));
    if (!p) return nullptr;
    try {
        return new (p) T(std::forward<A>(args)...);
    } catch (...) {
        Free(p, sizeof(T));
        throw;
    }
}
template <class T>
void Delete(T* p) {
    if (!p) return;
    p->~T();
    Free(p, sizeof(T));
}

}  // namespace mem
}  // namespace soundengine
