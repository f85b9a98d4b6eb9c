// The D3DX loaders open the names they are given as Windows does: '\'
// separates, letter case does not matter; a FIFO or a folder is refused
// without waiting, and a name that finds nothing says so.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d3dx9/fake_device.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "platform/win32/file_names.h"
#include "platform/win32/report_lines.h"
#include "support/file_fixtures.h"

namespace {

// A minimal text .x file: one mesh of three vertices and one triangle face.
const char* kTriangle = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }\n";

// Reads a fixture from the source tree as raw bytes.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(DRIVEGAME_SOURCE_DIR) + "/tests/d3dx9/fixtures/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each test gets a fake device and a working folder whose file names differ in letter case from
// the names the tests ask for. TearDown requires the device's live texture and buffer counts to be
// 0, so every load, failed ones included, must release what it created.
class DataFileNames : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = new fakedev::Device();
        m_dir.Write("sub/Grass.JPG", ReadFixture("progressive.jpg"));
        m_dir.Write("Models/Quad.x", kTriangle);
        // Opening a FIFO for reading waits for a writer, so these catch a loader that opens them
        // instead of refusing them.
        m_dir.MakeFifo("sub/Pipe.png");
        m_dir.MakeFifo("Models/Pipe.x");
    }
    void TearDown() override {
        EXPECT_EQ(m_device->liveTextures, 0);
        EXPECT_EQ(m_device->liveBuffers, 0);
        m_device->Release();
    }

    // Keeps only the HRESULT, and releases any texture made at once so the TearDown counts stay at
    // 0.
    HRESULT LoadTexture(const char* name) {
        IDirect3DTexture9* texture = nullptr;
        HRESULT hr = D3DXCreateTextureFromFileA(m_device, name, &texture);
        if (texture) texture->Release();
        return hr;
    }
    HRESULT LoadModel(const char* name) {
        LPD3DXBUFFER materials = nullptr;
        DWORD count = 0;
        LPD3DXMESH mesh = nullptr;
        HRESULT hr =
            D3DXLoadMeshFromXA(name, D3DXMESH_MANAGED, m_device, nullptr, &materials, nullptr, &count, &mesh);
        if (mesh) mesh->Release();
        if (materials) materials->Release();
        return hr;
    }

    filefixture::WorkIn m_dir;
    fakedev::Device* m_device = nullptr;
};

TEST_F(DataFileNames, TexturesAndModelsOpenByWindowsNames) {
    // A backslash separator and any letter case reach the same files as the stored names.
    EXPECT_EQ(LoadTexture("sub\\Grass.JPG"), D3D_OK);
    EXPECT_EQ(LoadTexture("SUB/grass.jpg"), D3D_OK);
    EXPECT_EQ(LoadModel("models\\QUAD.X"), D3D_OK);
}

TEST_F(DataFileNames, WhatIsNotARegularFileOrNotThereIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        bool model;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"SUB\\pipe.png", false, "D3DXCreateTextureFromFileA: SUB\\pipe.png: not a regular file\n"},
        {"Sub", false, "D3DXCreateTextureFromFileA: Sub: not a regular file\n"},
        {"nowhere\\Grass.JPG", false,
         "D3DXCreateTextureFromFileA: nowhere\\Grass.JPG: cannot open: No such file or directory\n"},
        {"models\\pipe.x", true, "D3DXLoadMeshFromXA: models\\pipe.x: not a regular file\n"},
        {"models\\none.x", true,
         "D3DXLoadMeshFromXA: models\\none.x: cannot open: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        HRESULT hr = D3D_OK;
        // The FIFO of the case's kind, which ReturnsWithoutAWriter watches while the load runs.
        const std::string fifo = m_dir.Path() + (c.model ? "/Models/Pipe.x" : "/sub/Pipe.png");
        testing::internal::CaptureStderr();
        const bool returned = filefixture::ReturnsWithoutAWriter(
            fifo, [&] { hr = c.model ? LoadModel(c.name) : LoadTexture(c.name); });
        // Each refusal prints one line: the loader, the name as given and the reason. A lowercase
        // name still finds the FIFO, so the reason is "not a regular file", not a missing file.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
        EXPECT_TRUE(returned) << c.name << " waited for a writer";
        // Every refusal returns E_FAIL.
        EXPECT_EQ(hr, E_FAIL) << c.name;
    }
}

// A missing texture that every material of a model names, asked for once per
// material: its folder is read once, and it is reported in a couple of lines.
TEST_F(DataFileNames, AMissingTextureAskedForAgainAndAgain) {
    // The folder was just made: judged at a clock an hour on, it has settled.
    filenamestest::SetClock([] {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // The clock is in nanoseconds since the epoch, moved one hour ahead.
        return ((int64_t)now.tv_sec + 3600) * 1000000000;
    });
    const uint64_t reads = filenamestest::FolderReads();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(LoadTexture("sub\\None.png"), E_FAIL);
    // Flushed before the capture ends, so the summary line for the 999 repeats is written.
    reports::Flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "D3DXCreateTextureFromFileA: sub\\None.png: cannot open: No such file or directory\n"
              "D3DXCreateTextureFromFileA: 999 more like this not shown\n");
    // 1000 lookups of the same missing name read the folder only once.
    EXPECT_EQ(filenamestest::FolderReads() - reads, 1u);
    // Restores the real clock for later tests.
    filenamestest::SetClock(nullptr);
}

}  // namespace
