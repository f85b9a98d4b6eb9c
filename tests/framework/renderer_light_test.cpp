// The renderer's device set-up and frame, and the light, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/input.h"
#include "framework/light.h"
#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework_peers.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"
#include "recording.h"

namespace {

// Every test here runs headless on the recording Direct3D device, with window, input and call-log
// state reset first, so each test reads only the calls its own code made.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(true);
        win32test::Reset();
        dinputtest::Reset();
        // Draining the assertion reports here means a later TakeAssertions sees only reports
        // raised during this test.
        win32test::TakeAssertions();
        d3d9::SetBackend(d3d9::Backend::Recording);
        d3d9rec::Reset();
    }
    // The fixture's renderer is uninitialised even when a test already did so;
    // DeviceIsNullOutsideInitAndUninit shows a second Uninit releases nothing. The manager's
    // keyboard pointer is cleared so it never points at a keyboard that lived on a test's stack.
    void TearDown() override {
        renderer_.Uninit();
        CManagerTest::Keyboard() = nullptr;
        win32test::Reset();
    }
    // A failing ASSERT in this void helper returns only from the helper, not from the calling
    // test.
    void Init() {
        ASSERT_EQ(renderer_.Init(hWnd_, true), S_OK);
        ASSERT_NE(CRenderer::GetDevice(), nullptr);
    }
    // The value is read back from the device's state, not from the call log; it is pre-filled so a
    // read that writes nothing cannot match a real state by accident.
    DWORD RenderState(D3DRENDERSTATETYPE state) {
        DWORD v = 0xDEADBEEF;
        CRenderer::GetDevice()->GetRenderState(state, &v);
        return v;
    }

    HWND hWnd_ = reinterpret_cast<HWND>(0x10000);
    CRenderer renderer_;
};

TEST_F(RendererTest, DeviceIsNullOutsideInitAndUninit) {
    EXPECT_EQ(CRenderer::GetDevice(), nullptr);
    EXPECT_EQ(renderer_.GetScreenSize()->x, 800.0f);
    EXPECT_EQ(renderer_.GetScreenSize()->y, 600.0f);
    Init();
    renderer_.Uninit();
    EXPECT_EQ(CRenderer::GetDevice(), nullptr);
    // The peer accessor shows that Uninit also clears the Direct3D object, not just the device.
    EXPECT_EQ(CRendererTest::D3D(renderer_), nullptr);
    renderer_.Uninit();  // nothing released twice
}

TEST_F(RendererTest, PresentParametersAndTheFirstDeviceTried) {
    Init();
    const std::vector<std::string> creates = d3d9rec::CallsNamed("CreateDevice");
    ASSERT_EQ(creates.size(), 1u) << "the first try succeeds on the recording device";
    // CreateDevice is logged as (adapter, device type, window, behaviour flags, {present
    // parameters}); args[2] is the window handle and is not checked here.
    const std::vector<std::string> args = rec::Args(creates[0]);
    ASSERT_GE(args.size(), 5u);
    EXPECT_EQ(args[0], "0");   // D3DADAPTER_DEFAULT
    EXPECT_EQ(args[1], "1");   // D3DDEVTYPE_HAL
    EXPECT_EQ(args[3], "64");  // D3DCREATE_HARDWARE_VERTEXPROCESSING
    // 800 x 600, one back buffer, no multisampling, discard, no device window,
    // windowed, a 16-bit depth buffer, no flags, default rate and interval.
    const std::vector<std::string> pp = rec::Args("(" + args[4].substr(1, args[4].size() - 2) + ")");
    // args[4] is a braced list: stripping its first and last character and wrapping it in
    // parentheses lets rec::Args split its fourteen fields in D3DPRESENT_PARAMETERS order. pp[2],
    // the back-buffer format, is not checked; pp[8] is Windowed and pp[9] turns the automatic
    // depth buffer on.
    ASSERT_EQ(pp.size(), 14u) << args[4];
    EXPECT_EQ(pp[0], "800");
    EXPECT_EQ(pp[1], "600");
    EXPECT_EQ(pp[3], "1");
    EXPECT_EQ(pp[4], "0");
    EXPECT_EQ(pp[5], "0");
    EXPECT_EQ(pp[6], "1");  // D3DSWAPEFFECT_DISCARD
    EXPECT_EQ(pp[7], "null");
    EXPECT_EQ(pp[8], "1");
    EXPECT_EQ(pp[9], "1");
    EXPECT_EQ(pp[10], "80");  // D3DFMT_D16
    EXPECT_EQ(pp[11], "0");
    EXPECT_EQ(pp[12], "0");
    EXPECT_EQ(pp[13], "0");
}

// Each case fails the first N CreateDevice calls. The tries run HAL with hardware vertex
// processing (64), then HAL with software (32), then the reference device (2) with software, and
// 65536 is hWnd_. For N = 1 the second try succeeds; for N = 2 the third try does. For N = 3 all
// three fail, Init returns E_FAIL, and min(4, 3) caps the count at three.
TEST_F(RendererTest, DeviceCreationFallsBackToSoftwareThenReference) {
    const struct {
        int failures;
        HRESULT result;
        const char* lastTry;
    } cases[] = {{1, S_OK, "CreateDevice(0,1,65536,32,"},
                 {2, S_OK, "CreateDevice(0,2,65536,32,"},
                 {3, E_FAIL, "CreateDevice(0,2,65536,32,"}};
    for (const auto& c : cases) {
        d3d9rec::Reset();
        d3d9rec::FailNext("CreateDevice", c.failures);
        CRenderer renderer;
        EXPECT_EQ(renderer.Init(hWnd_, true), c.result) << c.failures;
        const auto creates = d3d9rec::CallsNamed("CreateDevice");
        ASSERT_EQ(creates.size(), std::min(c.failures + 1, 3)) << c.failures;
        // rfind with a start of 0 is a starts-with check on the last try's text.
        EXPECT_EQ(creates.back().rfind(c.lastTry, 0), 0u) << creates.back();
        EXPECT_EQ(CRenderer::GetDevice() != nullptr, c.result == S_OK);
        // Default states are set only once a device exists, so a failed Init logs no
        // SetRenderState.
        EXPECT_TRUE(d3d9rec::CallsNamed("SetRenderState").empty() == (c.result != S_OK));
        renderer.Uninit();
        // The Direct3D object is released once, after the device if there is one.
        EXPECT_EQ(d3d9rec::CallsNamed("Release").back(), "Release(d3d)");
        renderer.Uninit();
        // A second Uninit releases nothing more: two releases (device, then Direct3D) when a
        // device was made, one when it was not.
        EXPECT_EQ(d3d9rec::CallsNamed("Release").size(), c.result == S_OK ? 2u : 1u);
    }
}

// A failed Direct3DCreate9 stops Init before the display mode is read. A failed
// GetAdapterDisplayMode stops it before any CreateDevice, yet the Direct3D object already made is
// released exactly once by Uninit.
TEST_F(RendererTest, NoDirect3DOrNoDisplayModeFails) {
    d3d9rec::FailNext("Direct3DCreate9");
    EXPECT_EQ(renderer_.Init(hWnd_, true), E_FAIL);
    EXPECT_TRUE(d3d9rec::CallsNamed("GetAdapterDisplayMode").empty());
    d3d9rec::Reset();
    CRenderer other;
    d3d9rec::FailNext("GetAdapterDisplayMode");
    EXPECT_EQ(other.Init(hWnd_, true), E_FAIL);
    EXPECT_TRUE(d3d9rec::CallsNamed("CreateDevice").empty());
    other.Uninit();
    EXPECT_EQ(d3d9rec::CallsNamed("Release"), std::vector<std::string>{"Release(d3d)"});
}

// Only the three state setters are kept, so other calls may sit between them; the order of the
// kept ones is checked. Exactly five render states are set, and D3DRS_LIGHTING is not among them.
TEST_F(RendererTest, DefaultStatesInOrder) {
    Init();
    std::vector<std::string> states;
    for (const std::string& line : d3d9rec::Calls()) {
        const std::string name = rec::Name(line);
        if (name == "SetRenderState" || name == "SetSamplerState" || name == "SetTextureStageState")
            states.push_back(line);
    }
    const std::vector<std::string> expected = {
        "SetRenderState(22,3)",         // CULLMODE = CCW
        "SetRenderState(7,1)",          // ZENABLE = TRUE
        "SetRenderState(27,1)",         // ALPHABLENDENABLE
        "SetRenderState(19,5)",         // SRCBLEND = SRCALPHA
        "SetRenderState(20,6)",         // DESTBLEND = INVSRCALPHA
        "SetSamplerState(0,1,1)",       // ADDRESSU = WRAP
        "SetSamplerState(0,2,1)",       // ADDRESSV = WRAP
        "SetSamplerState(0,6,2)",       // MINFILTER = LINEAR
        "SetSamplerState(0,5,2)",       // MAGFILTER = LINEAR
        "SetTextureStageState(0,4,2)",  // ALPHAOP = SELECTARG1
        "SetTextureStageState(0,5,2)",  // ALPHAARG1 = TEXTURE
        "SetTextureStageState(0,6,1)",  // ALPHAARG2 = CURRENT
    };
    EXPECT_EQ(states, expected);
    EXPECT_EQ(d3d9rec::CallsNamed("SetRenderState").size(), 5u) << "lighting is the light's business";
}

// ClearCalls drops the Init log so that only one frame's calls remain. Clear takes target and
// z-buffer (3), opaque black and depth 1. Fill mode (8) is set to solid (3) after the clear and
// before BeginScene.
TEST_F(RendererTest, FrameClearsBeginsEndsAndPresents) {
    Init();
    d3d9rec::ClearCalls();
    ASSERT_TRUE(renderer_.DrawBegin());
    renderer_.DrawEnd();
    const std::vector<std::string> expected = {"Clear(0,null,3,4278190080,1,0)", "SetRenderState(8,3)",
                                               "BeginScene()", "EndScene()", "Present(null,null,null,null)"};
    EXPECT_EQ(d3d9rec::Calls(), expected);
}

// The renderer reads key 1 through the manager's keyboard pointer. The four frames cover not
// pressed, newly pressed, held and released, and the fill mode follows the key in every frame.
TEST_F(RendererTest, KeyOneHeldDrawsWireframe) {
    Init();
    CInputKeyboard keyboard;
    ASSERT_EQ(keyboard.Init(GetModuleHandleA(NULL), hWnd_), S_OK);
    CManagerTest::Keyboard() = &keyboard;

    const struct {
        bool down;
        DWORD fill;
    } frames[] = {
        {false, D3DFILL_SOLID}, {true, D3DFILL_WIREFRAME}, {true, D3DFILL_WIREFRAME}, {false, D3DFILL_SOLID}};
    for (const auto& f : frames) {
        dinputtest::SetKey(DIK_1, f.down);
        // Update must follow SetKey, or the keyboard would still report last frame's key state.
        keyboard.Update();
        d3d9rec::ClearCalls();
        ASSERT_TRUE(renderer_.DrawBegin());
        renderer_.DrawEnd();
        EXPECT_EQ(RenderState(D3DRS_FILLMODE), f.fill);
        EXPECT_EQ(rec::Find("Clear("), 0) << "the clear comes first, whatever the fill";
    }
    CManagerTest::Keyboard() = nullptr;
    keyboard.Uninit();
}

//------------------------------------------------------------------------------
// light
//------------------------------------------------------------------------------
class LightTest : public RendererTest {};

// CLight::Init makes exactly three calls: it sets light 0, enables it, and turns D3DRS_LIGHTING
// (137) on.
TEST_F(LightTest, OneWhiteDirectionalLightAndLightingOn) {
    Init();
    d3d9rec::ClearCalls();
    CLight light;
    light.Init();
    EXPECT_EQ(rec::Names(), (std::vector<std::string>{"SetLight", "LightEnable", "SetRenderState"}));
    EXPECT_EQ(rec::Args(d3d9rec::Calls()[0])[0], "0");
    EXPECT_EQ(d3d9rec::Calls()[1], "LightEnable(0,1)");
    EXPECT_EQ(d3d9rec::Calls()[2], "SetRenderState(137,1)");

    // Read back from the device: white diffuse and specular, ambient 0.2, position (1, 1, 1), and
    // a direction equal to the position negated and normalised, each component -1/sqrt(3) ≈
    // -0.577. Range, attenuation and phi stay zero.
    D3DLIGHT9 l;
    ASSERT_EQ(CRenderer::GetDevice()->GetLight(0, &l), D3D_OK);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(l.Diffuse.r, 1.0f);
    EXPECT_EQ(l.Diffuse.a, 1.0f);
    EXPECT_EQ(l.Specular.g, 1.0f);
    EXPECT_FLOAT_EQ(l.Ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(l.Ambient.b, 0.2f);
    EXPECT_EQ(l.Ambient.a, 1.0f);
    EXPECT_EQ(l.Position.x, 1.0f);
    const float k = -1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(l.Direction.x, k, 1e-6);
    EXPECT_NEAR(l.Direction.y, k, 1e-6);
    EXPECT_NEAR(l.Direction.z, k, 1e-6);
    EXPECT_EQ(l.Range, 0.0f);
    EXPECT_EQ(l.Attenuation0, 0.0f);
    EXPECT_EQ(l.Phi, 0.0f);
}

// Only index 0 is valid, so 1 counts as bad as well as -1 and 7. A bad index returns a zero vector
// from each getter and raises one assertion report per call, which gives three reports per bad
// index.
TEST_F(LightTest, GettersAndTheirBadIndexAssertion) {
    Init();
    CLight light;
    light.Init();
    const float k = 1.0f / std::sqrt(3.0f);
    // Position (1, 1, 1) normalised gives k = 1/sqrt(3) in every component, and then only y is
    // negated.
    const D3DXVECTOR3 flip = light.GetNormalizedPosFlipY(0);
    EXPECT_NEAR(flip.x, k, 1e-6);
    EXPECT_NEAR(flip.y, -k, 1e-6);
    EXPECT_NEAR(flip.z, k, 1e-6);
    EXPECT_EQ(light.GetPosition(0), D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_NEAR(light.GetDirection(0).y, -k, 1e-6);
    EXPECT_TRUE(win32test::TakeAssertions().empty());

    for (int bad : {-1, 1, 7}) {
        EXPECT_EQ(light.GetPosition(bad), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(light.GetDirection(bad), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(light.GetNormalizedPosFlipY(bad), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>(3, "引数の値が不正")) << bad;
    }
}

}  // namespace
