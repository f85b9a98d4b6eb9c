// Counts the C heap (malloc, calloc, realloc and the aligned allocations)
// as used by the calling thread, for tests that hold what a library such as
// libsndfile or a codec under it takes to a figure. Each thread keeps its own
// count: what other threads allocate or free meanwhile is not seen.
//
// In a plain build the test program defines the malloc family itself and
// forwards it to the C library's; under AddressSanitizer, whose runtime owns
// malloc, the sanitizer's allocation hooks count instead. A block counts as
// the heap takes it (with the C library, its usable size and its header;
// under the sanitizer, the size asked for).
#pragma once

#include <cstdint>

namespace heapcount {

// Bytes live on this thread's count now, and the most since the last ResetPeak.
int64_t Live();
int64_t Peak();
void ResetPeak();

// The peak of what runs in its lifetime on this thread, above the start.
class Scope {
public:
    Scope();
    int64_t PeakAbove() const;
    int64_t LiveAbove() const;

private:
    int64_t startLive_;
};

}  // namespace heapcount
