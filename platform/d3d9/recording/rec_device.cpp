/*
 * Implements the recording device. Each override appends a log line naming the call and its
 * formatted arguments, then defers to DeviceBase, so the device keeps the same state a drawing
 * device would. Draws and Clear run only the argument checks and render nothing, and Present
 * simply reports success. Some calls consult TakeFailure, so a test that armed FailNext sees them
 * fail with a chosen HRESULT. Create calls number their objects per kind and log the tag each new
 * object prints as.
 */
#include "platform/d3d9/recording/rec_device.h"

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/recording/rec_index_buffer.h"
#include "platform/d3d9/recording/rec_log.h"
#include "platform/d3d9/recording/rec_texture.h"
#include "platform/d3d9/recording/rec_vertex_buffer.h"

namespace d3d9 {

using d3d9rec::Log;
using d3d9rec::LogCall;
using d3d9rec::internal::TakeFailure;

namespace {

// Prints a handle as the decimal value of its address, or "null".
std::string HandleArg(const void* handle) {
    return handle ? std::to_string(reinterpret_cast<uintptr_t>(handle)) : std::string("null");
}

// Formats Clear rectangles as [{x1,y1,x2,y2},...]; a null array prints "null" whatever count says,
// and count 0 with an array prints [].
std::string RectsArg(DWORD count, const D3DRECT* rects) {
    if (!rects) return "null";
    std::string s(1, '[');
    for (DWORD i = 0; i < count; ++i) {
        if (i) s += ',';
        s += d3d9rec::Format(rects[i]);
    }
    s += ']';
    return s;
}

}  // namespace

RecDevice::RecDevice(Direct3D9Base* d3d, const D3DPRESENT_PARAMETERS& params) : DeviceBase(d3d, params) {}

// Logs before the base Release, so the line appears even when this call destroys the device.
ULONG RecDevice::Release() {
    Log("Release(device)");
    return DeviceBase::Release();
}

HRESULT RecDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                         DWORD stencil) {
    LogCall("Clear", count, RectsArg(count, rects), flags, color, z, stencil);
    // Only the arguments are validated; there is no surface to clear.
    return CheckClear(count, rects, flags);
}

HRESULT RecDevice::BeginScene() {
    Log("BeginScene()");
    // An armed failure is still logged, but it skips the base call, so the scene state is left
    // unchanged.
    if (TakeFailure("BeginScene")) return D3DERR_INVALIDCALL;
    return DeviceBase::BeginScene();
}

HRESULT RecDevice::EndScene() {
    Log("EndScene()");
    return DeviceBase::EndScene();
}

HRESULT RecDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                           const void* dirtyRegion) {
    // Only whether a dirty region was given is logged, not its contents.
    LogCall("Present", sourceRect, destRect, HandleArg(destWindowOverride), dirtyRegion ? "data" : "null");
    // An armed failure simulates a lost device; otherwise presenting always succeeds.
    if (TakeFailure("Present")) return D3DERR_DEVICELOST;
    return D3D_OK;
}

HRESULT RecDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    LogCall("SetViewport", viewport);
    return DeviceBase::SetViewport(viewport);
}

HRESULT RecDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    LogCall("SetRenderState", state, value);
    return DeviceBase::SetRenderState(state, value);
}

HRESULT RecDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    LogCall("SetSamplerState", sampler, type, value);
    return DeviceBase::SetSamplerState(sampler, type, value);
}

HRESULT RecDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    LogCall("SetTextureStageState", stage, type, value);
    return DeviceBase::SetTextureStageState(stage, type, value);
}

HRESULT RecDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    LogCall("SetTransform", state, matrix);
    return DeviceBase::SetTransform(state, matrix);
}

HRESULT RecDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    LogCall("SetLight", index, light);
    return DeviceBase::SetLight(index, light);
}

HRESULT RecDevice::LightEnable(DWORD index, BOOL enable) {
    LogCall("LightEnable", index, enable);
    return DeviceBase::LightEnable(index, enable);
}

HRESULT RecDevice::SetMaterial(const D3DMATERIAL9* material) {
    LogCall("SetMaterial", material);
    return DeviceBase::SetMaterial(material);
}

HRESULT RecDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    // Resources print by tag, such as "tex1", so the log does not depend on addresses.
    LogCall("SetTexture", stage, TagOf(texture));
    return DeviceBase::SetTexture(stage, texture);
}

HRESULT RecDevice::SetFVF(DWORD fvf) {
    LogCall("SetFVF", fvf);
    return DeviceBase::SetFVF(fvf);
}

HRESULT RecDevice::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                   UINT stride) {
    LogCall("SetStreamSource", streamNumber, TagOf(streamData), offsetInBytes, stride);
    return DeviceBase::SetStreamSource(streamNumber, streamData, offsetInBytes, stride);
}

HRESULT RecDevice::SetIndices(IDirect3DIndexBuffer9* indexData) {
    LogCall("SetIndices", TagOf(indexData));
    return DeviceBase::SetIndices(indexData);
}

HRESULT RecDevice::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
    LogCall("DrawPrimitive", primitiveType, startVertex, primitiveCount);
    UINT vertexCount = 0;
    // CheckDraw fills a vertex count that is discarded here; only its HRESULT is returned.
    return CheckDraw(primitiveType, startVertex, primitiveCount, &vertexCount);
}

HRESULT RecDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                        UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                        UINT primCount) {
    LogCall("DrawIndexedPrimitive", primitiveType, baseVertexIndex, minVertexIndex, numVertices, startIndex,
            primCount);
    UINT indexCount = 0;
    // numVertices and minVertexIndex are logged but not passed to the check.
    return CheckDrawIndexed(primitiveType, baseVertexIndex, startIndex, primCount, &indexCount);
}

HRESULT RecDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                   const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    LogCall("DrawPrimitiveUP", primitiveType, primitiveCount, vertexStreamZeroData ? "data" : "null",
            vertexStreamZeroStride);
    UINT vertexCount = 0;
    HRESULT hr = CheckDrawUP(primitiveType, primitiveCount, vertexStreamZeroData, vertexStreamZeroStride,
                             &vertexCount);
    // Direct3D leaves stream 0 unbound after a successful DrawPrimitiveUP, and the same is done
    // here so the kept state matches.
    if (SUCCEEDED(hr)) UnbindStreamZero();
    return hr;
}

HRESULT RecDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) {
    HRESULT hr = CheckCreateVertexBuffer(length, fvf, pool, vertexBuffer);
    // Validation runs first; an armed failure applies only to otherwise valid calls and reports
    // out of video memory.
    if (SUCCEEDED(hr) && TakeFailure("CreateVertexBuffer")) hr = D3DERR_OUTOFVIDEOMEMORY;
    std::string tag = "null";
    if (SUCCEEDED(hr)) {
        // The counter grows only on success, so a failed create uses up no tag, and the first
        // successful buffer is still "vb1".
        tag = "vb" + std::to_string(++m_vertexBuffers);
        *vertexBuffer = new RecVertexBuffer(this, tag, length, usage, fvf, pool);
    }
    // Logged after creation so the line can carry the new tag, or "null" on failure.
    LogCall("CreateVertexBuffer", length, usage, fvf, pool, tag, HandleArg(sharedHandle));
    return hr;
}

HRESULT RecDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) {
    HRESULT hr = CheckCreateIndexBuffer(length, format, pool, indexBuffer);
    if (SUCCEEDED(hr) && TakeFailure("CreateIndexBuffer")) hr = D3DERR_OUTOFVIDEOMEMORY;
    std::string tag = "null";
    if (SUCCEEDED(hr)) {
        tag = "ib" + std::to_string(++m_indexBuffers);
        *indexBuffer = new RecIndexBuffer(this, tag, length, usage, format, pool);
    }
    LogCall("CreateIndexBuffer", length, usage, format, pool, tag, HandleArg(sharedHandle));
    return hr;
}

HRESULT RecDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    UINT resolvedLevels = levels;
    // CheckCreateTexture may rewrite the level count; the object gets the resolved count while the
    // log keeps the requested one.
    HRESULT hr = CheckCreateTexture(width, height, &resolvedLevels, format, pool, texture);
    if (SUCCEEDED(hr) && TakeFailure("CreateTexture")) hr = D3DERR_OUTOFVIDEOMEMORY;
    std::string tag = "null";
    if (SUCCEEDED(hr)) {
        tag = "tex" + std::to_string(++m_textures);
        *texture = new RecTexture(this, tag, width, height, resolvedLevels, usage, format, pool);
    }
    LogCall("CreateTexture", width, height, levels, usage, format, pool, tag, HandleArg(sharedHandle));
    return hr;
}

BOOL RecDevice::ShowCursor(BOOL show) {
    LogCall("ShowCursor", show);
    return DeviceBase::ShowCursor(show);
}

}  // namespace d3d9
