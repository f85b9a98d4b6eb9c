// The car and the figure drawn on the OpenGL device with the renderer's
// states and the game's light: with counter-clockwise culling they must look
// exactly as with no culling, from every side, or some piece is inside out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "assets.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"

namespace xcheck {
namespace {

// Width and height of the device's square back buffer, which matches the aspect ratio of 1.0 that
// Draw passes to the projection.
constexpr int kSize = 192;

// One model as D3DX loads it. textures has one slot per material, in material order, and a slot is
// null where the material names no texture file. TearDown releases everything in it.
struct LoadedModel {
    LPD3DXMESH mesh = nullptr;
    LPD3DXBUFFER materials = nullptr;
    DWORD count = 0;
    std::vector<LPDIRECT3DTEXTURE9> textures;
};

// Each test gets a fresh device in SetUp. Models are cached in models_ for the length of that test
// and are released before the device in TearDown.
class GlRender : public ::testing::Test {
protected:
    void SetUp() override {
        // If the assertion below fails, SetUp stops early and device_ stays null, so TearDown
        // skips releasing it.
        if (!d3d9test::GlAvailable()) GTEST_SKIP() << "no display for an OpenGL device";
        device_ = d3d9test::CreateDevice(d3d9::Backend::GL, kSize, kSize);
        ASSERT_NE(device_, nullptr);
        // The renderer's standing states and the game's one light.
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // Blending uses source alpha, and stage 0 takes its alpha straight from the texture.
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Specular = {1, 1, 1, 1};
        light.Ambient = {0.2f, 0.2f, 0.2f, 1};
        // Each component is -1/√3 ≈ -0.577, so the direction has unit length. The light travels
        // from +x,+y,+z towards the origin, the same side that raster.cpp's toLight of (1,1,1)
        // lights.
        const float d = -1.0f / std::sqrt(3.0f);
        light.Direction = {d, d, d};
        device_->SetLight(0, &light);
        device_->LightEnable(0, TRUE);
        device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    }

    // Textures, material buffers and meshes are all created on device_, so they are released first
    // and the device last.
    void TearDown() override {
        for (auto& [name, m] : models_) {
            for (auto* t : m.textures)
                if (t) t->Release();
            if (m.materials) m.materials->Release();
            if (m.mesh) m.mesh->Release();
        }
        if (device_) device_->Release();
    }

    // Returns the cached model, or loads it on the first request. A failed load is only an EXPECT,
    // so the entry is cached with a null mesh, is not tried again, and Draw skips it.
    const LoadedModel& Model(const std::string& name) {
        auto it = models_.find(name);
        if (it != models_.end()) return it->second;
        LoadedModel m;
        EXPECT_EQ(D3DXLoadMeshFromXA(RepoPath(name).c_str(), D3DXMESH_MANAGED, device_, nullptr, &m.materials,
                                     nullptr, &m.count, &m.mesh),
                  D3D_OK)
            << name;
        // When the load fails, materials stays null and count stays 0, so the loop below never
        // reads mats.
        const D3DXMATERIAL* mats =
            m.materials ? static_cast<const D3DXMATERIAL*>(m.materials->GetBufferPointer()) : nullptr;
        for (DWORD i = 0; i < m.count; ++i) {
            LPDIRECT3DTEXTURE9 tex = nullptr;
            if (mats[i].pTextureFilename) {
                EXPECT_EQ(
                    D3DXCreateTextureFromFileA(device_, RepoPath(mats[i].pTextureFilename).c_str(), &tex),
                    D3D_OK);
            }
            // A slot is pushed even when it is null, so textures[i] stays paired with subset i in
            // Draw.
            m.textures.push_back(tex);
        }
        // std::map nodes never move, so the reference returned here stays valid while later models
        // are added.
        return models_.emplace(name, m).first->second;
    }

    struct Item {
        std::string model;
        Mat4 world;
    };

    // The frame is built from the positions that LoadModelOrDie parses, not from the D3DX mesh.
    // Draw sets view, projection and cull mode, clears, draws every subset of every item, and
    // reads the frame back.
    d3d9test::Frame Draw(const std::vector<Item>& items, const V3& dir, DWORD cull) {
        // Frame the items' bounds from direction `dir`.
        Bounds b;
        for (const Item& it : items)
            for (const V3& p : LoadModelOrDie(it.model).positions) b.Add(TransformPoint(p, it.world));
        D3DXVECTOR3 centre((float)((b.lo.x + b.hi.x) / 2), (float)((b.lo.y + b.hi.y) / 2),
                           (float)((b.lo.z + b.hi.z) / 2));
        // Half the diagonal of the bounding box is the radius of a sphere that encloses the box.
        double radius = std::sqrt(std::pow(b.hi.x - b.lo.x, 2) + std::pow(b.hi.y - b.lo.y, 2) +
                                  std::pow(b.hi.z - b.lo.z, 2)) /
                        2;
        // The field of view is π/4, so its half-angle is π/8, and a sphere of radius r fits inside
        // that cone from a distance of r/sin(π/8). The factor 1.05 adds a margin. For r = 1 this
        // gives dist ≈ 2.74. The sphere then spans about 0.64 to 1.36 of dist, which lies well
        // inside the near and far planes at 0.2 and 3 times dist.
        double dist = radius / std::sin(3.14159265 / 8) * 1.05;
        double len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // dir is the way the camera looks, so the eye sits back from the centre against it.
        D3DXVECTOR3 eye(centre.x - (float)(dir.x / len * dist), centre.y - (float)(dir.y / len * dist),
                        centre.z - (float)(dir.z / len * dist));
        D3DXVECTOR3 up(0, 1, 0);
        // A look-at degenerates when up is parallel to the view direction. The near-vertical views
        // {0,±1,0.01} take this branch, which follows the same rule as Render in raster.cpp.
        if (std::fabs(dir.y / len) > 0.99) up = D3DXVECTOR3(0, 0, 1);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &centre, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1.0f, (float)(dist * 0.2),
                                   (float)(dist * 3));
        device_->SetTransform(D3DTS_VIEW, &view);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        // The cull mode is set on every call, so the same scene can be drawn once with culling and
        // once without.
        device_->SetRenderState(D3DRS_CULLMODE, cull);

        // This clear colour is the background that ExpectSameWithAndWithoutCulling compares
        // against to count drawn pixels.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        device_->BeginScene();
        for (const Item& it : items) {
            const LoadedModel& m = Model(it.model);
            if (!m.mesh) continue;
            D3DXMATRIX world;
            // Copies the double-precision Mat4 element by element. Both use row vectors with the
            // translation in row 3.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) world.m[r][c] = (float)it.world.m[r][c];
            device_->SetTransform(D3DTS_WORLD, &world);
            const D3DXMATERIAL* mats = static_cast<const D3DXMATERIAL*>(m.materials->GetBufferPointer());
            // Subset i is drawn with material i and its texture, which may be null.
            for (DWORD i = 0; i < m.count; ++i) {
                device_->SetMaterial(&mats[i].MatD3D);
                device_->SetTexture(0, m.textures[i]);
                m.mesh->DrawSubset(i);
            }
        }
        device_->EndScene();
        return d3d9test::ReadFrame(device_);
    }

    // Draws from each of eight directions, first with counter-clockwise culling and then with
    // none, and compares the two frames. The optional PNG is written right after the culled draw,
    // before the unculled one.
    void ExpectSameWithAndWithoutCulling(const std::vector<Item>& items, const std::string& name) {
        // Mostly slightly downward views from all round. The straight-up and straight-down views
        // carry a small z, and they exercise the swapped up vector.
        const V3 dirs[] = {{0.6, -0.45, 0.65}, {-0.7, -0.35, -0.6}, {1, -0.05, 0},  {-1, 0.2, 0.1},
                           {0, -1, 0.01},      {0, 1, 0.01},        {0.1, -0.2, 1}, {0.1, -0.2, -1}};
        int n = 0;
        for (const V3& d : dirs) {
            d3d9test::Frame culled = Draw(items, d, D3DCULL_CCW);
            if (const char* dir = std::getenv("DRIVEGAME_PREVIEW_DIR")) {
                std::filesystem::create_directories(dir);
                d3d9test::SavePng(device_,
                                  std::string(dir) + "/gl_" + name + "_" + std::to_string(n) + ".png");
            }
            d3d9test::Frame all = Draw(items, d, D3DCULL_NONE);
            ASSERT_EQ(culled.pixels.size(), all.pixels.size());
            size_t differ = 0, drawn = 0;
            for (size_t i = 0; i < all.pixels.size(); ++i) {
                // A pixel counts as drawn only when it is not exactly the clear colour.
                drawn += all.pixels[i] != 0xFF203040u;
                // Compares the three low bytes and skips the top byte. A pixel differs if any of
                // them changes by more than 24 of 255, and the break makes sure it is counted only
                // once.
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs((int)((culled.pixels[i] >> shift) & 0xFF) -
                                 (int)((all.pixels[i] >> shift) & 0xFF)) > 24) {
                        ++differ;
                        break;
                    }
            }
            // 192×192 = 36864 pixels, so more than 921 must be drawn. differ may then reach
            // drawn/200 by integer division: 10000 drawn pixels allow 50 changed ones.
            EXPECT_GT(drawn, all.pixels.size() / 40) << name << " view " << n << " drew almost nothing";
            EXPECT_LE(differ, drawn / 200)
                << name << " view " << n << ": " << differ << " pixels change with culling";
            ++n;
        }
    }

    // Starts inverted at ±1e300, so the first Add sets both corners. A box that was never fed
    // keeps lo above hi.
    struct Bounds {
        V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        void Add(const V3& p) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    };

    IDirect3DDevice9* device_ = nullptr;
    std::map<std::string, LoadedModel> models_;
};

TEST_F(GlRender, CarLooksTheSameWithAndWithoutCulling) {
    // Same placement as CarModels.BodySitsOnItsTyresAndClearsThem: the body is lifted by kBodyLift
    // and one tyre sits at each TyreCentres point.
    std::vector<Item> car = {{"data/MODEL/car/Sbody.x", Translation(0, kBodyLift, 0)}};
    for (const V3& c : TyreCentres()) car.push_back({"data/MODEL/car/Stire.x", Translation(c.x, c.y, c.z)});
    ExpectSameWithAndWithoutCulling(car, "car");
}

TEST_F(GlRender, FigureLooksTheSameWithAndWithoutCulling) {
    std::vector<Mat4> world = FigureWorlds();
    std::vector<Item> figure;
    // The ten parts in kFigure order, each with its matching entry of FigureWorlds.
    for (int i = 0; i < 10; ++i) figure.push_back({kFigure[i].file, world[i]});
    ExpectSameWithAndWithoutCulling(figure, "figure");
}

}  // namespace
}  // namespace xcheck
