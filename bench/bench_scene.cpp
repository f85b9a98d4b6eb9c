// Scene costs: one ground-height query, and one frame (update, sort, draw) of a game-like
// scene of field, sky dome, models and a full particle pool on each device backend.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "framework/camera.h"
#include "framework/manager.h"
#include "framework/modelmanager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/win32/win_testing.h"
#include "scene/effect3dpoly.h"
#include "scene/scene.h"
#include "scene/scenefield.h"
#include "scene/scenemodel.h"
#include "scene/sceneskydome.h"
#include "tests/framework/framework_peers.h"

namespace {

// Points the manager's shared texture, model and camera slots at the given objects. The destructor
// passes three nulls so that nothing reaches a SceneWorld's members after they are gone.
void SetServices(CTexManager* tex, CModelManager* model, CCamera* camera) {
    CManagerTest::TexManager() = tex;
    CManagerTest::ModelManager() = model;
    CManagerTest::Camera() = camera;
}

// Writes the eye and view straight into the camera, bypassing Init and Update. With eye (0,2,5),
// target (0,2,0) and up (0,1,0), the view looks along -z at height 2.
void PlaceCamera(CCamera* camera, const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    const D3DXVECTOR3 up(0, 1, 0);
    CCameraTest::Eye(*camera) = eye;
    D3DXMatrixLookAtLH(&CCameraTest::View(*camera), &eye, &at, &up);
}

// The services a scene needs, on a device of the given backend; everything is released on exit.
class SceneWorld {
public:
    // Only the Recording backend runs headless. The device is handed to the renderer before the
    // managers are initialised and registered as services.
    explicit SceneWorld(d3d9::Backend backend) {
        win32test::SetHeadless(backend == d3d9::Backend::Recording);
        m_device = d3d9test::CreateDevice(backend, 800, 600);
        CRendererTest::Device() = m_device;
        m_tex.Init();
        m_model.Init();
        SetServices(&m_tex, &m_model, &m_camera);
    }
    // Tears down roughly in reverse of construction. Scenes and the particle pool go first while
    // managers and device still exist, then the managers, then the service slots, and the device
    // last. The device is released only if creation gave one.
    ~SceneWorld() {
        CScene::ReleaseAll();
        CEffect3DPoly::Uninit();
        m_model.Uninit();
        m_tex.Uninit();
        SetServices(nullptr, nullptr, nullptr);
        CRendererTest::Device() = nullptr;
        if (m_device != nullptr) m_device->Release();
        win32test::TakeAssertions();
    }
    IDirect3DDevice9* Device() { return m_device; }
    CCamera* Camera() { return &m_camera; }

private:
    IDirect3DDevice9* m_device = nullptr;
    CTexManager m_tex;
    CModelManager m_model;
    CCamera m_camera;
};

// Uses the Recording backend and a field scaled 1000 x 1 x 1000 with an empty texture name, so the
// benchmark measures only the height lookup.
void BM_FieldGetHeight(benchmark::State& state) {
    SceneWorld world(d3d9::Backend::Recording);
    CSceneField* field =
        CSceneField::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 1, 1000), "");
    // Points spread over the whole field: the scan's cost grows with the band it stops in.
    D3DXVECTOR3 points[64];
    // x steps from -490 to -490 + 15.3 * 63 = 473.9. Because 7 and 64 share no factor, (i * 7) %
    // 64 visits each of 0..63 once, so z takes each value from 480 down to -458.7 once, in
    // scattered order.
    for (int i = 0; i < 64; i++)
        points[i] = D3DXVECTOR3(-490.0f + 15.3f * i, 0, 480.0f - 14.9f * ((i * 7) % 64));
    // n keeps counting, and & 63 wraps it onto the 64 points, e.g. n = 65 reads points[1].
    size_t n = 0;
    for (auto _ : state) {
        bool on = false;
        benchmark::DoNotOptimize(field->GetHeight(points[n++ & 63], &on));
    }
    // Counts one item per height query.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FieldGetHeight);

// Assets of the benchmark's own, so it measures drawing rather than failed loads.
struct BenchAssets {
    // Unique per process through the pid, so runs at the same time do not share files.
    std::string dir;
    std::string texture;
    std::string model;

    BenchAssets() {
        dir = (std::filesystem::temp_directory_path() / ("bench_scene_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        texture = dir + "/tex.png";
        // A 64 x 64 RGBA image: 16384 bytes, rows of 256 bytes.
        std::vector<unsigned char> rgba(64 * 64 * 4);
        for (size_t i = 0; i < rgba.size(); i++) rgba[i] = (unsigned char)(i * 37 % 251);
        stbi_write_png(texture.c_str(), 64, 64, 4, rgba.data(), 64 * 4);
        // A box of six quads in one textured subset.
        model = dir + "/box.x";
        std::ofstream out(model);
        out << "xof 0302txt 0032\nMesh {\n 8;\n";
        for (int i = 0; i < 8; i++) {
            // Bits 0, 1 and 2 of i choose the sign of x, y and z, e.g. i = 5 gives (1,-1,1). The
            // last corner ends with ";" to close the list.
            out << " " << (i & 1 ? 1 : -1) << ".0;" << (i & 2 ? 1 : -1) << ".0;" << (i & 4 ? 1 : -1) << ".0;"
                << (i < 7 ? "," : ";") << "\n";
        }
        // Every face maps to material 0, whose TextureFilename is the PNG written above, so the
        // model's texture loads from the same directory.
        out << " 6;\n 4;0,2,3,1;,\n 4;4,5,7,6;,\n 4;0,1,5,4;,\n 4;2,6,7,3;,\n 4;0,4,6,2;,\n 4;1,3,7,5;;\n"
               " MeshMaterialList {\n  1;\n  6;\n  0,\n  0,\n  0,\n  0,\n  0,\n  0;;\n"
               "  Material {\n   1.0;1.0;1.0;1.0;;\n   5.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
               "   TextureFilename {\n    \""
            << texture << "\";\n   }\n  }\n }\n}\n";
    }
    // The error_code overload keeps remove_all from throwing in a destructor.
    ~BenchAssets() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Tyres sit at x = -0.6 for i < 2 and 0.6 otherwise, and at z = 1 for odd i and -1 for even i. For
// example, i = 2 gives (0.6, 0.38, -1). Each tyre is parented to the body.
void BuildGameScene(CCamera* camera, const BenchAssets& assets) {
    CSceneSkydome::Create(D3DXVECTOR3(0, -500, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 1500, 1000),
                          assets.texture);
    CSceneField::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 1, 1000),
                        assets.texture);
    CSceneModel* body = CSceneModel::Create(D3DXVECTOR3(0, 0.3f, 0), D3DXVECTOR3(0, 0, 0),
                                            D3DXVECTOR3(1, 1, 1), assets.model);
    for (int i = 0; i < 4; i++) {
        CSceneModel* tyre =
            CSceneModel::Create(D3DXVECTOR3(i < 2 ? -0.6f : 0.6f, 0.38f, i % 2 ? 1.0f : -1.0f),
                                D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0.3f, 0.3f, 0.3f), assets.model);
        tyre->SetParent(body);
    }
    // The particle pool holds 512 entries, all drawn with the benchmark texture.
    CEffect3DPoly::Init(512, assets.texture);
    PlaceCamera(camera, D3DXVECTOR3(0, 2, 5), D3DXVECTOR3(0, 2, 0));
}

// Spawns one particle with life 600, which is more than the 512 entries of the pool. Effects
// update and draw after priorities 0 and 1 and before priority 2 onward, within one clear,
// BeginScene, EndScene and present.
void RunFrame(IDirect3DDevice9* device, const std::string& particleTexture) {
    // A full pool: one particle a frame with a life longer than the pool is deep.
    CEffect3DPoly::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0.1f, 0), 1.0f, 255, 192,
                          64, 255, 600, particleTexture);
    for (int p = 0; p < 2; p++) CScene::UpdatePriority(p);
    CEffect3DPoly::Update();
    for (int p = 2; p < MAX_SCENE_PRIORITY; p++) CScene::UpdatePriority(p);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    for (int p = 0; p < 2; p++) CScene::DrawPriority(p);
    CEffect3DPoly::Draw();
    for (int p = 2; p < MAX_SCENE_PRIORITY; p++) CScene::DrawPriority(p);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Skips rather than fails when there is no device or no display for GL, so the recording run still
// reports.
void BM_SceneFrame(benchmark::State& state, d3d9::Backend backend) {
    if (backend == d3d9::Backend::GL && !d3d9test::GlAvailable()) {
        state.SkipWithError("no display for the gl backend");
        return;
    }
    SceneWorld world(backend);
    if (world.Device() == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    BenchAssets assets;
    BuildGameScene(world.Camera(), assets);
    // The recording device's log would measure its own formatting.
    d3d9rec::SetLogging(false);
    // After 600 untimed frames, each spawning one particle that lives 600 frames, the 512-entry
    // pool is full when timing starts.
    for (int i = 0; i < 600; i++) RunFrame(world.Device(), assets.texture);  // fill the pool
    for (auto _ : state) RunFrame(world.Device(), assets.texture);
    // Logging is turned back on so later users of the recording device get their log.
    d3d9rec::SetLogging(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_SceneFrame, recording, d3d9::Backend::Recording)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneFrame, gl, d3d9::Backend::GL)->Unit(benchmark::kMicrosecond);

}  // namespace
