// D3DXLoadMeshFromXA, the mesh object and the mesh functions, on an in-memory device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "d3dx9/fake_device.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/win32/report_lines.h"
#include "support/alloc_counter.h"
#include "tools/hostile/x_files.h"

namespace {

// Two triangles of a unit quad, one per material; the second material has a texture.
const char* kQuad = R"(xof 0303txt 0032
Mesh Quad {
 4;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 2;
 3;0,2,1;,
 3;0,3,2;;
 MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }
 MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
 MeshMaterialList {
  2; 2; 1, 0;;
  Material { 1.0;0.0;0.0;1.0;; 5.0; 0.5;0.25;0.125;; 0.0;0.1;0.2;; }
  Material { 0.0;0.0;1.0;0.5;; 0.0; 0;0;0;; 0;0;0;; TextureFilename { "data/TEXTURE/tex.png"; } }
 }
}
)";

// The same quad without normals and without a material list.
const char* kBareQuad = R"(xof 0303txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,3,2,1;; MeshTextureCoords { 4; 0;1;, 1;1;, 1;0;, 0;0;; } }
)";

// Each test gets its own fake device, which logs its calls and counts the buffers it has created.
// TearDown checks that every buffer was released and that only the fixture's own reference to the
// device is left.
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override { device_ = new fakedev::Device(); }
    void TearDown() override {
        EXPECT_EQ(device_->liveBuffers, 0) << "a mesh leaked its buffers";
        EXPECT_EQ(device_->refs.load(), 1u) << "a mesh kept its device";
        device_->Release();
    }

    // Each name maps to one path under the test temp dir, so writing the same name again
    // overwrites the earlier file.
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::string path = ::testing::TempDir() + "d3dx9_mesh_" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Copies whole elements only; trailing bytes shorter than sizeof(T) are dropped.
    template <class T>
    std::vector<T> BufferContents(fakedev::VertexBuffer* b) {
        std::vector<T> out(b->bytes.size() / sizeof(T));
        std::memcpy(out.data(), b->bytes.data(), out.size() * sizeof(T));
        return out;
    }

    // D3DXLoadMeshFromXA as the model cache calls it (managed buffers, with materials).
    HRESULT Load(const std::string& path, LPD3DXBUFFER* materials, DWORD* count, LPD3DXMESH* mesh,
                 LPD3DXBUFFER* adjacency = nullptr) {
        // The null argument is the effect-instances output, which these tests never request.
        return D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, device_, adjacency, materials, nullptr,
                                  count, mesh);
    }

    fakedev::Device* device_ = nullptr;
};

TEST_F(MeshTest, LoadsVerticesIndicesAndMaterials) {
    LPD3DXBUFFER materials = nullptr;
    DWORD numMaterials = 0;
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("quad.x", kQuad).c_str(), D3DXMESH_MANAGED, device_, nullptr,
                                 &materials, nullptr, &numMaterials, &mesh),
              D3D_OK);
    ASSERT_NE(mesh, nullptr);
    // 12 bytes of position, 12 of normal and 8 of one 2D texture coordinate.
    EXPECT_EQ(mesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(mesh->GetOptions(), (DWORD)D3DXMESH_MANAGED);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetNumFaces(), 2u);
    // 4 vertices * 32 bytes = 128; 274 is the FVF (0x2 | 0x10 | 0x100); the last argument is the
    // managed pool.
    EXPECT_EQ(device_->log[0], "CreateVertexBuffer(128,0,274,1)");
    // 6 indices * 2 bytes = 12 bytes, in 16-bit index format (101).
    EXPECT_EQ(device_->log[1], "CreateIndexBuffer(12,0,101,1)");

    // Vertex 1: position, normal, texture coordinate.
    std::vector<float> v = BufferContents<float>(device_->vertexBuffers[0]);
    // Floats 8..15 are vertex 1: position (1,0,0), the shared normal (0,0,-1) and texture
    // coordinate (1,1).
    EXPECT_EQ(std::vector<float>(v.begin() + 8, v.begin() + 16),
              (std::vector<float>{1, 0, 0, 0, 0, -1, 1, 1}));
    // Faces grouped by material: the face of material 0 comes first.
    std::vector<uint16_t> ix(6);
    std::memcpy(ix.data(), device_->indexBuffers[0]->bytes.data(), 12);
    // The file gives face 0 material 1 and face 1 material 0, so sorting by material puts (0,3,2)
    // before (0,2,1).
    EXPECT_EQ(ix, (std::vector<uint16_t>{0, 3, 2, 0, 2, 1}));

    // Materials: the array, then the names it points to, in the one buffer.
    ASSERT_EQ(numMaterials, 2u);
    ASSERT_NE(materials, nullptr);
    auto* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
    const char* begin = static_cast<const char*>(materials->GetBufferPointer());
    // The literal's sizeof includes its terminator, so exactly one copy of the name follows the
    // array.
    EXPECT_EQ(materials->GetBufferSize(), 2 * sizeof(D3DXMATERIAL) + sizeof("data/TEXTURE/tex.png"));
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    ASSERT_NE(m[1].pTextureFilename, nullptr);
    EXPECT_STREQ(m[1].pTextureFilename, "data/TEXTURE/tex.png");
    EXPECT_EQ(m[1].pTextureFilename, begin + 2 * sizeof(D3DXMATERIAL));
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Power, 5.0f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Specular.g, 0.25f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Emissive.b, 0.2f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Ambient.r, 0.0f);
    EXPECT_FLOAT_EQ(m[1].MatD3D.Diffuse.b, 1.0f);
    EXPECT_FLOAT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);

    DWORD tableSize = 0;
    // A null table asks only for the number of ranges.
    mesh->GetAttributeTable(nullptr, &tableSize);
    ASSERT_EQ(tableSize, 2u);
    D3DXATTRIBUTERANGE table[2];
    mesh->GetAttributeTable(table, &tableSize);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 1u);
    EXPECT_EQ(table[1].FaceCount, 1u);
    EXPECT_EQ(table[1].VertexStart, 0u);
    // Face (0,2,1) touches vertices 0..2, so its range starts at 0 and spans 3.
    EXPECT_EQ(table[1].VertexCount, 3u);

    materials->Release();
    mesh->Release();
}

TEST_F(MeshTest, DrawSubsetDrawsOnlyThatMaterialsFaces) {
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("quad.x", kQuad).c_str(), D3DXMESH_MANAGED, device_, nullptr,
                                 nullptr, nullptr, nullptr, &mesh),
              D3D_OK);
    device_->log.clear();
    // Arguments are triangle list, base vertex 0, min index 0, 3 vertices, start index 3 (the
    // second face), 1 triangle.
    EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
    EXPECT_EQ(device_->log,
              (std::vector<std::string>{"SetFVF(274)", "SetStreamSource(0,vb,0,32)", "SetIndices(ib)",
                                        "DrawIndexedPrimitive(4,0,0,3,3,1)"}));
    device_->log.clear();
    mesh->DrawSubset(0);
    // Face (0,3,2) spans vertices 0..3, so 4 vertices are declared, starting at index 0.
    EXPECT_EQ(device_->log.back(), "DrawIndexedPrimitive(4,0,0,4,0,1)");
    device_->log.clear();
    // A subset with no faces is not an error: it returns OK and issues no device calls.
    EXPECT_EQ(mesh->DrawSubset(7), D3D_OK);
    EXPECT_TRUE(device_->log.empty());
    mesh->Release();
}

TEST_F(MeshTest, ThirtyTwoBitIndicesOnRequestAndForLargeMeshes) {
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("quad.x", kQuad).c_str(), D3DXMESH_MANAGED | D3DXMESH_32BIT,
                                 device_, nullptr, nullptr, nullptr, nullptr, &mesh),
              D3D_OK);
    // With D3DXMESH_32BIT requested, 6 indices take 24 bytes in 32-bit format (102).
    EXPECT_EQ(device_->log[1], "CreateIndexBuffer(24,0,102,1)");
    mesh->Release();

    // 70000 vertices cannot be indexed with 16 bits.
    std::string text = "xof 0303txt 0032\nMesh {\n70000;\n";
    for (int i = 0; i < 70000; ++i) text += std::to_string(i) + ";0;0;,\n";
    // One face that uses the two highest indices, which a 16-bit index (at most 65535) cannot
    // hold.
    text += "1;\n3;0,69998,69999;;\n}\n";
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("big.x", text).c_str(), D3DXMESH_MANAGED, device_, nullptr,
                                 nullptr, nullptr, nullptr, &mesh),
              D3D_OK);
    // The loader added the 32-bit flag itself; the options passed in did not ask for it.
    EXPECT_TRUE(mesh->GetOptions() & D3DXMESH_32BIT);
    std::vector<uint32_t> ix(3);
    std::memcpy(ix.data(), device_->indexBuffers.back()->bytes.data(), 12);
    EXPECT_EQ(ix, (std::vector<uint32_t>{0, 69998, 69999}));
    mesh->Release();
}

TEST_F(MeshTest, FailuresLeaveOutputsNullAndLeakNothing) {
    // Outputs start as non-null junk so the test can see that each failing call resets them.
    LPD3DXBUFFER materials = reinterpret_cast<LPD3DXBUFFER>(1);
    DWORD numMaterials = 99;
    LPD3DXMESH mesh = reinterpret_cast<LPD3DXMESH>(1);
    EXPECT_EQ(D3DXLoadMeshFromXA("no/such/file.x", D3DXMESH_MANAGED, device_, nullptr, &materials, nullptr,
                                 &numMaterials, &mesh),
              E_FAIL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(materials, nullptr);
    EXPECT_EQ(numMaterials, 0u);

    // The file promises 3 vertices but gives one, so the data is refused rather than the file
    // being missing.
    EXPECT_EQ(D3DXLoadMeshFromXA(WriteFile("bad.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;; }").c_str(), 0,
                                 device_, nullptr, &materials, nullptr, &numMaterials, &mesh),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(mesh, nullptr);
    // Only the text format is read; a binary header is refused as invalid data.
    EXPECT_EQ(D3DXLoadMeshFromXA(WriteFile("bin.x", "xof 0303bin 0032\x01\x02").c_str(), 0, device_, nullptr,
                                 &materials, nullptr, &numMaterials, &mesh),
              D3DXERR_INVALIDDATA);
    // A directory path fails like a missing file, not as invalid data.
    EXPECT_EQ(D3DXLoadMeshFromXA(::testing::TempDir().c_str(), 0, device_, nullptr, &materials, nullptr,
                                 &numMaterials, &mesh),
              E_FAIL);  // a directory

    // Every buffer creation on the fake device now fails; any failure code is accepted.
    device_->failCreate = true;
    EXPECT_TRUE(FAILED(D3DXLoadMeshFromXA(WriteFile("quad.x", kQuad).c_str(), 0, device_, nullptr, &materials,
                                          nullptr, &numMaterials, &mesh)));
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(materials, nullptr);
    // Without a device the call is refused before any file is read.
    EXPECT_EQ(D3DXLoadMeshFromXA("x", 0, nullptr, nullptr, nullptr, nullptr, nullptr, &mesh),
              D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, MeshWithoutNormalsGetsThemByCloneAndComputeNormals) {
    LPD3DXBUFFER materials = nullptr;
    DWORD numMaterials = 0;
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("bare.x", kBareQuad).c_str(), D3DXMESH_MANAGED, device_, nullptr,
                                 &materials, nullptr, &numMaterials, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_TEX1));
    // With no material list the loader still reports one default material, with white diffuse
    // (green 1 checked).
    ASSERT_EQ(numMaterials, 1u);  // no material list: one plain material
    auto* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.g, 1.0f);

    // Computing normals needs a normal slot.
    EXPECT_EQ(D3DXComputeNormals(mesh, nullptr), D3DERR_INVALIDCALL);

    LPD3DXMESH clone = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_NORMAL, device_, &clone),
              D3D_OK);
    EXPECT_EQ(clone->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(clone->GetOptions(), mesh->GetOptions());
    // The clone's vertex buffer is the most recently created one.
    std::vector<float> v = BufferContents<float>(device_->vertexBuffers.back());
    // Vertex 3: position kept, normal zero, texture coordinate kept.
    EXPECT_EQ(std::vector<float>(v.begin() + 24, v.begin() + 32),
              (std::vector<float>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(v.begin() + 8, v.begin() + 16),
              (std::vector<float>{1, 0, 0, 0, 0, 0, 1, 1}));

    ASSERT_EQ(D3DXComputeNormals(clone, nullptr), D3D_OK);
    v = BufferContents<float>(device_->vertexBuffers.back());
    // Every vertex gets the single face direction (0,0,-1), because both triangles lie in one
    // plane.
    for (int i = 0; i < 4; ++i) {
        // The polygon 0,3,2,1 winds clockwise seen from -z, so its normal faces -z.
        EXPECT_NEAR(v[i * 8 + 3], 0.0f, 1e-6f);
        EXPECT_NEAR(v[i * 8 + 4], 0.0f, 1e-6f);
        EXPECT_NEAR(v[i * 8 + 5], -1.0f, 1e-6f);
    }
    // The clone draws like the original.
    device_->log.clear();
    clone->DrawSubset(0);
    // The one four-sided polygon became two triangles: 4 vertices and 2 primitives in subset 0.
    EXPECT_EQ(device_->log.back(), "DrawIndexedPrimitive(4,0,0,4,0,2)");
    mesh->Release();
    clone->Release();
    materials->Release();
}

TEST_F(MeshTest, ComputeNormalsWeighsFacesByArea) {
    // Vertex 0 is shared by a large face in the z = 0 plane and a small one in the x = 0 plane.
    const char* text = R"(xof 0303txt 0032
Mesh { 5; 0;0;0;, 0;4;0;, 4;0;0;, 0;0;1;, 0;1;0;; 2; 3;0,1,2;, 3;0,3,4;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } })";
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("area.x", text).c_str(), 0, device_, nullptr, nullptr, nullptr,
                                 nullptr, &mesh),
              D3D_OK);
    // The result replaces the (0,0,1) normals from the file. Face (0,1,2) crosses (0,4,0) with
    // (4,0,0) to get (0,0,-16); face (0,3,4) gives (-1,0,0). Summing unnormalised cross products
    // weighs each face by twice its area.
    ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), D3D_OK);
    std::vector<float> v = BufferContents<float>(device_->vertexBuffers.back());
    // Face normals: (0,0,-16) for area 8 and (-1,0,0) for area 0.5; their sum normalised.
    const float len = std::sqrt(16.0f * 16.0f + 1.0f);
    EXPECT_NEAR(v[3], -1.0f / len, 1e-6f);
    EXPECT_NEAR(v[4], 0.0f, 1e-6f);
    EXPECT_NEAR(v[5], -16.0f / len, 1e-6f);
    mesh->Release();
}

TEST_F(MeshTest, AdjacencyLinksFacesSharingAnEdge) {
    LPD3DXBUFFER adjacency = nullptr;
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("quad.x", kQuad).c_str(), 0, device_, &adjacency, nullptr, nullptr,
                                 nullptr, &mesh),
              D3D_OK);
    // Three entries per face, one for each edge, in the face's vertex order.
    ASSERT_EQ(adjacency->GetBufferSize(), 6 * sizeof(DWORD));
    const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    // Face 0 is (0,3,2), face 1 is (0,2,1): they share the edge 2-0.
    const DWORD none = 0xFFFFFFFF;
    // Face 0's third edge (2 to 0) meets face 1, and face 1's first edge (0 to 2) meets face 0;
    // every other edge is open.
    EXPECT_EQ(std::vector<DWORD>(adj, adj + 6), (std::vector<DWORD>{none, none, 1, 0, none, none}));
    adjacency->Release();
    mesh->Release();
}

// An ordinary model: a few named materials, referenced from the faces of two
// meshes. One entry per reference, in order, each with its material's values;
// entries naming one texture share its one copy.
TEST_F(MeshTest, NamedMaterialsReferencedFromManyFaces) {
    // The strip has 51 columns of two vertices (y = 0 and y = 1), 102 in all. Its 50 quads
    // alternate between references to Red and Blue. The triangle mesh lists Blue then Red and uses
    // its own entry 1.
    std::string text = R"(xof 0303txt 0032
Material Red { 1;0;0;1;; 2; 0;0;0;; 0;0;0;; TextureFilename { "red.png"; } }
Material Blue { 0;0;1;1;; 2; 0;0;0;; 0;0;0;; TextureFilename { "blue.png"; } }
Mesh Strip {
 102;)";
    // The last vertex ends with ';' instead of ',' to close the list.
    for (int i = 0; i < 51; ++i)
        text += " " + std::to_string(i) + ";0;0;, " + std::to_string(i) + ";1;0;" + (i < 50 ? "," : ";");
    text += "\n 50;";
    for (int q = 0; q < 50; ++q)
        text += " 4;" + std::to_string(2 * q) + "," + std::to_string(2 * q + 1) + "," +
                std::to_string(2 * q + 3) + "," + std::to_string(2 * q + 2) + (q < 49 ? ";," : ";;");
    text += "\n MeshMaterialList { 2; 50;";
    for (int q = 0; q < 50; ++q) text += std::string(" ") + (q % 2 ? "1" : "0") + (q < 49 ? "," : ";;");
    text +=
        " {Red} {Blue} }\n}\nMesh Tri { 3; 0;0;1;, 1;0;1;, 1;1;1;; 1; 3;0,1,2;; "
        "MeshMaterialList { 2; 1; 1;; {Blue} { Red } } }\n";

    LPD3DXBUFFER materials = nullptr;
    DWORD count = 0;
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(Load(WriteFile("named.x", text), &materials, &count, &mesh), D3D_OK);
    // 50 quads become 100 triangles, plus the lone triangle.
    EXPECT_EQ(mesh->GetNumFaces(), 101u);
    // Two references per mesh, kept in order: Red, Blue, Blue, Red.
    ASSERT_EQ(count, 4u);
    const auto* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_STREQ(m[0].pTextureFilename, "red.png");
    EXPECT_STREQ(m[1].pTextureFilename, "blue.png");
    // Entries that name one texture point at one stored copy.
    EXPECT_EQ(m[2].pTextureFilename, m[1].pTextureFilename);
    EXPECT_EQ(m[3].pTextureFilename, m[0].pTextureFilename);
    EXPECT_FLOAT_EQ(m[2].MatD3D.Diffuse.b, 1.0f);
    EXPECT_FLOAT_EQ(m[3].MatD3D.Diffuse.r, 1.0f);
    EXPECT_EQ(materials->GetBufferSize(), 4 * sizeof(D3DXMATERIAL) + sizeof("red.png") + sizeof("blue.png"));
    // Subsets: the strip's even quads, its odd quads, then the triangle's second entry; its first
    // entry draws nothing.
    D3DXATTRIBUTERANGE table[4];
    DWORD size = 4;
    mesh->GetAttributeTable(table, &size);
    // Attribute 2 (the triangle's Blue entry) has no faces, so only three ranges exist; the
    // triangle's face, with local index 1, becomes global attribute 3.
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(table[0].FaceCount, 50u);
    EXPECT_EQ(table[1].FaceCount, 50u);
    EXPECT_EQ(table[2].AttribId, 3u);
    EXPECT_EQ(table[2].FaceStart, 100u);
    device_->log.clear();
    mesh->DrawSubset(2);
    EXPECT_TRUE(device_->log.empty());
    mesh->Release();
    materials->Release();
}

// Attributes rewritten so one subset lies in several ranges: DrawSubset draws
// each range of its subset, in face order, and no other.
TEST_F(MeshTest, DrawSubsetDrawsEveryRangeOfItsSubset) {
    const char* text = R"(xof 0303txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 4; 3;0,1,2;, 3;0,2,3;, 3;1,2,3;, 3;0,1,3;; })";
    LPD3DXMESH mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(WriteFile("four.x", text).c_str(), 0, device_, nullptr, nullptr, nullptr,
                                 nullptr, &mesh),
              D3D_OK);
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    // Alternating values mean no two neighbouring faces share a subset, so each subset ends up
    // split into two ranges.
    const DWORD rewritten[4] = {5, 2, 5, 2};
    std::copy(rewritten, rewritten + 4, attributes);
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), D3D_OK);
    DWORD size = 0;
    mesh->GetAttributeTable(nullptr, &size);
    // One range per face, because adjacent faces differ.
    EXPECT_EQ(size, 4u);
    // Subset 5 is face 0 (0,1,2: min 0, 3 vertices, index 0) and face 2 (1,2,3: min 1, 3 vertices,
    // index 6). Subset 2 is faces 1 and 3, each spanning vertices 0..3, at indices 3 and 9.
    // Subsets 0 and 6 have no faces.
    const std::pair<DWORD, std::vector<std::string>> draws[] = {
        {5, {"DrawIndexedPrimitive(4,0,0,3,0,1)", "DrawIndexedPrimitive(4,0,1,3,6,1)"}},
        {2, {"DrawIndexedPrimitive(4,0,0,4,3,1)", "DrawIndexedPrimitive(4,0,0,4,9,1)"}},
        {0, {}},
        {6, {}},
    };
    for (const auto& [subset, expected] : draws) {
        device_->log.clear();
        EXPECT_EQ(mesh->DrawSubset(subset), D3D_OK);
        std::vector<std::string> drawn;
        for (const std::string& call : device_->log)
            if (call.rfind("DrawIndexedPrimitive", 0) == 0) drawn.push_back(call);
        EXPECT_EQ(drawn, expected) << subset;
    }
    mesh->Release();
}

// Hostile files, each at a size and at what the loader allows: what a load
// allocates and holds follows the file's size, and a refusal says why once.
TEST_F(MeshTest, HostileFilesCostWhatTheirSizeWarrants) {
    // At-limit cases push each loader cap to its maximum allowed value.
    const size_t limit = xfile::kMaxMaterials;
    // The generated classes are built with 64 << 10 = 65536 as their size argument.
    std::vector<hostile::XFileClass> files = hostile::XClasses(64 << 10);
    files.push_back(
        {"texture_references at the limit",
         hostile::XMaterialReferences("M", hostile::XLongName("t", xfile::kMaxTextureName), limit)});
    files.push_back({"many_meshes at the limit", hostile::XManyMeshes(limit)});
    files.push_back({"nested_frames at the limit", hostile::XNestedFrames(64, limit / 64)});
    files.push_back({"used_materials at the limit", hostile::XUsedMaterials(limit)});
    files.push_back({"ordinary", hostile::XOrdinaryModel(64 << 10)});
    for (const hostile::XFileClass& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = WriteFile("hostile.x", file.text);
        reportstest::Reset();
        LPD3DXBUFFER materials = nullptr;
        DWORD count = 0;
        LPD3DXMESH mesh = nullptr;
        // Counts allocations from this point onward. PeakAbove is the highest level reached above
        // where the scope began.
        alloccount::Scope memory;
        const HRESULT hr = Load(path, &materials, &count, &mesh);
        const size_t peak = memory.PeakAbove();
        const uint64_t allocated = memory.Allocated();
        const uint64_t lines = reportstest::GetCounters().printed;
        std::printf("%-34s %6zu bytes: hr %08x, %3u materials, peak %8zu, allocated %9llu, %llu lines\n",
                    file.name.c_str(), file.text.size(), (unsigned)hr, (unsigned)count, peak,
                    (unsigned long long)allocated, (unsigned long long)lines);
        // For a 65536-byte file the peak may reach 1,310,720 bytes and the total 2,097,152.
        EXPECT_LE(peak, 20 * file.text.size());
        EXPECT_LE(allocated, 32 * file.text.size());
        if (SUCCEEDED(hr)) {
            // A successful load prints nothing; a refusal prints exactly one line.
            EXPECT_EQ(lines, 0u);
            EXPECT_LE(count, limit);
            // Every entry shares its texture name: the buffer holds each name once.
            EXPECT_LE(materials->GetBufferSize(),
                      count * sizeof(D3DXMATERIAL) + 2 * (xfile::kMaxTextureName + 1));
            mesh->Release();
            materials->Release();
        } else {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
            EXPECT_EQ(lines, 1u);
        }
    }
}

// Out of memory at any point of a load: the file is refused with a line,
// everything made so far is released, and nothing throws.
TEST_F(MeshTest, RunningOutOfMemoryRefusesTheFile) {
    const std::string path = WriteFile("grid.x", hostile::XOrdinaryModel(4 << 10));
    int refused = 0;
    // The cap grows by a quarter each pass (1024, 1280, 1600, 2000, ...). The loop only ends once
    // a load succeeds.
    for (size_t cap = 1024;; cap += cap / 4) {
        SCOPED_TRACE(cap);
        reportstest::Reset();
        LPD3DXBUFFER materials = nullptr, adjacency = nullptr;
        LPD3DXMESH mesh = nullptr;
        HRESULT hr;
        {
            // The cap applies only inside this block, so the checks and releases below run without
            // it.
            alloccount::FailScope fail(cap);
            // The material count is optional and passed as null here.
            hr = Load(path, &materials, nullptr, &mesh, &adjacency);
        }
        if (SUCCEEDED(hr)) {
            mesh->Release();
            materials->Release();
            adjacency->Release();
            break;
        }
        ++refused;
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        EXPECT_EQ(mesh, nullptr);
        EXPECT_EQ(materials, nullptr);
        EXPECT_EQ(device_->liveBuffers, 0);
        // TakePrinted returns the lines printed since the reset, and there must be exactly this
        // one.
        EXPECT_EQ(reportstest::TakePrinted(),
                  std::vector<std::string>{"D3DXLoadMeshFromXA: " + path + ": out of memory"});
    }
    std::printf("refused at %d caps\n", refused);
    // At least six caps failed before the load fitted.
    EXPECT_GT(refused, 5);  // the caps met the load at many points
}

// Sizes in bytes. XYZB3 is 12 bytes of position plus 3 weights. The format bits at 16 + 2 * set
// give set 0 three floats (1) and set 1 one float (3). XYZW is 16 bytes plus one set of four
// floats (2).
TEST(D3DXFvf, VertexSizes) {
    struct Case {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZB3 | D3DFVF_SPECULAR, 28},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_TEX2 | (1u << 16) | (3u << 18), 12 + 4 + 12 + 4},
        {D3DFVF_XYZW | D3DFVF_TEX1 | (2u << 16), 32},
    };
    for (const Case& c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

// The buffer starts with a reference count of 1 and zero-filled contents; a null output pointer is
// refused.
TEST(D3DXBuffer, HoldsZeroedBytesUntilTheLastRelease) {
    LPD3DXBUFFER b = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(16, &b), D3D_OK);
    EXPECT_EQ(b->GetBufferSize(), 16u);
    const BYTE* p = static_cast<const BYTE*>(b->GetBufferPointer());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(b->AddRef(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
