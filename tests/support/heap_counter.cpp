#include "support/heap_counter.h"

#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

// Plain integers in the executable's own thread-local storage: reached
// without a call, and never allocated, so the allocator can use them.
thread_local int64_t t_live = 0;
thread_local int64_t t_peak = 0;

inline void Add(int64_t bytes) {
    t_live += bytes;
    if (t_live > t_peak) t_peak = t_live;
}

inline void Sub(int64_t bytes) { t_live -= bytes; }

}  // namespace

#if defined(__SANITIZE_ADDRESS__)

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void OnMalloc(const volatile void*, size_t size) { Add((int64_t)size); }
void OnFree(const volatile void* p) {
    if (p) Sub((int64_t)__sanitizer_get_allocated_size(p));
}

// Before main: static constructors of the libraries may already allocate, and are not counted.
__attribute__((constructor)) void InstallHooks() {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}

}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

inline int64_t Taken(void* p) { return p ? (int64_t)(malloc_usable_size(p) + sizeof(size_t)) : 0; }

inline void* Counted(void* p) {
    Add(Taken(p));
    return p;
}

bool PowerOfTwo(size_t n) { return n && !(n & (n - 1)); }

}  // namespace

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

void* calloc(size_t n, size_t size) { return Counted(__libc_calloc(n, size)); }

void free(void* p) {
    if (!p) return;
    Sub(Taken(p));
    __libc_free(p);
}

void* realloc(void* p, size_t size) {
    if (!p) return malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    const int64_t before = Taken(p);
    void* q = __libc_realloc(p, size);
    if (!q) return nullptr;  // p is untouched
    // Moved or grown, the old block is gone and the new one live; counted as
    // if both were live at once, as they are while a block moves.
    Add(Taken(q));
    Sub(before);
    return q;
}

void* reallocarray(void* p, size_t n, size_t size) {
    size_t bytes;
    if (__builtin_mul_overflow(n, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!PowerOfTwo(alignment) || alignment % sizeof(void*)) return EINVAL;
    void* p = Counted(__libc_memalign(alignment, size));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) { return memalign(4096, size); }

void* pvalloc(size_t size) { return memalign(4096, (size + 4095) & ~(size_t)4095); }

}  // extern "C"

#endif

namespace heapcount {

int64_t Live() { return t_live; }
int64_t Peak() { return t_peak; }
void ResetPeak() { t_peak = t_live; }

Scope::Scope() : startLive_(t_live) { ResetPeak(); }
int64_t Scope::PeakAbove() const { return t_peak - startLive_; }
int64_t Scope::LiveAbove() const { return t_live - startLive_; }

}  // namespace heapcount
