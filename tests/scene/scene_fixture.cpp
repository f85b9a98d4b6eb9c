/*
 * Builds the setting that every scene test runs in: a device on the chosen backend, a texture
 * manager, a model manager and a camera, installed through the framework's test peers into the
 * globals the scene code reads, plus a working directory of its own. TearDown takes these down in
 * the reverse order: scene objects, effects and motion records first, then the managers, then the
 * globals, and the device last. The remaining helpers read index buffers back, write single-colour
 * PNG files, and compare vectors and matrices, including matrices parsed from logged transform
 * lines.
 */
#include "scene_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/win32/win_testing.h"
#include "tests/framework/framework_peers.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

// Passing nulls clears the services, as TearDown does.
void SetServices(CTexManager* tex, CModelManager* model, CCamera* camera) {
    CManagerTest::TexManager() = tex;
    CManagerTest::ModelManager() = model;
    CManagerTest::Camera() = camera;
}

void SetDevice(LPDIRECT3DDEVICE9 device) { CRendererTest::Device() = device; }

void SetCameraEye(CCamera* camera, const D3DXVECTOR3& eye) { CCameraTest::Eye(*camera) = eye; }
void SetCameraView(CCamera* camera, const D3DXMATRIX& view) { CCameraTest::View(*camera) = view; }

// Returns an empty vector for a null buffer or a failed lock. Otherwise it copies count indices
// from the start of the locked buffer.
std::vector<WORD> ReadIndices(IDirect3DIndexBuffer9* buffer, size_t count) {
    std::vector<WORD> out;
    void* data = nullptr;
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &data, 0)) || data == nullptr) return out;
    const WORD* first = static_cast<const WORD*>(data);
    out.assign(first, first + count);
    buffer->Unlock();
    return out;
}

void SceneTest::SetUp() {
    const bool gl = Backend() == d3d9::Backend::GL;
    // The GL backend needs a display, and without one the test is skipped instead of failed. Every
    // other backend runs headless.
    if (gl && !d3d9test::GlAvailable()) GTEST_SKIP() << "no display for the gl backend";
    win32test::SetHeadless(!gl);
    // Reset comes before the device is made, so each test's recording starts afresh.
    d3d9rec::Reset();
    m_device = d3d9test::CreateDevice(Backend(), Width(), Height());
    ASSERT_NE(m_device, nullptr);
    SetDevice(m_device);
    m_tex = new CTexManager;
    m_tex->Init();
    m_model = new CModelManager;
    m_model->Init();
    m_camera = new CCamera;
    SetServices(m_tex, m_model, m_camera);

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterized test names contain '/', which would add directory levels, so each one is
    // replaced by '_'. The process id keeps separate runs apart.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    m_dir = (std::filesystem::temp_directory_path() / ("scene_tests_" + std::to_string(getpid())) / name)
                .string();
    std::filesystem::create_directories(m_dir);

    // Reports and calls made during setup are dropped, so tests see only their own.
    win32test::TakeAssertions();
    d3d9rec::ClearCalls();
}

void SceneTest::TearDown() {
    // Scene objects, effects and motion records are released while the managers and device are
    // still in place.
    CBar2D::UninitAll();
    CScene::ReleaseAll();
    CEffect3DPoly::Uninit();
    CMotionManager::ReleaseAll();
    if (m_model != nullptr) m_model->Uninit();
    if (m_tex != nullptr) m_tex->Uninit();
    delete m_model;
    delete m_tex;
    delete m_camera;
    m_model = nullptr;
    m_tex = nullptr;
    m_camera = nullptr;
    // The globals are cleared before the device is released, so nothing reached through them
    // refers to a released device.
    SetServices(nullptr, nullptr, nullptr);
    SetDevice(nullptr);
    if (m_device != nullptr) m_device->Release();
    m_device = nullptr;
    win32test::TakeAssertions();
    std::error_code ignored;
    // Errors from removing the directory are ignored, so TearDown cannot fail on them.
    std::filesystem::remove_all(m_dir, ignored);
}

std::string SceneTest::TempPath(const std::string& name) { return m_dir + "/" + name; }

std::string SceneTest::WritePng(const std::string& name, D3DCOLOR argb, int width, int height) {
    // Each pixel takes four bytes in RGBA order. For example, 0xFF3366CC, read as ARGB, gives the
    // bytes 33 66 CC FF.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i + 0] = (argb >> 16) & 0xFF;
        rgba[i + 1] = (argb >> 8) & 0xFF;
        rgba[i + 2] = argb & 0xFF;
        rgba[i + 3] = (argb >> 24) & 0xFF;
    }
    const std::string path = TempPath(name);
    // Rows are packed, with a stride of width × 4 bytes.
    stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
    return path;
}

std::string FormatMatrix(const D3DXMATRIX& m) { return d3d9rec::Format(m); }

bool NearVec(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// Takes the first 16 numbers between the first '[' and the next ']', row by row, so the fifth
// number goes to m[1][0]. If a bracket is missing or there are fewer than 16 numbers, it returns
// false and leaves out unchanged.
bool ParseTransform(const std::string& line, D3DXMATRIX* out) {
    const size_t open = line.find('[');
    const size_t close = line.find(']', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) return false;
    std::string body = line.substr(open + 1, close - open - 1);
    float values[16];
    int count = 0;
    char* cursor = body.data();
    while (count < 16) {
        char* end = nullptr;
        const float v = std::strtof(cursor, &end);
        if (end == cursor) break;
        values[count++] = v;
        cursor = end;
    }
    if (count != 16) return false;
    for (int i = 0; i < 16; i++) out->m[i / 4][i % 4] = values[i];
    return true;
}

::testing::AssertionResult MatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps) {
    // Fails on the first element that differs by more than eps, naming its row and column and
    // printing both matrices.
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            if (std::fabs(a.m[r][c] - b.m[r][c]) > eps) {
                return ::testing::AssertionFailure()
                       << "element " << r << "," << c << ": " << a.m[r][c] << " vs " << b.m[r][c] << "\n"
                       << FormatMatrix(a) << "\n"
                       << FormatMatrix(b);
            }
        }
    }
    return ::testing::AssertionSuccess();
}
