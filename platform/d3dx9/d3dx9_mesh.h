// ID3DXMesh over a device vertex buffer, a 16- or 32-bit index buffer and a
// per-face attribute array. Faces of one attribute id drawn together form a
// range of the attribute table; DrawSubset draws the ranges of one id.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/d3dx9/d3dx9_api.h"

namespace d3dx9 {

class Mesh final : public ID3DXMesh {
public:
    // Creates the device buffers for numFaces triangles over numVertices
    // vertices. Options with more vertices than 16-bit indices reach gain
    // D3DXMESH_32BIT.
    static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, Mesh** mesh);

    // Writes numFaces * 3 indices (narrowed to 16 bits unless D3DXMESH_32BIT)
    // and every face's attribute, and builds the attribute table.
    HRESULT SetFaces(const uint32_t* indices, const DWORD* attributes);

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return numFaces_; }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vb) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ib) override;
    HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* tableSize) override;
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override;

private:
    Mesh() = default;
    ~Mesh() override;

    // Runs of equal attribute in face order, with the vertex span each run uses, and the runs
    // ordered by attribute for DrawSubset. E_OUTOFMEMORY leaves no table (nothing draws).
    HRESULT BuildAttributeTable(const void* indices);
    void FillAttributeTable(const void* indices);
    bool Uses32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }

    std::atomic<ULONG> refs_{1};
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
    std::vector<uint32_t> byAttribute_;  // indices into table_, by attribute id, then face order
    DWORD options_ = 0;
    DWORD fvf_ = 0;
    DWORD stride_ = 0;
    DWORD numFaces_ = 0;
    DWORD numVertices_ = 0;
    DWORD indexLockFlags_ = 0;
};

}  // namespace d3dx9
