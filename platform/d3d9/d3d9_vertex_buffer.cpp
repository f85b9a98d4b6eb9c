/*
 * Holds a vertex buffer's bytes in a BufferMemory of the requested length: Lock and Unlock pass
 * straight to that memory, and GetDesc copies out the description filled in at construction.
 */
#include "platform/d3d9/d3d9_vertex_buffer.h"

namespace d3d9 {

VertexBufferBase::VertexBufferBase(DeviceBase* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Resource(device, D3DRTYPE_VERTEXBUFFER), m_memory(length) {
    // Format and Type are the same for every vertex buffer.
    m_desc.Format = D3DFMT_VERTEXDATA;
    m_desc.Type = D3DRTYPE_VERTEXBUFFER;
    m_desc.Usage = usage;
    m_desc.Pool = pool;
    m_desc.Size = length;
    m_desc.FVF = fvf;
}

HRESULT VertexBufferBase::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) {
    return m_memory.Lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT VertexBufferBase::Unlock() {
    return m_memory.Unlock();
}

HRESULT VertexBufferBase::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_desc;
    return D3D_OK;
}

}  // namespace d3d9
