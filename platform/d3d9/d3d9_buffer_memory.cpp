/*
 * Tracks locks on an in-memory buffer. Each write lock widens a pending range; when the outermost
 * Unlock runs, that range is merged into the dirty range and the generation goes up. Read-only
 * locks and empty locks leave both ranges alone. MarkClean in the header empties the dirty range
 * again.
 */
#include "platform/d3d9/d3d9_buffer_memory.h"

#include <algorithm>

namespace d3d9 {

HRESULT BufferMemory::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    // Any failure below returns with *data still null.
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    UINT total = Size();
    if (offset > total) return D3DERR_INVALIDCALL;
    // Example: for a 100-byte buffer, Lock(40,0) locks 60 bytes, and Lock(100,0) succeeds with
    // size 0 and marks nothing.
    if (size == 0) size = total - offset;
    if (static_cast<uint64_t>(offset) + size > total) return D3DERR_INVALIDCALL;
    if (!(flags & D3DLOCK_READONLY) && size > 0) {
        // An empty pending range starts over; otherwise both spans merge into one bounding span,
        // so locks of [0,4) and [90,100) pend all of [0,100).
        if (m_pendingEnd <= m_pendingBegin) {
            m_pendingBegin = offset;
            m_pendingEnd = offset + size;
        } else {
            m_pendingBegin = std::min(m_pendingBegin, offset);
            m_pendingEnd = std::max(m_pendingEnd, offset + size);
        }
    }
    ++m_lockCount;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT BufferMemory::Unlock() {
    if (m_lockCount == 0) return D3DERR_INVALIDCALL;
    // Nested locks: only the Unlock that closes the last open lock publishes the writes.
    if (--m_lockCount > 0) return D3D_OK;
    if (m_pendingEnd > m_pendingBegin) {
        if (m_dirtyEnd <= m_dirtyBegin) {
            m_dirtyBegin = m_pendingBegin;
            m_dirtyEnd = m_pendingEnd;
        } else {
            m_dirtyBegin = std::min(m_dirtyBegin, m_pendingBegin);
            m_dirtyEnd = std::max(m_dirtyEnd, m_pendingEnd);
        }
        ++m_generation;
    }
    m_pendingBegin = m_pendingEnd = 0;
    return D3D_OK;
}

}  // namespace d3d9
