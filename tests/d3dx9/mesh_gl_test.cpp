// A two-material .x model drawn on the OpenGL device and read back: the
// texture's orientation, one material per subset, and lighting through
// normals that were computed for a model that had none.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"

namespace {

// Left quad x 0..1 textured (material 0, white), right quad x 1..2 plain
// yellow (material 1); both at z = 1 facing -z, wound clockwise as the
// camera looking down +z sees them.
std::string TwoQuads(bool normals, const std::string& texture) {
    std::string s = R"(xof 0303txt 0032
Frame Model {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,1,1;; }
 Mesh {
  8;
  0;0;0;, 0;2;0;, 1;2;0;, 1;0;0;,
  1;0;0;, 1;2;0;, 2;2;0;, 2;0;0;;
  2; 4;0,1,2,3;, 4;4,5,6,7;;
  MeshTextureCoords { 8; 0;1;, 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;; }
)";
    if (normals) s += "  MeshNormals { 1; 0;0;-1;; 2; 4;0,0,0,0;, 4;0,0,0,0;; }\n";
    s += R"(  MeshMaterialList { 2; 2; 0, 1;;
   Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { ")" +
         texture + R"("; } }
   Material { 1;1;0;1;; 0; 0;0;0;; 0;0;0;; }
  }
 }
}
)";
    return s;
}

class MeshGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!d3d9test::GlAvailable()) GTEST_SKIP() << "no display for an OpenGL device";
        device_ = d3d9test::CreateDevice(d3d9::Backend::GL, 64, 64);
        ASSERT_NE(device_, nullptr);
        dir_ = ::testing::TempDir() + "mesh_gl_";
        // 2 x 2 texture: red, green on the top row; blue, white below.
        const unsigned char texels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        ASSERT_TRUE(stbi_write_png((dir_ + "tex.png").c_str(), 2, 2, 3, texels, 6));
        ASSERT_EQ(D3DXCreateTextureFromFileA(device_, (dir_ + "tex.png").c_str(), &texture_), D3D_OK);

        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoOffCenterLH(&projection, 0, 2, 0, 2, 0, 10);
        device_->SetTransform(D3DTS_WORLD, &identity);
        device_->SetTransform(D3DTS_VIEW, &identity);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0, 0, 1};
        device_->SetLight(0, &light);
        device_->LightEnable(0, TRUE);
        device_->SetRenderState(D3DRS_LIGHTING, TRUE);
        device_->SetRenderState(D3DRS_AMBIENT, 0);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
    void TearDown() override {
        if (texture_) texture_->Release();
        if (device_) device_->Release();
    }

    LPD3DXMESH Load(const std::string& text, LPD3DXBUFFER* materials, DWORD* count) {
        const std::string path = dir_ + "model.x";
        std::ofstream(path, std::ios::binary) << text;
        LPD3DXMESH mesh = nullptr;
        EXPECT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, device_, nullptr, materials, nullptr,
                                     count, &mesh),
                  D3D_OK);
        return mesh;
    }

    d3d9test::Frame Draw(LPD3DXMESH mesh, const D3DXMATERIAL* materials, DWORD count) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->BeginScene();
        for (DWORD i = 0; i < count; ++i) {
            device_->SetMaterial(&materials[i].MatD3D);
            device_->SetTexture(0, materials[i].pTextureFilename ? texture_ : nullptr);
            mesh->DrawSubset(i);
        }
        device_->EndScene();
        return d3d9test::ReadFrame(device_);
    }

    static void ExpectColour(const d3d9test::Frame& f, int x, int y, D3DCOLOR expected) {
        const D3DCOLOR c = f.At(x, y);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs((int)((c >> shift) & 0xFF) - (int)((expected >> shift) & 0xFF)), 3)
                << "at " << x << "," << y << std::hex << ": " << c << " expected " << expected;
    }

    IDirect3DDevice9* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    std::string dir_;
};

TEST_F(MeshGlTest, TexturedAndPlainSubsetsDrawWithTheirOwnMaterials) {
    LPD3DXBUFFER buffer = nullptr;
    DWORD count = 0;
    LPD3DXMESH mesh = Load(TwoQuads(true, "tex.png"), &buffer, &count);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(count, 2u);
    d3d9test::Frame f = Draw(mesh, static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer()), count);
    // The texture's first row is at the top (v = 0), its first column at the left.
    ExpectColour(f, 8, 8, 0xFF0000);
    ExpectColour(f, 24, 8, 0x00FF00);
    ExpectColour(f, 8, 56, 0x0000FF);
    ExpectColour(f, 24, 56, 0xFFFFFF);
    // The second subset: its own yellow material and no texture.
    ExpectColour(f, 40, 8, 0xFFFF00);
    ExpectColour(f, 56, 56, 0xFFFF00);
    mesh->Release();
    buffer->Release();
}

TEST_F(MeshGlTest, ComputedNormalsLightAModelThatHadNone) {
    LPD3DXBUFFER buffer = nullptr;
    DWORD count = 0;
    LPD3DXMESH mesh = Load(TwoQuads(false, "tex.png"), &buffer, &count);
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(mesh->GetFVF() & D3DFVF_NORMAL);
    LPD3DXMESH lit = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_NORMAL, device_, &lit), D3D_OK);
    const auto* materials = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());

    // Zero normals: the directional light adds nothing and the quads stay black.
    d3d9test::Frame f = Draw(lit, materials, count);
    ExpectColour(f, 40, 8, 0x000000);

    ASSERT_EQ(D3DXComputeNormals(lit, nullptr), D3D_OK);
    f = Draw(lit, materials, count);
    ExpectColour(f, 40, 8, 0xFFFF00);
    ExpectColour(f, 24, 8, 0x00FF00);
    lit->Release();
    mesh->Release();
    buffer->Release();
}

}  // namespace
