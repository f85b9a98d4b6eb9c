/*
 * Wraps a Direct3D 9 vertex buffer, an index buffer of 16- or 32-bit indices and per-face
 * attribute ids as a reference-counted triangle-list mesh. Create sizes both buffers from the FVF
 * layout and takes a device reference; SetFaces, UnlockIndexBuffer, UnlockAttributeBuffer and
 * CloneMeshFVF then rebuild the attribute table from the index data. That table holds one range
 * per run of consecutive faces sharing an id, with the vertex span they touch, and byAttribute_
 * lists range positions sorted by id. DrawSubset binds the buffers once and issues one indexed
 * draw per range of the requested id.
 */
#include "platform/d3dx9/d3dx9_mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3dx9/d3dx9_fvf.h"

namespace d3dx9 {

namespace {

// Managed wins when both flags are set; with neither, the default pool is used.
D3DPOOL PoolFor(DWORD options, DWORD managedFlag, DWORD systemFlag) {
    if (options & managedFlag) return D3DPOOL_MANAGED;
    if (options & systemFlag) return D3DPOOL_SYSTEMMEM;
    return D3DPOOL_DEFAULT;
}

// Reads entry i as a 32- or 16-bit index and widens it to DWORD.
DWORD IndexAt(const void* indices, bool wide, size_t i) {
    return wide ? static_cast<const uint32_t*>(indices)[i] : static_cast<const uint16_t*>(indices)[i];
}

}  // namespace

HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                     Mesh** mesh) {
    // *mesh is cleared before validation, so every failure leaves it null.
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    FvfLayout layout;
    if (!device || numFaces == 0 || numVertices == 0 || !DescribeFvf(fvf, layout) || layout.size == 0)
        return D3DERR_INVALIDCALL;
    // More than 0x10000 vertices need indices above 65535, so 32-bit indices are forced; exactly
    // 0x10000 vertices still fit, with indices 0..65535.
    if (numVertices > 0x10000) options |= D3DXMESH_32BIT;
    const UINT indexSize = (options & D3DXMESH_32BIT) ? 4 : 2;
    // Byte sizes are checked in 64 bits before the 32-bit products passed to the device. Example:
    // 40,000,000 vertices of 64 bytes is 2.56e9, above 0x7FFFFFFF, so E_OUTOFMEMORY.
    if ((uint64_t)numVertices * layout.size > 0x7FFFFFFF || (uint64_t)numFaces * 3 * indexSize > 0x7FFFFFFF)
        return E_OUTOFMEMORY;

    Mesh* m = new (std::nothrow) Mesh();
    if (!m) return E_OUTOFMEMORY;
    m->device_ = device;
    device->AddRef();
    m->options_ = options;
    m->fvf_ = fvf;
    m->stride_ = layout.size;
    m->numFaces_ = numFaces;
    m->numVertices_ = numVertices;
    HRESULT hr;
    try {
        hr = device->CreateVertexBuffer(numVertices * layout.size, 0, fvf,
                                        PoolFor(options, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM), &m->vb_,
                                        nullptr);
        if (SUCCEEDED(hr))
            hr = device->CreateIndexBuffer(
                numFaces * 3 * indexSize, 0, indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                PoolFor(options, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM), &m->ib_, nullptr);
        // Every face starts with attribute 0, but table_ stays empty until a rebuild runs, so
        // DrawSubset draws nothing before indices are written.
        if (SUCCEEDED(hr)) m->attributes_.assign(numFaces, 0);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        m->Release();
        return hr;
    }
    *mesh = m;
    return D3D_OK;
}

Mesh::~Mesh() {
    if (ib_) ib_->Release();
    if (vb_) vb_->Release();
    if (device_) device_->Release();
}

ULONG Mesh::AddRef() { return ++refs_; }

ULONG Mesh::Release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// indices must hold numFaces * 3 entries and attributes numFaces entries. The table is built from
// the still-locked buffer after conversion, and a table error is returned ahead of an unlock
// error.
HRESULT Mesh::SetFaces(const uint32_t* indices, const DWORD* attributes) {
    void* data = nullptr;
    HRESULT hr = ib_->Lock(0, 0, &data, 0);
    if (FAILED(hr)) return hr;
    const size_t count = (size_t)numFaces_ * 3;
    if (Uses32BitIndices()) {
        std::memcpy(data, indices, count * sizeof(uint32_t));
    } else {
        uint16_t* narrow = static_cast<uint16_t*>(data);
        // Narrowing keeps valid indices, since a 16-bit mesh has at most 0x10000 vertices and so
        // indices up to 65535.
        for (size_t i = 0; i < count; ++i) narrow[i] = (uint16_t)indices[i];
    }
    std::copy(attributes, attributes + numFaces_, attributes_.begin());
    const HRESULT built = BuildAttributeTable(data);
    hr = ib_->Unlock();
    return FAILED(built) ? built : hr;
}

HRESULT Mesh::BuildAttributeTable(const void* indices) {
    try {
        FillAttributeTable(indices);
    } catch (const std::bad_alloc&) {
        // Both tables are emptied so DrawSubset sees no ranges rather than a half-built table.
        table_.clear();
        byAttribute_.clear();
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Makes one range per run of consecutive faces sharing an id, so an id whose faces form two
// separate runs gets two ranges.
void Mesh::FillAttributeTable(const void* indices) {
    table_.clear();
    byAttribute_.clear();
    const bool wide = Uses32BitIndices();
    for (DWORD f = 0; f < numFaces_; ++f) {
        DWORD lo = UINT32_MAX, hi = 0;
        for (int k = 0; k < 3; ++k) {
            DWORD v = IndexAt(indices, wide, (size_t)f * 3 + k);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (table_.empty() || table_.back().AttribId != attributes_[f]) {
            // A new range starts at this face with its own span and a face count of zero,
            // incremented below.
            table_.push_back(D3DXATTRIBUTERANGE{attributes_[f], f, 0, lo, 0});
            table_.back().VertexCount = hi - lo + 1;
        }
        D3DXATTRIBUTERANGE& r = table_.back();
        ++r.FaceCount;
        // Widens the span to cover this face. Example: faces (0, 1, 2) and (2, 3, 4) with one id
        // give start 0 and count 3, then end max(3, 5) = 5, so count 5.
        DWORD end = std::max(r.VertexStart + r.VertexCount, hi + 1);
        r.VertexStart = std::min(r.VertexStart, lo);
        r.VertexCount = end - r.VertexStart;
    }
    byAttribute_.resize(table_.size());
    for (size_t i = 0; i < table_.size(); ++i) byAttribute_[i] = (uint32_t)i;
    // A stable sort by id keeps each id's ranges in face order and gives DrawSubset the order its
    // lower_bound search needs.
    std::stable_sort(byAttribute_.begin(), byAttribute_.end(),
                     [&](uint32_t a, uint32_t b) { return table_[a].AttribId < table_[b].AttribId; });
}

HRESULT Mesh::DrawSubset(DWORD attribId) {
    // Only the ranges of this subset are visited: drawing every subset of a mesh once costs its
    // ranges, not subsets times ranges.
    auto it = std::lower_bound(byAttribute_.begin(), byAttribute_.end(), attribId,
                               [&](uint32_t range, DWORD id) { return table_[range].AttribId < id; });
    // Stream state is set once, and only if some range of this id has faces; an absent id makes no
    // device calls.
    bool bound = false;
    for (; it != byAttribute_.end() && table_[*it].AttribId == attribId; ++it) {
        const D3DXATTRIBUTERANGE& r = table_[*it];
        if (r.FaceCount == 0) continue;
        if (!bound) {
            device_->SetFVF(fvf_);
            device_->SetStreamSource(0, vb_, 0, stride_);
            device_->SetIndices(ib_);
            bound = true;
        }
        // Example: a range with FaceStart 4 starts at index 12 and draws FaceCount triangles
        // within its vertex span.
        HRESULT hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                   r.FaceStart * 3, r.FaceCount);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// The caller receives a reference and must release it.
HRESULT Mesh::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) {
    if (!cloneMesh) return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    FvfLayout from, to;
    if (!device || !DescribeFvf(fvf_, from) || !DescribeFvf(fvf, to)) return D3DERR_INVALIDCALL;

    Mesh* clone = nullptr;
    // Create picks the clone's index width again from options and numVertices_, so it may differ
    // from this mesh's width.
    HRESULT hr = Create(numFaces_, numVertices_, options, fvf, device, &clone);
    if (FAILED(hr)) return hr;

    void *src = nullptr, *dst = nullptr;
    if (FAILED(hr = vb_->Lock(0, 0, &src, D3DLOCK_READONLY))) {
        clone->Release();
        return hr;
    }
    if (FAILED(hr = clone->vb_->Lock(0, 0, &dst, 0))) {
        vb_->Unlock();
        clone->Release();
        return hr;
    }
    // Components present in both formats are copied; the rest start at zero.
    std::memset(dst, 0, (size_t)numVertices_ * to.size);
    // A negative offset marks a component absent from that format, so nothing is copied for it.
    auto copy = [&](const BYTE* s, BYTE* d, int fromOffset, int toOffset, UINT bytes) {
        if (fromOffset >= 0 && toOffset >= 0) std::memcpy(d + toOffset, s + fromOffset, bytes);
    };
    for (DWORD i = 0; i < numVertices_; ++i) {
        const BYTE* s = static_cast<const BYTE*>(src) + (size_t)i * from.size;
        BYTE* d = static_cast<BYTE*>(dst) + (size_t)i * to.size;
        copy(s, d, from.position, to.position, std::min(from.positionSize, to.positionSize));
        copy(s, d, from.normal, to.normal, 12);
        copy(s, d, from.pointSize, to.pointSize, 4);
        copy(s, d, from.diffuse, to.diffuse, 4);
        copy(s, d, from.specular, to.specular, 4);
        // Texture sets are matched by position up to the smaller count, each copying the smaller
        // coordinate size; the rest stay zero from the memset.
        for (UINT t = 0; t < std::min(from.texCount, to.texCount); ++t)
            copy(s, d, from.texOffset[t], to.texOffset[t], std::min(from.texSize[t], to.texSize[t]));
    }
    clone->vb_->Unlock();
    vb_->Unlock();

    if (FAILED(hr = ib_->Lock(0, 0, &src, D3DLOCK_READONLY))) {
        clone->Release();
        return hr;
    }
    if (FAILED(hr = clone->ib_->Lock(0, 0, &dst, 0))) {
        ib_->Unlock();
        clone->Release();
        return hr;
    }
    const bool wide = Uses32BitIndices(), cloneWide = clone->Uses32BitIndices();
    const size_t count = (size_t)numFaces_ * 3;
    if (wide == cloneWide) {
        std::memcpy(dst, src, count * (wide ? 4 : 2));
    } else {
        for (size_t i = 0; i < count; ++i) {
            DWORD v = IndexAt(src, wide, i);
            // Narrowing to 16 bits happens only when the clone has at most 0x10000 vertices, so
            // valid indices fit.
            if (cloneWide)
                static_cast<uint32_t*>(dst)[i] = v;
            else
                static_cast<uint16_t*>(dst)[i] = (uint16_t)v;
        }
    }
    ib_->Unlock();
    std::copy(attributes_.begin(), attributes_.end(), clone->attributes_.begin());
    // Built while the clone's index buffer is still locked, from its converted data.
    hr = clone->BuildAttributeTable(dst);
    clone->ib_->Unlock();
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    *cloneMesh = clone;
    return D3D_OK;
}

HRESULT Mesh::GetVertexBuffer(IDirect3DVertexBuffer9** vb) {
    if (!vb) return D3DERR_INVALIDCALL;
    vb_->AddRef();
    *vb = vb_;
    return D3D_OK;
}

HRESULT Mesh::GetIndexBuffer(IDirect3DIndexBuffer9** ib) {
    if (!ib) return D3DERR_INVALIDCALL;
    ib_->AddRef();
    *ib = ib_;
    return D3D_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD flags, LPVOID* data) { return vb_->Lock(0, 0, data, flags); }

// Vertex edits do not change ranges, so this unlock does not rebuild the table.
HRESULT Mesh::UnlockVertexBuffer() { return vb_->Unlock(); }

HRESULT Mesh::LockIndexBuffer(DWORD flags, LPVOID* data) {
    HRESULT hr = ib_->Lock(0, 0, data, flags);
    // Remembered so the unlock can skip the rebuild after a read-only lock.
    if (SUCCEEDED(hr)) indexLockFlags_ = flags;
    return hr;
}

HRESULT Mesh::UnlockIndexBuffer() {
    HRESULT hr = ib_->Unlock();
    // Indices written through the lock may move the vertex span of a subset.
    if (SUCCEEDED(hr) && !(indexLockFlags_ & D3DLOCK_READONLY)) {
        void* data = nullptr;
        // If the read-only relock fails, the old table stays and hr keeps the unlock result.
        if (SUCCEEDED(ib_->Lock(0, 0, &data, D3DLOCK_READONLY))) {
            hr = BuildAttributeTable(data);
            ib_->Unlock();
        }
    }
    indexLockFlags_ = 0;
    return hr;
}

// *tableSize is only written, never read as a capacity: call first with a null table to learn the
// count, then pass room for that many entries.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* tableSize) {
    if (!tableSize) return D3DERR_INVALIDCALL;
    if (table) std::copy(table_.begin(), table_.end(), table);
    *tableSize = (DWORD)table_.size();
    return D3D_OK;
}

// Hands out the mesh's own array of numFaces ids; edits reach the attribute table only when
// UnlockAttributeBuffer rebuilds it.
HRESULT Mesh::LockAttributeBuffer(DWORD flags, DWORD** data) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = attributes_.data();
    return D3D_OK;
}

HRESULT Mesh::UnlockAttributeBuffer() {
    void* data = nullptr;
    // Ranges depend on both ids and indices, so the rebuild reads the current indices through a
    // read-only lock.
    HRESULT hr = ib_->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    hr = BuildAttributeTable(data);
    const HRESULT unlocked = ib_->Unlock();
    return FAILED(hr) ? hr : unlocked;
}

}  // namespace d3dx9
