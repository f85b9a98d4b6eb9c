// D3DXComputeNormals: area-weighted face normals averaged into each vertex.
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/d3dx9_fvf.h"

// Recomputes every vertex normal of a mesh in place from its triangles. For each face, the cross
// product of two edges is added to the sums of all three of its corners, so larger faces weigh
// more. Each sum is then normalised and written into the vertex's normal field. Indices are read
// as 16 or 32 bits according to the mesh options, and both buffers are unlocked before a
// successful return.
HRESULT D3DXComputeNormals(LPD3DXBASEMESH mesh, const DWORD* adjacency) {
    (void)adjacency;  // vertices are shared by index; adjacency adds nothing to that
    if (!mesh) return D3DERR_INVALIDCALL;
    d3dx9::FvfLayout layout;
    // The layout gives the byte offsets of position and normal and the vertex size; both fields
    // must exist.
    if (!d3dx9::DescribeFvf(mesh->GetFVF(), layout) || layout.position < 0 || layout.normal < 0)
        return D3DERR_INVALIDCALL;
    const DWORD numVertices = mesh->GetNumVertices(), numFaces = mesh->GetNumFaces();
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;

    // The one allocation, made before anything is locked: on failure the mesh is left as it was.
    std::vector<D3DXVECTOR3> sums;
    try {
        sums.assign(numVertices, D3DXVECTOR3(0, 0, 0));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    void* indexData = nullptr;
    HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indexData);
    if (FAILED(hr)) return hr;
    void* vertexData = nullptr;
    // If the vertex lock fails, the index lock is undone so the mesh is left unlocked.
    if (FAILED(hr = mesh->LockVertexBuffer(0, &vertexData))) {
        mesh->UnlockIndexBuffer();
        return hr;
    }
    BYTE* base = static_cast<BYTE*>(vertexData);
    auto position = [&](DWORD i) {
        D3DXVECTOR3 p;
        std::memcpy(&p.x, base + (size_t)i * layout.size + layout.position, sizeof(float) * 3);
        return p;
    };

    for (DWORD f = 0; f < numFaces; ++f) {
        DWORD ix[3];
        for (int k = 0; k < 3; ++k)
            ix[k] = wide ? static_cast<const uint32_t*>(indexData)[f * 3 + k]
                         : static_cast<const uint16_t*>(indexData)[f * 3 + k];
        // A face with an index past the vertex count adds to no sum, so it cannot write outside
        // `sums`.
        if (ix[0] >= numVertices || ix[1] >= numVertices || ix[2] >= numVertices) continue;
        D3DXVECTOR3 a = position(ix[0]), e1 = position(ix[1]) - a, e2 = position(ix[2]) - a, n;
        D3DXVec3Cross(&n, &e1, &e2);  // length is twice the face's area
        for (DWORD i : ix) sums[i] += n;
    }
    for (DWORD i = 0; i < numVertices; ++i) {
        D3DXVECTOR3 n;
        D3DXVec3Normalize(&n, &sums[i]);
        std::memcpy(base + (size_t)i * layout.size + layout.normal, &n.x, sizeof(float) * 3);
    }
    mesh->UnlockVertexBuffer();
    mesh->UnlockIndexBuffer();
    return D3D_OK;
}
