// The bytes of a vertex or index buffer, kept in memory (managed pool), with
// lock bookkeeping and the range written since the last upload.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

class BufferMemory {
public:
    explicit BufferMemory(UINT size) : m_bytes(size) {}

    // offset/size 0/0 (or size 0) locks to the end of the buffer.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();

    UINT Size() const { return static_cast<UINT>(m_bytes.size()); }
    const uint8_t* Data() const { return m_bytes.data(); }
    bool Locked() const { return m_lockCount > 0; }

    // Bytes written since the last MarkClean, as [begin, end).
    bool Dirty() const { return m_dirtyEnd > m_dirtyBegin; }
    UINT DirtyBegin() const { return m_dirtyBegin; }
    UINT DirtyEnd() const { return m_dirtyEnd; }
    void MarkClean() { m_dirtyBegin = m_dirtyEnd = 0; }

    // Bumped at every Unlock that wrote, so caches of the contents can tell.
    uint64_t Generation() const { return m_generation; }

private:
    std::vector<uint8_t> m_bytes;
    UINT m_lockCount = 0;
    UINT m_pendingBegin = 0, m_pendingEnd = 0;
    UINT m_dirtyBegin = 0, m_dirtyEnd = 0;
    uint64_t m_generation = 0;
};

}  // namespace d3d9
