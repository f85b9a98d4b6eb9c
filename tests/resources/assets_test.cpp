// Every model and texture the game ships loads through the caches, and every
// texture a model's materials name is there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/framework_peers.h"
#include "framework/modelmanager.h"
#include "framework/texmanager.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/win32/win_testing.h"

namespace {

namespace fs = std::filesystem;

// Paths under `root` with one of the extensions, relative to the working
// directory and with forward slashes, as the game names them.
std::vector<std::string> Files(const std::string& root, const std::vector<std::string>& extensions) {
    // An empty list comes back when root is not a directory; otherwise
    // recursive_directory_iterator would throw for a missing data folder.
    std::vector<std::string> out;
    if (!fs::is_directory(root)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string ext = entry.path().extension().string();
        // The extension is lowercased before matching, so "Car.X" gives ".x". The entries in
        // extensions must therefore be lowercase and include the dot.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return (char)std::tolower(c); });
        if (entry.is_regular_file() &&
            std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            out.push_back(entry.path().generic_string());
    }
    // Directory iteration order is unspecified, so the paths are sorted to keep load order and
    // failure messages the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GameAssets, EveryModelAndTextureLoads) {
    const std::vector<std::string> models = Files("data/MODEL", {".x"});
    const std::vector<std::string> textures = Files("data/TEXTURE", {".png", ".jpg"});
    // The test is skipped only when both folders are missing or hold no matching files.
    if (models.empty() && textures.empty()) GTEST_SKIP() << "no data/ folder here";

    win32test::SetHeadless(true);
    IDirect3DDevice9* device = d3d9test::CreateDevice(d3d9::Backend::Recording);
    ASSERT_NE(device, nullptr);
    // The device is installed before the caches exist, and teardown undoes this in reverse: caches
    // are uninitialised first, then the device is cleared and released.
    CRendererTest::Device() = device;
    // Assertions raised so far are drained so that the final empty check counts only those raised
    // by the loads below.
    win32test::TakeAssertions();
    CModelManager modelCache;
    CTexManager texCache;
    modelCache.Init();
    texCache.Init();

    for (const std::string& model : models) {
        // The ASSERT stops at the first model that fails to load, because the mesh and material
        // calls after it need a loaded entry. Every model must carry normals in its FVF.
        ASSERT_TRUE(modelCache.Load(model)) << model;
        EXPECT_TRUE(modelCache.GetMesh(model)->GetFVF() & D3DFVF_NORMAL) << model;
        const int count = modelCache.GetNumMaterials(model);
        EXPECT_GE(count, 1) << model;
        D3DXMATERIAL* materials = modelCache.GetMaterials(model);
        for (int i = 0; i < count; ++i) {
            // Null and empty texture names are skipped. Other names are loaded exactly as the
            // model spells them, relative to the working directory.
            if (materials[i].pTextureFilename && materials[i].pTextureFilename[0]) {
                EXPECT_TRUE(texCache.Load(materials[i].pTextureFilename))
                    << model << " names " << materials[i].pTextureFilename;
            }
        }
    }
    for (const std::string& texture : textures) EXPECT_TRUE(texCache.Load(texture)) << texture;
    EXPECT_TRUE(win32test::TakeAssertions().empty());

    // The caches release their resources while the device they were made on is still set.
    modelCache.Uninit();
    texCache.Uninit();
    CRendererTest::Device() = nullptr;
    device->Release();
    d3d9rec::Reset();
}

}  // namespace
