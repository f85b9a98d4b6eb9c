// The texture and model caches on the recording device: one load per name,
// failures asserted and not remembered, release and reload, normals added
// to models that have none.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/framework_peers.h"
#include "framework/modelmanager.h"
#include "framework/texmanager.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/win32/win_testing.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// A single triangle with explicit normals and two materials: the first has an empty texture name,
// the second names tex.png and has a green diffuse. The tests use it to check that such a mesh is
// kept as loaded.
const char* kWithNormals = R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;
 MeshNormals { 1; 0;0;-1;; 1; 3;0,0,0;; }
 MeshMaterialList { 2; 1; 1;;
  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { ""; } }
  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "tex.png"; } } } }
)";

// Clockwise seen from -z (the viewer's side in a left-handed view down +z).
const char* kWithoutNormals = R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshTextureCoords { 3; 0;0;, 0;1;, 1;0;; } }
)";

// Each test gets a fresh recording device and fresh files in the gtest temp directory. Recorded
// calls and pending assertions are cleared at the end of SetUp, so counts in the tests start from
// the test's own calls.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(true);
        d3d9rec::Reset();
        device_ = d3d9test::CreateDevice(d3d9::Backend::Recording);
        ASSERT_NE(device_, nullptr);
        CRendererTest::Device() = device_;
        // dir_ is a file name prefix, not a directory. For example, Path("tex.png") becomes
        // TempDir() + "caches_test_tex.png".
        dir_ = ::testing::TempDir() + "caches_test_";
        const unsigned char rgb[3] = {10, 20, 30};
        // A 1x1 RGB image, with a row stride of 3 bytes.
        ASSERT_TRUE(stbi_write_png(Path("tex.png").c_str(), 1, 1, 3, rgb, 3));
        Write("normals.x", kWithNormals);
        Write("bare.x", kWithoutNormals);
        // broken.x declares 3 vertices but lists only one before the brace closes. broken.png is
        // plain text.
        Write("broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;; }");
        Write("broken.png", "not a picture");
        // The device's own creation calls are discarded so they do not count toward the tests'
        // CreateTexture or Release totals.
        d3d9rec::ClearCalls();
        win32test::TakeAssertions();
    }
    void TearDown() override {
        CRendererTest::Device() = nullptr;
        // device_ can still be null if the ASSERT in SetUp failed.
        if (device_) device_->Release();
        d3d9rec::Reset();
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    std::string Path(const std::string& name) const { return dir_ + name; }

    IDirect3DDevice9* device_ = nullptr;
    std::string dir_;
};

TEST_F(CacheTest, TextureLoadsOncePerNameAndPathStringsAreKeysAsGiven) {
    CTexManager cache;
    cache.Init();
    EXPECT_TRUE(cache.Load(Path("tex.png")));
    EXPECT_TRUE(cache.Load(Path("tex.png")));
    // The second Load with the same string is served from the cache, so only one texture is
    // created.
    EXPECT_EQ(d3d9rec::CallsNamed("CreateTexture").size(), 1u);
    IDirect3DTexture9* tex = cache.Get(Path("tex.png"));
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(cache.IsLoaded(Path("tex.png")));

    // The same file under another spelling is a second entry.
    const std::string otherPath = ::testing::TempDir() + "./caches_test_tex.png";
    // This path reaches the same file through "./", but the string differs, so the cache makes a
    // second entry and a second texture.
    EXPECT_TRUE(cache.Load(otherPath));
    EXPECT_EQ(d3d9rec::CallsNamed("CreateTexture").size(), 2u);
    EXPECT_NE(cache.Get(otherPath), tex);

    EXPECT_TRUE(win32test::TakeAssertions().empty());
    cache.Uninit();
    // Uninit releases both entries, one Release each.
    EXPECT_EQ(d3d9rec::CallsNamed("Release").size(), 2u);
    EXPECT_EQ(cache.Get(Path("tex.png")), nullptr);
    EXPECT_FALSE(cache.IsLoaded(Path("tex.png")));

    // Loaded again from the file after a release.
    EXPECT_TRUE(cache.Load(Path("tex.png")));
    EXPECT_EQ(d3d9rec::CallsNamed("CreateTexture").size(), 3u);
    // Release returns true only while the name is present; the second call finds nothing.
    EXPECT_TRUE(cache.Release(Path("tex.png")));
    EXPECT_FALSE(cache.Release(Path("tex.png")));
    cache.Uninit();
}

TEST_F(CacheTest, TextureFailuresAssertEveryTimeAndEmptyNamesAreQuiet) {
    CTexManager cache;
    cache.Init();
    for (const char* name : {"missing.png", "broken.png"}) {
        EXPECT_FALSE(cache.Load(Path(name)));
        EXPECT_FALSE(cache.Load(Path(name)));  // not remembered: tried and reported again
        // Both loads report, one message each, because a failed name is not stored.
        EXPECT_EQ(win32test::TakeAssertions(),
                  (std::vector<std::string>{"テクスチャの読み込みに失敗しました",
                                            "テクスチャの読み込みに失敗しました"}));
        EXPECT_EQ(cache.Get(Path(name)), nullptr);
    }
    // An empty name makes Load, Get and Release return quietly. In this sequence only IsLoaded
    // reports it.
    EXPECT_FALSE(cache.Load(""));
    EXPECT_EQ(cache.Get(""), nullptr);
    EXPECT_FALSE(cache.Release(""));
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    EXPECT_FALSE(cache.IsLoaded(""));
    EXPECT_EQ(win32test::TakeAssertions(),
              (std::vector<std::string>{"テクスチャのファイルの指定がされていません"}));
    // The missing file, the undecodable file and the empty name all fail before any texture is
    // created.
    EXPECT_TRUE(d3d9rec::CallsNamed("CreateTexture").empty());
    cache.Uninit();
}

TEST_F(CacheTest, ModelWithNormalsIsKeptAsLoaded) {
    CModelManager cache;
    cache.Init();
    ASSERT_TRUE(cache.Load(Path("normals.x")));
    EXPECT_TRUE(cache.Load(Path("normals.x")));
    // Loading a cached model again creates no second vertex buffer.
    EXPECT_EQ(d3d9rec::CallsNamed("CreateVertexBuffer").size(), 1u);
    LPD3DXMESH mesh = cache.GetMesh(Path("normals.x"));
    ASSERT_NE(mesh, nullptr);
    // The file has no texture coordinates, so the FVF is exactly position plus normal.
    EXPECT_EQ(mesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(mesh->GetOptions(), (DWORD)D3DXMESH_MANAGED);
    ASSERT_EQ(cache.GetNumMaterials(Path("normals.x")), 2);
    D3DXMATERIAL* materials = cache.GetMaterials(Path("normals.x"));
    ASSERT_NE(materials, nullptr);
    // The materials pointer is the material buffer's own data, not a separate array.
    EXPECT_EQ(materials, cache.GetMaterialBuffer(Path("normals.x"))->GetBufferPointer());
    EXPECT_STREQ(materials[0].pTextureFilename, "");
    EXPECT_STREQ(materials[1].pTextureFilename, "tex.png");
    EXPECT_FLOAT_EQ(materials[1].MatD3D.Diffuse.g, 1.0f);
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    cache.Uninit();
}

TEST_F(CacheTest, ModelWithoutNormalsGetsComputedOnes) {
    CModelManager cache;
    cache.Init();
    ASSERT_TRUE(cache.Load(Path("bare.x")));
    LPD3DXMESH mesh = cache.GetMesh(Path("bare.x"));
    ASSERT_NE(mesh, nullptr);
    // Normals are added alongside the texture coordinates the file has, and the mesh stays in the
    // managed pool.
    EXPECT_EQ(mesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetOptions(), (DWORD)D3DXMESH_MANAGED);
    // The loaded mesh's buffers were released for the copy.
    EXPECT_EQ(d3d9rec::CallsNamed("CreateVertexBuffer").size(), 2u);
    // A mesh holds a reference to its device and gives it back.
    EXPECT_EQ(d3d9rec::CallsNamed("Release"),
              (std::vector<std::string>{"Release(ib1)", "Release(vb1)", "Release(device)"}));
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    const float* v = static_cast<const float*>(data);
    // Each vertex is 8 floats: position (3), normal (3), uv (2). The normal therefore sits at
    // offsets 3 to 5. The triangle (0,0,0), (0,1,0), (1,0,0) gives (0,0,-1) for all three
    // vertices.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(v[i * 8 + 3], 0.0f);
        EXPECT_FLOAT_EQ(v[i * 8 + 4], 0.0f);
        EXPECT_FLOAT_EQ(v[i * 8 + 5], -1.0f);
    }
    // Offset 8+7 is the second vertex's v coordinate, which the file sets to 1.
    EXPECT_FLOAT_EQ(v[8 + 7], 1.0f);  // texture coordinates kept
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(cache.GetNumMaterials(Path("bare.x")), 1);
    cache.Uninit();
}

TEST_F(CacheTest, ModelWhoseCopyWithNormalsFailsKeepsTheLoadedMeshAndDraws) {
    CModelManager cache;
    cache.Init();
    d3d9rec::FailNext("CreateVertexBuffer", 1, 1);  // the load's buffer is made, the copy's is not
    ASSERT_TRUE(cache.Load(Path("bare.x")));
    LPD3DXMESH mesh = cache.GetMesh(Path("bare.x"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_TEX1));
    EXPECT_EQ(cache.GetNumMaterials(Path("bare.x")), 1);
    d3d9rec::ClearCalls();
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    // SetFVF(258) is D3DFVF_XYZ (2) | D3DFVF_TEX1 (256). The stride of 20 is 5 floats, with no
    // normal. Primitive type 4 is a triangle list: 3 vertices, 1 triangle.
    EXPECT_EQ(d3d9rec::Calls(),
              (std::vector<std::string>{"SetFVF(258)", "SetStreamSource(0,vb1,0,20)", "SetIndices(ib1)",
                                        "DrawIndexedPrimitive(4,0,0,3,0,1)"}));
    cache.Uninit();
}

TEST_F(CacheTest, ModelFailuresAndUnknownNames) {
    CModelManager cache;
    cache.Init();
    for (const char* name : {"missing.x", "broken.x"}) {
        EXPECT_FALSE(cache.Load(Path(name)));
        // Each failed model load reports once. Failures are not stored, so the second load tries
        // the file again and reports again.
        EXPECT_EQ(win32test::TakeAssertions(), (std::vector<std::string>{"モデルの読み込みに失敗しました"}));
        EXPECT_FALSE(cache.Load(Path(name)));
        EXPECT_EQ(win32test::TakeAssertions().size(), 1u);
    }
    for (const std::string& name : {std::string(""), Path("missing.x"), Path("never.x")}) {
        EXPECT_EQ(cache.GetMesh(name), nullptr);
        EXPECT_EQ(cache.GetMaterials(name), nullptr);
        // Unknown, empty and failed names all give -1 for the material count, not 0.
        EXPECT_EQ(cache.GetNumMaterials(name), -1);
        EXPECT_EQ(cache.GetMaterialBuffer(name), nullptr);
        EXPECT_FALSE(cache.Release(name));
    }
    // An empty model name fails without any report.
    EXPECT_FALSE(cache.Load(""));
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    cache.Uninit();
}

TEST_F(CacheTest, ModelReleaseFreesTheMeshAndMaterialsAndAllowsReload) {
    CModelManager cache;
    cache.Init();
    ASSERT_TRUE(cache.Load(Path("normals.x")));
    ASSERT_TRUE(cache.Load(Path("bare.x")));
    d3d9rec::ClearCalls();
    EXPECT_TRUE(cache.Release(Path("normals.x")));
    // Releasing one model frees its index buffer, its vertex buffer and the device reference its
    // mesh held, and leaves the other model loaded.
    EXPECT_EQ(d3d9rec::CallsNamed("Release"),
              (std::vector<std::string>{"Release(ib1)", "Release(vb1)", "Release(device)"}));
    EXPECT_EQ(cache.GetMesh(Path("normals.x")), nullptr);
    EXPECT_NE(cache.GetMesh(Path("bare.x")), nullptr);
    cache.ReleaseAll();
    EXPECT_EQ(cache.GetMesh(Path("bare.x")), nullptr);
    // ReleaseAll adds the remaining model's three releases to the three already recorded, giving
    // six.
    EXPECT_EQ(d3d9rec::CallsNamed("Release").size(), 6u);
    d3d9rec::ClearCalls();
    EXPECT_TRUE(cache.Load(Path("bare.x")));
    // Two vertex buffers again: one from reading the file, one from the copy that adds normals.
    EXPECT_EQ(d3d9rec::CallsNamed("CreateVertexBuffer").size(), 2u);  // read and given normals again
    cache.Uninit();
}

}  // namespace
