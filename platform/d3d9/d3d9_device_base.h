// What both backends' devices share: reference counting, every state and its
// getter, scene bookkeeping, and the argument checks of the draw calls. The
// OpenGL device adds rendering; the recording device adds the log.
#pragma once

#include "platform/d3d9/d3d9_direct3d_base.h"
#include "platform/d3d9/d3d9_fvf.h"
#include "platform/d3d9/d3d9_index_buffer.h"
#include "platform/d3d9/d3d9_state.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/d3d9_vertex_buffer.h"

namespace d3d9 {

class DeviceBase : public IDirect3DDevice9 {
public:
    DeviceBase(Direct3D9Base* d3d, const D3DPRESENT_PARAMETERS& params);

    ULONG AddRef() override { return AddRefQuiet(); }
    ULONG Release() override { return ReleaseQuiet(); }
    // Holds taken by the device's children, which are not calls of the program.
    ULONG AddRefQuiet() { return ++m_refs; }
    ULONG ReleaseQuiet();

    HRESULT GetDirect3D(IDirect3D9** d3d) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;

    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexData) override;

    BOOL ShowCursor(BOOL show) override;
    UINT GetAvailableTextureMem() override;

    // Texture memory, as on a graphics card of the game's time: every live
    // texture's levels count against it, and a texture that would pass it
    // is refused with D3DERR_OUTOFVIDEOMEMORY. Far above what the game's
    // own textures take; it keeps a model naming many large textures from
    // taking all of the machine's memory.
    static constexpr uint64_t kTextureMemoryBytes = 256ull << 20;
    // Live textures' bytes, charged by a texture when it is made and
    // refunded when it goes.
    void ChargeTextureMemory(uint64_t bytes) { m_textureBytes += bytes; }
    void RefundTextureMemory(uint64_t bytes) { m_textureBytes -= bytes < m_textureBytes ? bytes : m_textureBytes; }

    const DeviceState& State() const { return m_state; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_params; }
    const FvfLayout& Layout() const { return m_layout; }

protected:
    ~DeviceBase() override;

    // Runs once the last reference is gone, before the object is deleted,
    // while the backend is still whole.
    virtual void Shutdown() {}

    // Argument checks shared by both backends. On success they give the
    // number of vertices (or indices) that the call reads.
    HRESULT CheckClear(DWORD count, const D3DRECT* rects, DWORD flags) const;
    HRESULT CheckDraw(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount, UINT* vertexCount) const;
    HRESULT CheckDrawIndexed(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT startIndex, UINT primitiveCount,
                             UINT* indexCount) const;
    HRESULT CheckDrawUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride,
                        UINT* vertexCount) const;
    HRESULT CheckCreateVertexBuffer(UINT length, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out) const;
    HRESULT CheckCreateIndexBuffer(UINT length, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** out) const;
    // Resolves `levels` (0 = full chain).
    HRESULT CheckCreateTexture(UINT width, UINT height, UINT* levels, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture9** out) const;

    // DrawPrimitiveUP leaves stream 0 unbound, as Direct3D 9 documents.
    void UnbindStreamZero();

    DeviceState m_state;
    D3DPRESENT_PARAMETERS m_params;
    FvfLayout m_layout;

private:
    void UnbindAll();

    Direct3D9Base* m_d3d;
    ULONG m_refs = 1;
    uint64_t m_textureBytes = 0;
};

}  // namespace d3d9
