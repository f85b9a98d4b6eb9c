// An index buffer (16- or 32-bit) whose bytes live in memory; backends add
// the upload (OpenGL) or the log (recording).
#pragma once

#include "platform/d3d9/d3d9_buffer_memory.h"
#include "platform/d3d9/d3d9_resource.h"

namespace d3d9 {

class IndexBufferBase : public Resource<IDirect3DIndexBuffer9> {
public:
    IndexBufferBase(DeviceBase* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    BufferMemory& Memory() { return m_memory; }
    const BufferMemory& Memory() const { return m_memory; }
    D3DFORMAT Format() const { return m_desc.Format; }
    DWORD Usage() const { return m_desc.Usage; }
    UINT IndexSize() const { return m_desc.Format == D3DFMT_INDEX32 ? 4 : 2; }
    UINT IndexCount() const { return m_desc.Size / IndexSize(); }
    // The index at position i (i < IndexCount()).
    uint32_t IndexAt(UINT i) const;

protected:
    ~IndexBufferBase() override = default;

private:
    BufferMemory m_memory;
    D3DINDEXBUFFER_DESC m_desc;
};

}  // namespace d3d9
