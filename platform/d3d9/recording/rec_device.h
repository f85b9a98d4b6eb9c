// The recording device: draws nothing, needs no window, and logs every call
// with its arguments (see d3d9rec in platform/d3d9/d3d9_backend.h) while
// keeping the same state as the OpenGL device.
#pragma once

#include "platform/d3d9/d3d9_device_base.h"

namespace d3d9 {

// Each override logs its call, then defers to DeviceBase or to one of its Check helpers.
class RecDevice final : public DeviceBase {
public:
    RecDevice(Direct3D9Base* d3d, const D3DPRESENT_PARAMETERS& params);

    // Logs "Release(device)" on every call, not only the one that destroys the device.
    ULONG Release() override;

    // Validates only; nothing is drawn.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    // Succeeds unless a failure is armed, which yields D3DERR_DEVICELOST.
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;

    // State setters log the call, then pass to DeviceBase so the state is kept as set.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;

    // Resource arguments are logged as their tag through TagOf.
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexData) override;
    // Draw calls check their arguments and return the check's HRESULT, drawing nothing.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primCount) override;
    // On success this also unbinds stream 0.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                            const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;

    // Create calls can be made to fail with D3DERR_OUTOFVIDEOMEMORY through FailNext.
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;

    BOOL ShowCursor(BOOL show) override;

private:
    // The destructor is private, so the device cannot be deleted directly from outside; it goes
    // away through Release.
    ~RecDevice() override = default;

    // Per-kind counts of created objects, used to number tags from 1, so the first vertex buffer
    // is "vb1".
    UINT m_vertexBuffers = 0;
    UINT m_indexBuffers = 0;
    UINT m_textures = 0;
};

}  // namespace d3d9
