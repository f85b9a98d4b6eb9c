// The shipped assets through the game's own loaders (D3DX on the recording
// device): every model and texture loads, and the mesh holds what the file
// says.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "assets.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "raster.h"

namespace xcheck {
namespace {

// A fresh recording-backend device for each test.
class GameLoaders : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = d3d9test::CreateDevice(d3d9::Backend::Recording);
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, so a null device is skipped, while the recorded
        // calls are cleared either way.
        if (device_) device_->Release();
        d3d9rec::ClearCalls();
    }
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(GameLoaders, EveryModelLoadsWithItsMaterialsInOneRangeEach) {
    for (const std::string& name : GameModels()) {
        SCOPED_TRACE(name);
        // Reads the file independently with LoadX, giving the expected values to compare the D3DX
        // mesh against.
        Model file = LoadModelOrDie(name);
        LPD3DXBUFFER materials = nullptr;
        DWORD numMaterials = 0;
        LPD3DXMESH mesh = nullptr;
        // The adjacency and effect-instance outputs are not requested.
        ASSERT_EQ(D3DXLoadMeshFromXA(RepoPath(name).c_str(), D3DXMESH_MANAGED, device_, nullptr, &materials,
                                     nullptr, &numMaterials, &mesh),
                  D3D_OK);
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(materials, nullptr);

        // Normals come with the file, so the model cache keeps the mesh as loaded.
        EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
        // A polygon of n corners counts as n-2 triangles (a quad gives 2), totalled overall and
        // per material index.
        size_t triangles = 0;
        std::map<uint32_t, size_t> perMaterial;
        for (size_t f = 0; f < file.faces.size(); ++f) {
            triangles += file.faces[f].size() - 2;
            perMaterial[file.faceMaterials[f]] += file.faces[f].size() - 2;
        }
        EXPECT_EQ(mesh->GetNumFaces(), triangles);

        ASSERT_EQ(numMaterials, file.materials.size());
        // The buffer holds numMaterials D3DXMATERIAL entries in the file's material order, so
        // entry i is compared with file material i.
        const D3DXMATERIAL* mats = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
        for (DWORD i = 0; i < numMaterials; ++i) {
            EXPECT_FLOAT_EQ(mats[i].MatD3D.Diffuse.r, static_cast<float>(file.materials[i].diffuse[0]));
            EXPECT_FLOAT_EQ(mats[i].MatD3D.Emissive.g, static_cast<float>(file.materials[i].emissive[1]));
            if (file.materials[i].hasTexture)
                EXPECT_STREQ(mats[i].pTextureFilename, file.materials[i].texture.c_str());
            else
                EXPECT_EQ(mats[i].pTextureFilename, nullptr);
        }

        // Faces are grouped by material, so each subset is drawn with one call.
        DWORD ranges = 0;
        // The first call passes null to learn the range count; the second fills a table of that
        // size.
        ASSERT_EQ(mesh->GetAttributeTable(nullptr, &ranges), D3D_OK);
        std::vector<D3DXATTRIBUTERANGE> table(ranges);
        ASSERT_EQ(mesh->GetAttributeTable(table.data(), &ranges), D3D_OK);
        // One range per material, each covering exactly the triangles the file gives that
        // material.
        EXPECT_EQ(ranges, numMaterials);
        for (const D3DXATTRIBUTERANGE& r : table) EXPECT_EQ(r.FaceCount, perMaterial[r.AttribId]);

        // The vertices span the same box as the file's.
        void* data = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
        const float* v = static_cast<const float*>(data);
        // Stride in floats; with D3DFVF_XYZ first, floats 0 to 2 of each vertex are the position.
        const DWORD stride = mesh->GetNumBytesPerVertex() / sizeof(float);
        // Start bounds sit beyond any coordinate, so the first vertex sets both lo and hi.
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min<double>(lo[k], v[i * stride + k]);
                hi[k] = std::max<double>(hi[k], v[i * stride + k]);
            }
        mesh->UnlockVertexBuffer();
        double flo[3] = {1e300, 1e300, 1e300}, fhi[3] = {-1e300, -1e300, -1e300};
        for (const V3& p : file.positions) {
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) flo[k] = std::min(flo[k], c[k]), fhi[k] = std::max(fhi[k], c[k]);
        }
        for (int k = 0; k < 3; ++k) {
            // 1e-4 allows for the file's doubles being stored as floats.
            EXPECT_NEAR(lo[k], flo[k], 1e-4);
            EXPECT_NEAR(hi[k], fhi[k], 1e-4);
        }
        materials->Release();
        mesh->Release();
    }
}

TEST_F(GameLoaders, EveryTextureLoadsAtItsFileSize) {
    // The fixed texture list plus every texture the models name; the set loads each file once.
    std::set<std::string> names(GameTextures().begin(), GameTextures().end());
    for (const std::string& model : GameModels())
        for (const Material& m : LoadModelOrDie(model).materials)
            if (m.hasTexture) names.insert(m.texture);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        LPDIRECT3DTEXTURE9 tex = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, RepoPath(name).c_str(), &tex), D3D_OK);
        ASSERT_NE(tex, nullptr);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
        Pixels px;
        ASSERT_TRUE(LoadPixels(RepoPath(name), 0, &px));
        // Level 0 must have the pixel size of the image decoded from the same file.
        EXPECT_EQ(desc.Width, static_cast<UINT>(px.width));
        EXPECT_EQ(desc.Height, static_cast<UINT>(px.height));
        tex->Release();
    }
}

}  // namespace
}  // namespace xcheck
