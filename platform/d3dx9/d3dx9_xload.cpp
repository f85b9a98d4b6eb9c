// D3DXLoadMeshFromXA: text .x file -> ID3DXMesh plus its material buffer.
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/d3dx9_file.h"
#include "platform/d3dx9/d3dx9_mesh.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/win32/report_lines.h"

namespace {

// The size limit handed to ReadWholeFile for a .x file, 256 MiB.
constexpr size_t kMaxXFileBytes = 256u << 20;

// Alpha is 1 because .x specular and emissive colours have only three components.
D3DCOLORVALUE Rgb(const float c[3]) { return D3DCOLORVALUE{c[0], c[1], c[2], 1.0f}; }

// The D3DXMATERIAL array followed by the texture names it points to, all in one buffer. Each
// name is stored once; entries whose materials name the same texture point at the same copy.
HRESULT BuildMaterialBuffer(const std::vector<xfile::MaterialRef>& materials, LPD3DXBUFFER* buffer) {
    // Keys view the materials' own strings, which outlive this map. A repeated name fails to
    // emplace, so each distinct name adds its bytes and a terminating zero once. Example: "a.bmp",
    // "a.bmp", "b.bmp" give offsets 0 and 6 and nameBytes 12.
    std::unordered_map<std::string_view, size_t> nameOffsets;  // from the start of the names
    size_t nameBytes = 0;
    for (const xfile::MaterialRef& m : materials)
        if (m->hasTexture && nameOffsets.emplace(m->textureFilename, nameBytes).second)
            nameBytes += m->textureFilename.size() + 1;
    const size_t bytes = materials.size() * sizeof(D3DXMATERIAL) + nameBytes;
    // D3DXCreateBuffer takes a DWORD size, so a total above 4 GiB is refused rather than
    // truncated.
    if (bytes > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    HRESULT hr = D3DXCreateBuffer((DWORD)bytes, buffer);
    if (FAILED(hr)) return hr;
    BYTE* base = static_cast<BYTE*>((*buffer)->GetBufferPointer());
    D3DXMATERIAL* out = reinterpret_cast<D3DXMATERIAL*>(base);
    // The names start right after the last D3DXMATERIAL, so pTextureFilename pointers stay valid
    // as long as the buffer does.
    char* names = reinterpret_cast<char*>(base + materials.size() * sizeof(D3DXMATERIAL));
    // The map's iteration order does not matter, since every offset was fixed in the first pass.
    for (const auto& [name, offset] : nameOffsets) std::memcpy(names + offset, name.data(), name.size() + 1);
    for (size_t i = 0; i < materials.size(); ++i) {
        const xfile::Material& m = *materials[i];
        D3DXMATERIAL& d = out[i];
        // Zeroing leaves Ambient at zero and pTextureFilename null for untextured materials.
        std::memset(&d, 0, sizeof(d));
        d.MatD3D.Diffuse = D3DCOLORVALUE{m.faceColor[0], m.faceColor[1], m.faceColor[2], m.faceColor[3]};
        // The loader leaves the ambient colour at zero; the .x material has none.
        d.MatD3D.Specular = Rgb(m.specular);
        d.MatD3D.Emissive = Rgb(m.emissive);
        d.MatD3D.Power = m.power;
        if (m.hasTexture) d.pTextureFilename = names + nameOffsets.at(m.textureFilename);
    }
    return D3D_OK;
}

// Three neighbours per face (0xFFFFFFFF for none); corners at one position count as one.
HRESULT BuildAdjacency(const xfile::TriangleMesh& tm, LPD3DXBUFFER* buffer) {
    const size_t faces = tm.attributes.size();
    HRESULT hr = D3DXCreateBuffer((DWORD)(faces * 3 * sizeof(DWORD)), buffer);
    if (FAILED(hr)) return hr;
    DWORD* adj = static_cast<DWORD*>((*buffer)->GetBufferPointer());
    // rep maps each vertex to the first vertex with bytewise the same position, so copies split by
    // normal still share edges. Example: vertices 0 and 5 at one point give rep[5] = 0.
    std::vector<uint32_t> rep(tm.vertices.size());
    std::unordered_map<std::string, uint32_t> byPosition;
    for (size_t i = 0; i < tm.vertices.size(); ++i) {
        std::string key(reinterpret_cast<const char*>(&tm.vertices[i].pos), sizeof(D3DXVECTOR3));
        rep[i] = byPosition.emplace(key, (uint32_t)i).first->second;
    }
    // The key packs the start vertex in the high 32 bits and the end vertex in the low 32. When a
    // directed edge repeats, emplace keeps the first face.
    std::unordered_map<uint64_t, uint32_t> edgeFace;  // directed edge -> face * 3 + edge
    edgeFace.reserve(faces * 3);
    for (size_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            uint64_t a = rep[tm.indices[f * 3 + e]], b = rep[tm.indices[f * 3 + (e + 1) % 3]];
            edgeFace.emplace(a << 32 | b, (uint32_t)(f * 3 + e));
        }
    for (size_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            uint64_t a = rep[tm.indices[f * 3 + e]], b = rep[tm.indices[f * 3 + (e + 1) % 3]];
            // A neighbour holds the same edge in the opposite direction, as consistently wound
            // triangles do. Example: face 0's edge (1,2) meets face 4's edge (2,1). A match on the
            // face itself counts as none.
            auto it = edgeFace.find(b << 32 | a);
            adj[f * 3 + e] = (it != edgeFace.end() && it->second / 3 != f) ? it->second / 3 : 0xFFFFFFFFu;
        }
    return D3D_OK;
}

HRESULT BuildMesh(const xfile::TriangleMesh& tm, DWORD options, IDirect3DDevice9* device, d3dx9::Mesh** out) {
    // The write loop below must keep this field order: position, then normal, then one 2D
    // coordinate.
    const DWORD fvf = D3DFVF_XYZ | (tm.hasNormals ? D3DFVF_NORMAL : 0) | (tm.hasTexcoords ? D3DFVF_TEX1 : 0);
    d3dx9::Mesh* mesh = nullptr;
    HRESULT hr = d3dx9::Mesh::Create((DWORD)tm.attributes.size(), (DWORD)tm.vertices.size(), options, fvf,
                                     device, &mesh);
    if (FAILED(hr)) return hr;

    void* data = nullptr;
    if (FAILED(hr = mesh->LockVertexBuffer(0, &data))) {
        // Releasing the only reference frees the buffers that were just created.
        mesh->Release();
        return hr;
    }
    float* v = static_cast<float*>(data);
    for (const xfile::Vertex& src : tm.vertices) {
        *v++ = src.pos.x;
        *v++ = src.pos.y;
        *v++ = src.pos.z;
        if (tm.hasNormals) {
            *v++ = src.normal.x;
            *v++ = src.normal.y;
            *v++ = src.normal.z;
        }
        if (tm.hasTexcoords) {
            *v++ = src.uv.x;
            *v++ = src.uv.y;
        }
    }
    mesh->UnlockVertexBuffer();

    // Besides writing the indices and per-face attributes, this builds the attribute table that
    // DrawSubset uses.
    if (FAILED(hr = mesh->SetFaces(tm.indices.data(), tm.attributes.data()))) {
        mesh->Release();
        return hr;
    }
    *out = mesh;
    return D3D_OK;
}

// Everything but the argument checks; allocation failures throw out of it.
HRESULT LoadMesh(LPCSTR filename, DWORD options, LPDIRECT3DDEVICE9 device, LPD3DXBUFFER* adjacency,
                 LPD3DXBUFFER* materials, DWORD* numMaterials, LPD3DXMESH* mesh) {
    xfile::TriangleMesh tm;
    std::string error;
    {
        std::vector<unsigned char> bytes;
        if (!d3dx9::ReadWholeFile(filename, kMaxXFileBytes, bytes, error)) {
            d3dx9::ReportLoadFailure("D3DXLoadMeshFromXA", filename, error);
            return E_FAIL;
        }
        xfile::Scene scene;
        if (!xfile::Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), scene, error) ||
            !xfile::Triangulate(scene, tm, error)) {
            d3dx9::ReportLoadFailure("D3DXLoadMeshFromXA", filename, error);
            return D3DXERR_INVALIDDATA;
        }
    }  // the text and the meshes as written go before the device buffers come

    // Releases whatever was made if a step fails or bad_alloc unwinds through here. On success the
    // pointers are swapped out or nulled, so nothing is released.
    struct Owned {
        d3dx9::Mesh* mesh = nullptr;
        LPD3DXBUFFER materials = nullptr, adjacency = nullptr;
        ~Owned() {
            if (mesh) mesh->Release();
            if (materials) materials->Release();
            if (adjacency) adjacency->Release();
        }
    } made;
    HRESULT hr = BuildMesh(tm, options, device, &made.mesh);
    if (FAILED(hr)) {
        d3dx9::ReportLoadFailure("D3DXLoadMeshFromXA", filename, "cannot create the mesh's buffers");
        return hr;
    }
    // Material and adjacency buffers are built only when the caller asked for them.
    if ((materials && FAILED(hr = BuildMaterialBuffer(tm.materials, &made.materials))) ||
        (adjacency && FAILED(hr = BuildAdjacency(tm, &made.adjacency)))) {
        d3dx9::ReportLoadFailure("D3DXLoadMeshFromXA", filename, "cannot create the mesh's buffers");
        return hr;
    }
    // The caller's slot was cleared on entry, so the swap hands over the buffer and leaves null
    // behind for Owned.
    if (materials) std::swap(*materials, made.materials);
    if (adjacency) std::swap(*adjacency, made.adjacency);
    if (numMaterials) *numMaterials = (DWORD)tm.materials.size();
    *mesh = made.mesh;
    made.mesh = nullptr;
    return D3D_OK;
}

}  // namespace

HRESULT D3DXLoadMeshFromXA(LPCSTR filename, DWORD options, LPDIRECT3DDEVICE9 device, LPD3DXBUFFER* adjacency,
                           LPD3DXBUFFER* materials, LPD3DXBUFFER* effectInstances, DWORD* numMaterials,
                           LPD3DXMESH* mesh) {
    // Every output is cleared first, so on any failure the caller sees nulls and zero.
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    // No effect instances are produced; this output stays null even on success.
    if (effectInstances) *effectInstances = nullptr;
    if (numMaterials) *numMaterials = 0;
    if (mesh) *mesh = nullptr;
    if (!filename || !device || !mesh) return D3DERR_INVALIDCALL;
    HRESULT hr;
    try {
        hr = LoadMesh(filename, options, device, adjacency, materials, numMaterials, mesh);
    } catch (const std::bad_alloc&) {
        // What was made is released on the way out: the file is refused and the program goes on,
        // told why unless even the line cannot be made.
        hr = E_OUTOFMEMORY;
        try {
            d3dx9::ReportLoadFailure("D3DXLoadMeshFromXA", filename, "out of memory");
        } catch (const std::bad_alloc&) {
        }
    }
    // Runs after success, failure and out-of-memory alike.
    reports::Flush();
    return hr;
}
