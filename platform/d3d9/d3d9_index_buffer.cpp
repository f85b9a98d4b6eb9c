/*
 * Keeps an index buffer's bytes in a BufferMemory next to its description. Lock and Unlock pass
 * straight to that memory, and IndexAt reads one index whose width follows the format.
 */
#include "platform/d3d9/d3d9_index_buffer.h"

#include <cstring>

namespace d3d9 {

IndexBufferBase::IndexBufferBase(DeviceBase* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device, D3DRTYPE_INDEXBUFFER), m_memory(length) {
    m_desc.Format = format;
    m_desc.Type = D3DRTYPE_INDEXBUFFER;
    m_desc.Usage = usage;
    m_desc.Pool = pool;
    // Size is in bytes; IndexCount divides it by 2 or 4, so a 10-byte INDEX16 buffer holds 5
    // indices.
    m_desc.Size = length;
}

HRESULT IndexBufferBase::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) {
    return m_memory.Lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT IndexBufferBase::Unlock() {
    return m_memory.Unlock();
}

HRESULT IndexBufferBase::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_desc;
    return D3D_OK;
}

uint32_t IndexBufferBase::IndexAt(UINT i) const {
    if (IndexSize() == 4) {
        uint32_t v;
        // memcpy reads without any alignment requirement. Nothing is bounds-checked here, so the
        // caller must keep i below IndexCount().
        std::memcpy(&v, m_memory.Data() + static_cast<size_t>(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, m_memory.Data() + static_cast<size_t>(i) * 2, 2);
    return v;
}

}  // namespace d3d9
