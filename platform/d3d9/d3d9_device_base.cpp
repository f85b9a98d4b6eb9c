/*
 * Holds the state, reference counts and argument checks that a derived device builds on. Each Set
 * call checks its arguments and writes into the DeviceState; each Get call reads it back and fails
 * with D3DERR_INVALIDCALL on a null out-pointer or an index out of range. A bound texture, vertex
 * buffer or index buffer carries one private reference from the device, taken on bind and dropped
 * on rebind or on the final release. The Check methods only validate and count; the derived device
 * does the drawing or creating after they succeed.
 */
#include "platform/d3d9/d3d9_device_base.h"

#include <cmath>
#include <utility>

namespace d3d9 {

void RetainDevice(DeviceBase* device) {
    device->AddRefQuiet();
}
void ReleaseDevice(DeviceBase* device) {
    device->ReleaseQuiet();
}
// A plain upcast to the interface: same object, no reference added.
IDirect3DDevice9* DeviceInterface(DeviceBase* device) {
    return device;
}

// The device holds the Direct3D object for its whole life and seeds every state default from the
// back buffer size and whether a depth buffer is made.
DeviceBase::DeviceBase(Direct3D9Base* d3d, const D3DPRESENT_PARAMETERS& params)
    : m_params(params), m_d3d(d3d) {
    m_d3d->AddRef();
    m_state.SetDefaults(params.BackBufferWidth, params.BackBufferHeight,
                        params.EnableAutoDepthStencil != FALSE);
}

DeviceBase::~DeviceBase() {
    // The hold on the Direct3D object is dropped last, after the derived parts have shut down.
    m_d3d->ReleaseQuiet();
}

ULONG DeviceBase::ReleaseQuiet() {
    if (m_refs == 0) return 0;
    // Only the drop to zero tears down; every other release just returns the new count.
    if (--m_refs > 0) return m_refs;
    // Unbinding may free children whose last hold was the binding; they still
    // need the backend, so this runs before anything is torn down.
    UnbindAll();
    // Called here rather than from the destructor, where a virtual call would reach only this base
    // class and skip the derived override.
    Shutdown();
    delete this;
    return 0;
}

void DeviceBase::UnbindAll() {
    // std::exchange empties each slot before its release runs, so the state never points at an
    // object that release may free.
    for (TextureBase*& texture : m_state.textures) {
        if (texture) std::exchange(texture, nullptr)->ReleasePrivateRef();
    }
    for (StreamBinding& stream : m_state.streams) {
        if (stream.buffer) std::exchange(stream.buffer, nullptr)->ReleasePrivateRef();
    }
    if (m_state.indices) std::exchange(m_state.indices, nullptr)->ReleasePrivateRef();
}

HRESULT DeviceBase::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    m_d3d->AddRef();
    *d3d = m_d3d;
    return D3D_OK;
}

HRESULT DeviceBase::BeginScene() {
    // A second BeginScene without an EndScene fails and leaves the scene open.
    if (m_state.inScene) return D3DERR_INVALIDCALL;
    m_state.inScene = true;
    return D3D_OK;
}

HRESULT DeviceBase::EndScene() {
    if (!m_state.inScene) return D3DERR_INVALIDCALL;
    m_state.inScene = false;
    return D3D_OK;
}

HRESULT DeviceBase::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *viewport;
    // The viewport must lie inside the back buffer.
    if (v.Width == 0 || v.Height == 0 || static_cast<uint64_t>(v.X) + v.Width > m_params.BackBufferWidth ||
        static_cast<uint64_t>(v.Y) + v.Height > m_params.BackBufferHeight || !(v.MinZ >= 0.0f) ||
        !(v.MaxZ <= 1.0f) || v.MinZ > v.MaxZ)
        return D3DERR_INVALIDCALL;
    m_state.viewport = v;
    return D3D_OK;
}

HRESULT DeviceBase::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT DeviceBase::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The cast to UINT turns a negative enum value into a huge one, so it is refused as well.
    if (static_cast<UINT>(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
    m_state.render[state] = value;
    return D3D_OK;
}

HRESULT DeviceBase::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || static_cast<UINT>(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *value = m_state.render[state];
    return D3D_OK;
}

HRESULT DeviceBase::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kSamplerCount || static_cast<UINT>(type) >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    // Indexed [sampler][type]; the stage table below follows the same pattern.
    m_state.sampler[sampler][type] = value;
    return D3D_OK;
}

HRESULT DeviceBase::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kSamplerCount || static_cast<UINT>(type) >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    *value = m_state.sampler[sampler][type];
    return D3D_OK;
}

HRESULT DeviceBase::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStageCount || static_cast<UINT>(type) >= kStageStateCount) return D3DERR_INVALIDCALL;
    m_state.stage[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceBase::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kStageCount || static_cast<UINT>(type) >= kStageStateCount)
        return D3DERR_INVALIDCALL;
    *value = m_state.stage[stage][type];
    return D3D_OK;
}

HRESULT DeviceBase::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix || static_cast<UINT>(state) >= kTransformCount) return D3DERR_INVALIDCALL;
    m_state.transforms[state] = *matrix;
    return D3D_OK;
}

HRESULT DeviceBase::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix || static_cast<UINT>(state) >= kTransformCount) return D3DERR_INVALIDCALL;
    *matrix = m_state.transforms[state];
    return D3D_OK;
}

HRESULT DeviceBase::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light) return D3DERR_INVALIDCALL;
    const D3DVECTOR& d = light->Direction;
    // Only an exact zero vector counts as having no direction; any tiny nonzero one passes.
    bool noDirection = d.x == 0.0f && d.y == 0.0f && d.z == 0.0f;
    switch (light->Type) {
        case D3DLIGHT_POINT: break;
        case D3DLIGHT_SPOT:
            // Spot lights need a direction, 0 <= Theta <= Phi and Phi no more than 3.1416, just
            // above pi; Theta 0.5 with Phi 0.4 is refused.
            if (noDirection || light->Theta < 0.0f || light->Phi < light->Theta || light->Phi > 3.1416f)
                return D3DERR_INVALIDCALL;
            break;
        case D3DLIGHT_DIRECTIONAL:
            if (noDirection) return D3DERR_INVALIDCALL;
            break;
        // Any other type value, zero included, is refused.
        default: return D3DERR_INVALIDCALL;
    }
    if (light->Range < 0.0f) return D3DERR_INVALIDCALL;
    // operator[] makes a slot for a new index; an existing slot keeps its enabled flag, so
    // SetLight never turns a light on or off.
    m_state.lights[index].light = *light;
    return D3D_OK;
}

HRESULT DeviceBase::GetLight(DWORD index, D3DLIGHT9* light) {
    auto it = m_state.lights.find(index);
    if (!light || it == m_state.lights.end()) return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

HRESULT DeviceBase::LightEnable(DWORD index, BOOL enable) {
    auto it = m_state.lights.find(index);
    if (it == m_state.lights.end()) {
        // Enabling a light that was never set gives it the default light.
        it = m_state.lights.emplace(index, LightSlot{DefaultLight(), false}).first;
    }
    it->second.enabled = enable != FALSE;
    return D3D_OK;
}

HRESULT DeviceBase::GetLightEnable(DWORD index, BOOL* enable) {
    auto it = m_state.lights.find(index);
    if (!enable || it == m_state.lights.end()) return D3DERR_INVALIDCALL;
    *enable = it->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT DeviceBase::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    m_state.material = *material;
    return D3D_OK;
}

HRESULT DeviceBase::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_state.material;
    return D3D_OK;
}

HRESULT DeviceBase::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kSamplerCount) return D3DERR_INVALIDCALL;
    TextureBase* ours = nullptr;
    if (texture) {
        // Objects from another device or another implementation fail the cast or the owner test
        // and are refused.
        ours = dynamic_cast<TextureBase*>(texture);
        if (!ours || ours->Owner() != this) return D3DERR_INVALIDCALL;
    }
    TextureBase*& slot = m_state.textures[stage];
    // Rebinding the texture already bound changes nothing, so no reference is taken twice.
    if (slot == ours) return D3D_OK;
    // The new reference is taken before the old one is dropped.
    if (ours) ours->AddPrivateRef();
    if (slot) std::exchange(slot, nullptr)->ReleasePrivateRef();
    slot = ours;
    return D3D_OK;
}

HRESULT DeviceBase::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= kSamplerCount) return D3DERR_INVALIDCALL;
    *texture = m_state.textures[stage];
    // A public reference is added through the interface; the caller must Release it.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::SetFVF(DWORD fvf) {
    m_state.fvf = fvf;
    // An invalid FVF is still stored and the call succeeds; the layout is marked invalid, and each
    // later draw check refuses to draw.
    m_layout = ComputeFvfLayout(fvf);
    return D3D_OK;
}

HRESULT DeviceBase::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = m_state.fvf;
    return D3D_OK;
}

HRESULT DeviceBase::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                    UINT stride) {
    if (streamNumber >= kStreamCount) return D3DERR_INVALIDCALL;
    VertexBufferBase* ours = nullptr;
    if (streamData) {
        ours = dynamic_cast<VertexBufferBase*>(streamData);
        if (!ours || ours->Owner() != this) return D3DERR_INVALIDCALL;
    }
    StreamBinding& binding = m_state.streams[streamNumber];
    // Offset and stride update even when the buffer is unchanged or null.
    if (binding.buffer != ours) {
        if (ours) ours->AddPrivateRef();
        if (binding.buffer) std::exchange(binding.buffer, nullptr)->ReleasePrivateRef();
        binding.buffer = ours;
    }
    binding.offset = offsetInBytes;
    binding.stride = stride;
    return D3D_OK;
}

HRESULT DeviceBase::SetIndices(IDirect3DIndexBuffer9* indexData) {
    IndexBufferBase* ours = nullptr;
    if (indexData) {
        ours = dynamic_cast<IndexBufferBase*>(indexData);
        if (!ours || ours->Owner() != this) return D3DERR_INVALIDCALL;
    }
    if (m_state.indices == ours) return D3D_OK;
    if (ours) ours->AddPrivateRef();
    if (m_state.indices) std::exchange(m_state.indices, nullptr)->ReleasePrivateRef();
    m_state.indices = ours;
    return D3D_OK;
}

BOOL DeviceBase::ShowCursor(BOOL show) {
    // Any nonzero argument is stored as TRUE; the previous setting is returned.
    BOOL previous = m_state.cursorVisible;
    m_state.cursorVisible = show ? TRUE : FALSE;
    return previous;
}

void DeviceBase::UnbindStreamZero() {
    StreamBinding& binding = m_state.streams[0];
    if (binding.buffer) std::exchange(binding.buffer, nullptr)->ReleasePrivateRef();
    // The offset and stride are cleared along with the buffer.
    binding.offset = 0;
    binding.stride = 0;
}

HRESULT DeviceBase::CheckClear(DWORD count, const D3DRECT* rects, DWORD flags) const {
    // Rects are required when count is nonzero; flags must be nonzero and use only the target,
    // depth and stencil bits.
    if ((count > 0 && !rects) || flags == 0 ||
        (flags & ~static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && !m_params.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
    // Stencil clears need an automatic depth buffer in D3DFMT_D24S8.
    if ((flags & D3DCLEAR_STENCIL) &&
        !(m_params.EnableAutoDepthStencil && m_params.AutoDepthStencilFormat == D3DFMT_D24S8))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT DeviceBase::CheckDraw(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount,
                              UINT* vertexCount) const {
    uint64_t count = VertexCountFor(type, primitiveCount);
    const StreamBinding& stream = m_state.streams[0];
    // A zero count from VertexCountFor is refused, as are a missing stream 0 buffer, an invalid
    // FVF and a stride shorter than one vertex.
    if (primitiveCount == 0 || count == 0 || !m_layout.valid || !stream.buffer ||
        stream.stride < m_layout.size)
        return D3DERR_INVALIDCALL;
    // Example: offset 0, startVertex 0, 4 vertices, stride 36 and a 24-byte layout give end = 144
    // - 12 = 132, so a 132-byte buffer is enough.
    uint64_t end = stream.offset + (static_cast<uint64_t>(startVertex) + count) * stream.stride;
    // The last vertex only needs its own bytes, not a whole stride.
    end -= stream.stride - m_layout.size;
    if (end > stream.buffer->Memory().Size()) return D3DERR_INVALIDCALL;
    *vertexCount = static_cast<UINT>(count);
    return D3D_OK;
}

HRESULT DeviceBase::CheckDrawIndexed(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT startIndex,
                                     UINT primitiveCount, UINT* indexCount) const {
    uint64_t count = VertexCountFor(type, primitiveCount);
    const StreamBinding& stream = m_state.streams[0];
    if (primitiveCount == 0 || count == 0 || !m_layout.valid || !stream.buffer || !m_state.indices ||
        stream.stride < m_layout.size)
        return D3DERR_INVALIDCALL;
    // The call must read whole indices inside the index buffer: with 100 indices, startIndex 98
    // and a count of 3 reach 101 and are refused.
    if (static_cast<uint64_t>(startIndex) + count > m_state.indices->IndexCount()) return D3DERR_INVALIDCALL;
    // Vertex 0 of the call must not lie before the buffer.
    if (static_cast<int64_t>(stream.offset) + static_cast<int64_t>(baseVertexIndex) * stream.stride < 0)
        return D3DERR_INVALIDCALL;
    *indexCount = static_cast<UINT>(count);
    return D3D_OK;
}

HRESULT DeviceBase::CheckDrawUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride,
                                UINT* vertexCount) const {
    uint64_t count = VertexCountFor(type, primitiveCount);
    // Count times stride is checked in 64 bits, so it cannot wrap before the comparison with
    // 0x7fffffff.
    if (primitiveCount == 0 || count == 0 || !data || !m_layout.valid || stride < m_layout.size ||
        count * stride > 0x7fffffffu)
        return D3DERR_INVALIDCALL;
    *vertexCount = static_cast<UINT>(count);
    return D3D_OK;
}

HRESULT DeviceBase::CheckCreateVertexBuffer(UINT length, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** out) const {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Buffers refuse the scratch pool and any pool value past it.
    if (length == 0 || pool == D3DPOOL_SCRATCH || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    // An FVF of 0 creates a buffer with no declared format, so no size check applies.
    if (fvf) {
        FvfLayout layout = ComputeFvfLayout(fvf);
        if (!layout.valid || length < layout.size) return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT DeviceBase::CheckCreateIndexBuffer(UINT length, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9** out) const {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    UINT indexSize = format == D3DFMT_INDEX32 ? 4 : 2;
    // The buffer must hold at least one index: 2 bytes for 16-bit, 4 for 32-bit.
    if (length < indexSize || pool == D3DPOOL_SCRATCH || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT DeviceBase::CheckCreateTexture(UINT width, UINT height, UINT* levels, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DTexture9** out) const {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Unlike buffers, textures accept the scratch pool; only pools past it are refused.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    // An unknown format gives D3DERR_NOTAVAILABLE, not D3DERR_INVALIDCALL.
    if (TexelSize(format) == 0) return D3DERR_NOTAVAILABLE;
    UINT full = FullMipCount(width, height);
    // The resolved count is written back through levels even if a later check fails.
    if (*levels == 0) *levels = full;
    if (*levels > full) return D3DERR_INVALIDCALL;
    // Only checks the budget; the bytes are counted once the texture calls ChargeTextureMemory.
    if (m_textureBytes + TextureBytes(width, height, *levels, format) > kTextureMemoryBytes)
        return D3DERR_OUTOFVIDEOMEMORY;
    return D3D_OK;
}

UINT DeviceBase::GetAvailableTextureMem() {
    // The charge is clamped so the subtraction cannot wrap. Example: 10.3 MB charged leaves about
    // 245.7 MB, reported as 245 MB.
    const uint64_t left = kTextureMemoryBytes - (m_textureBytes < kTextureMemoryBytes ? m_textureBytes : kTextureMemoryBytes);
    return (UINT)(left & ~(uint64_t)((1 << 20) - 1));
}

}  // namespace d3d9
