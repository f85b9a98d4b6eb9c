// A vertex buffer whose bytes live in memory; backends add the upload
// (OpenGL) or the log (recording).
#pragma once

#include "platform/d3d9/d3d9_buffer_memory.h"
#include "platform/d3d9/d3d9_resource.h"

namespace d3d9 {

class VertexBufferBase : public Resource<IDirect3DVertexBuffer9> {
public:
    VertexBufferBase(DeviceBase* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    BufferMemory& Memory() { return m_memory; }
    const BufferMemory& Memory() const { return m_memory; }
    DWORD Usage() const { return m_desc.Usage; }

protected:
    ~VertexBufferBase() override = default;

private:
    BufferMemory m_memory;
    D3DVERTEXBUFFER_DESC m_desc;
};

}  // namespace d3d9
