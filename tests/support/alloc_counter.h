// Counts what the program allocates through operator new, for tests that
// bound what a file may cost in memory. Every test executable links the
// counting operator new; it costs two atomic additions per allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace alloccount {

// Bytes live now, the most live at once since the last ResetPeak, and bytes
// handed out in all since the start.
size_t Live();
size_t Peak();
uint64_t Total();
void ResetPeak();

// From now on an allocation that would take the live bytes above `bytes`
// throws std::bad_alloc, as a machine out of memory would; 0 lifts the cap.
// With `once`, the first such failure also lifts the cap, as when one large
// allocation fails and the memory for reporting it is still there.
void FailAbove(size_t bytes, bool once = false);

// Peak and total of what runs in its lifetime, measured from its start.
class Scope {
public:
    Scope();
    ~Scope();
    size_t PeakAbove() const;  // the peak minus the live bytes at the start
    uint64_t Allocated() const;

private:
    size_t startLive_;
    uint64_t startTotal_;
};

// Sets a cap of live-at-start + `bytes` for its lifetime (see FailAbove).
class FailScope {
public:
    explicit FailScope(size_t bytes, bool once = false);
    ~FailScope();
};

}  // namespace alloccount
