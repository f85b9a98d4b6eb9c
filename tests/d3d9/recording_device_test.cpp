// The recording backend: the exact log lines, state kept for Get*, reference
// counting, argument checks and injected failures.
#include <gtest/gtest.h>

#include <cstring>

#include "d3d9/d3d9_test_util.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_device_base.h"
#include "platform/d3d9/d3d9_fvf.h"
#include "platform/d3d9/d3d9_testing.h"

using namespace d3d9tests;

namespace {

// Builds the present parameters the start-up test hands to CreateDevice: an 800 × 600 windowed,
// discard-swap back buffer of the given format with one back buffer and a D16 automatic depth
// buffer. The expected log text in that test writes out exactly these fields, so changing one here
// means changing that string too.
D3DPRESENT_PARAMETERS RendererParameters(D3DFORMAT format) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    return pp;
}

// Gives each test one recording device of 800 × 600 and an empty call log. TearDown expects the
// device's last Release to return 0, and buffers and textures hold references to their device. So
// a test must release every buffer and texture it makes, or release the device itself and set
// device to null.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before creating clears the log and any pending injected failures, and turns
        // logging back on, so nothing left by an earlier test reaches this one.
        d3d9rec::Reset();
        device = d3d9test::CreateDevice(d3d9::Backend::Recording, 800, 600);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(d3d9rec::IsRecording(device));
        // Drops the lines that creating the device wrote, so each test's expected log begins with
        // that test's own first call.
        d3d9rec::ClearCalls();
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        // Reset afterwards too, so a FailNext count left unused or logging left off does not carry
        // into the next test.
        d3d9rec::Reset();
    }

    // Makes a managed, write-only buffer of four Vertex3D, which is 4 × 36 = 144 bytes, the size
    // the logs and GetDesc checks expect. If creation fails, EXPECT_EQ reports it and the helper
    // returns null.
    IDirect3DVertexBuffer9* MakeQuadBuffer() {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex3D), D3DUSAGE_WRITEONLY, kFvf3D,
                                             D3DPOOL_MANAGED, &vb, nullptr),
                  D3D_OK);
        return vb;
    }

    IDirect3DDevice9* device = nullptr;
};

}  // namespace

// Walks a renderer's start-up path through the recording backend and compares the whole log with
// the expected list, line for line and in order.
TEST(RecordingBackend, RendererStartUpSequenceIsLoggedExactly) {
    d3d9rec::Reset();
    d3d9::SetBackend(d3d9::Backend::Recording);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    // The Direct3D object keeps the recording backend after the global switch goes back to GL. Its
    // later calls, and the device it makes, are still logged, so the switch only has to cover the
    // Direct3DCreate9 call.
    d3d9::SetBackend(d3d9::Backend::GL);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    // The recording backend reports a fixed 1920 × 1080 X8R8G8B8 mode, whatever the real screen
    // is.
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Height, 1080u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

    // The first two creations fail, the REF device is made: the fallback order stays visible.
    d3d9rec::FailNext("CreateDevice", 2);
    D3DPRESENT_PARAMETERS pp = RendererParameters(mode.Format);
    IDirect3DDevice9* device = nullptr;
    // The window handle is only a number, and the log writes it as 65536 in each CreateDevice
    // line.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(65536));
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_NOTAVAILABLE);
    // A failed creation leaves the out pointer null and logs it as "null". The successful creation
    // below logs "device" in that place.
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_NOTAVAILABLE);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    ASSERT_NE(device, nullptr);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);

    // These are the present parameters as logged, in struct order: 800, 600, format 22 (X8R8G8B8),
    // one back buffer, no multisampling (0,0), swap effect 1 (DISCARD), a null window, Windowed 1,
    // auto depth 1, depth format 80 (D16), and zero flags, refresh rate and interval.
    std::string params = "{800,600,22,1,0,0,1,null,1,1,80,0,0,0}";
    // Enums are logged as their numbers. HAL is 1 and REF is 2; hardware vertex processing is 64
    // and software is 32; CULLMODE is 22 and CCW is 3. Clear flags TARGET|ZBUFFER make 3, and
    // opaque black 0xFF000000 is written in decimal as 4278190080.
    std::vector<std::string> expected = {
        "Direct3DCreate9(32)",
        "CreateDevice(0,1,65536,64," + params + ",null)",
        "CreateDevice(0,1,65536,32," + params + ",null)",
        "CreateDevice(0,2,65536,32," + params + ",device)",
        "SetRenderState(22,3)",
        "SetSamplerState(0,1,1)",
        "SetTextureStageState(0,4,2)",
        "Clear(0,null,3,4278190080,1,0)",
        "BeginScene()",
        "EndScene()",
        "Present(null,null,null,null)",
        "Release(device)",
        "Release(d3d)",
    };
    EXPECT_EQ(d3d9rec::Calls(), expected);
}

TEST(RecordingBackend, InjectedFailuresOfTheDirect3DObject) {
    d3d9rec::Reset();
    d3d9::SetBackend(d3d9::Backend::Recording);
    // FailNext with no count fails only the next matching call. That first creation returns null
    // but still leaves a log line.
    d3d9rec::FailNext("Direct3DCreate9");
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    EXPECT_EQ(Direct3DCreate9(31), nullptr);  // another SDK version is refused
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    d3d9::SetBackend(d3d9::Backend::GL);
    ASSERT_NE(d3d, nullptr);
    d3d9rec::FailNext("GetAdapterDisplayMode");
    D3DDISPLAYMODE mode{};
    // The injected failure is used up by this call, so the next identical call succeeds and fills
    // in the mode.
    EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    d3d->Release();
    // Get* calls are not logged; the failed creations are.
    EXPECT_EQ(d3d9rec::CallsNamed("Direct3DCreate9").size(), 3u);
    EXPECT_TRUE(d3d9rec::CallsNamed("GetAdapterDisplayMode").empty());
    // Reset here because this test has no fixture to undo the injected state and the log.
    d3d9rec::Reset();
}

TEST(RecordingBackend, CreateDeviceChecksItsArguments) {
    d3d9rec::Reset();
    d3d9::SetBackend(d3d9::Backend::Recording);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    d3d9::SetBackend(d3d9::Backend::GL);
    ASSERT_NE(d3d, nullptr);
    // Each case pairs a behaviour flag or parameter set with the code CreateDevice must return.
    // Both vertex-processing flags, or neither, is an invalid call, and so is a colour format
    // given as the depth format. A luminance back buffer gives not-available instead.
    struct Case {
        const char* what;
        DWORD behavior;
        D3DPRESENT_PARAMETERS pp;
        HRESULT expected;
    };
    D3DPRESENT_PARAMETERS good = RendererParameters(D3DFMT_X8R8G8B8);
    D3DPRESENT_PARAMETERS badDepth = good;
    badDepth.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
    D3DPRESENT_PARAMETERS badFormat = good;
    badFormat.BackBufferFormat = D3DFMT_L8;
    const Case cases[] = {
        {"two vertex processings", D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         good, D3DERR_INVALIDCALL},
        {"no vertex processing", 0, good, D3DERR_INVALIDCALL},
        {"colour format as depth", D3DCREATE_HARDWARE_VERTEXPROCESSING, badDepth, D3DERR_INVALIDCALL},
        {"luminance back buffer", D3DCREATE_HARDWARE_VERTEXPROCESSING, badFormat, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        // Preset to a non-null dummy, so the check below shows the failed call wrote null rather
        // than just leaving the pointer alone.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
        D3DPRESENT_PARAMETERS pp = c.pp;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behavior, &pp, &device), c.expected)
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    // What the caller leaves to the runtime is written back, as Direct3D does.
    D3DPRESENT_PARAMETERS open{};
    // Width, height, back-buffer format and count stay 0 here. A successful CreateDevice writes
    // the values it chose back into this same struct.
    open.Windowed = TRUE;
    open.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &open, &device),
        D3D_OK);
    EXPECT_EQ(open.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(open.BackBufferCount, 1u);
    EXPECT_GT(open.BackBufferWidth, 0u);
    D3DVIEWPORT9 vp{};
    // The device's first viewport covers its whole back buffer, so its size matches what was
    // written back into the parameters.
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, open.BackBufferWidth);
    EXPECT_EQ(vp.Height, open.BackBufferHeight);
    device->Release();
    d3d->Release();
    d3d9rec::Reset();
}

TEST_F(RecordingTest, DrawingCallsAreLoggedWithTagsAndRecords) {
    // The log tags objects by kind and creation order (vb1, ib1, tex1) instead of by address, so
    // the expected lines do not depend on pointer values.
    IDirect3DVertexBuffer9* vb = MakeQuadBuffer();
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(8, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    vb->Unlock();
    D3DLOCKED_RECT locked{};
    // The RECT fields are left, top, right, bottom, and the LockRect line prints them in that
    // order.
    RECT part = {0, 1, 2, 2};
    ASSERT_EQ(tex->LockRect(0, &locked, &part, 0), D3D_OK);
    tex->UnlockRect(0);

    D3DMATRIX world = Translation(1.5f, -2.0f, 0.25f);
    device->SetTransform(D3DTS_WORLD, &world);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {1, 1, 1, 1};
    light.Ambient = {0.2f, 0.2f, 0.2f, 1};
    light.Position = {1, 1, 1};
    light.Direction = {-0.57735f, -0.57735f, -0.57735f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.25f, 1, 1};
    material.Power = 8;
    device->SetMaterial(&material);
    device->SetTexture(0, tex);
    // Unbinding logs null where the texture tag would be.
    device->SetTexture(0, nullptr);
    device->SetFVF(kFvf3D);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex3D));
    device->SetIndices(ib);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2), D3D_OK);
    // A user-pointer draw logs the word "data" in place of the vertex pointer, as the expected
    // DrawPrimitiveUP line shows.
    Vertex2D up[3] = {};
    device->SetFVF(kFvf2D);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, sizeof(Vertex2D)), D3D_OK);
    D3DVIEWPORT9 vp = {0, 0, 400, 300, 0.0f, 1.0f};
    device->SetViewport(&vp);
    device->ShowCursor(TRUE);
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(tex->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);

    // Reading the lines: 144 is four 36-byte vertices, usage 8 is WRITEONLY, pool 1 is MANAGED,
    // 101 is INDEX16, 21 is A8R8G8B8 and 256 is the world transform. Matrices print as 16 floats
    // row by row, so the translation is in the last four. Lights and materials print their fields
    // in struct order.
    std::vector<std::string> expected = {
        "CreateVertexBuffer(144,8,338,1,vb1,null)",
        "CreateIndexBuffer(8,8,101,1,ib1,null)",
        "CreateTexture(2,2,1,0,21,1,tex1,null)",
        "Lock(vb1,0,0,0)",
        "Unlock(vb1)",
        "LockRect(tex1,0,{0,1,2,2},0)",
        "UnlockRect(tex1,0)",
        "SetTransform(256,[1 0 0 0 0 1 0 0 0 0 1 0 1.5 -2 0.25 1])",
        "SetLight(0,{3,{1,1,1,1},{1,1,1,1},{0.2,0.2,0.2,1},{1,1,1},{-0.57735,-0.57735,-0.57735},0,0,0,0,0,0,"
        "0})",
        "LightEnable(0,1)",
        "SetMaterial({{0.5,0.25,1,1},{0,0,0,0},{0,0,0,0},{0,0,0,0},8})",
        "SetTexture(0,tex1)",
        "SetTexture(0,null)",
        "SetFVF(338)",
        "SetStreamSource(0,vb1,0,36)",
        "SetIndices(ib1)",
        "DrawPrimitive(5,0,2)",
        "DrawIndexedPrimitive(5,0,0,4,0,2)",
        "SetFVF(324)",
        "DrawPrimitiveUP(4,1,data,28)",
        "SetViewport({0,0,400,300,0,1})",
        "ShowCursor(1)",
        "SetIndices(null)",
        "SetStreamSource(0,null,0,0)",
        "Release(tex1)",
        "Release(ib1)",
        "Release(vb1)",
    };
    EXPECT_EQ(d3d9rec::Calls(), expected);
    // CallsNamed keeps only the lines of the named method, in the order they were made.
    EXPECT_EQ(d3d9rec::CallsNamed("SetTexture"),
              (std::vector<std::string>{"SetTexture(0,tex1)", "SetTexture(0,null)"}));
}

TEST(RecordingFormat, HelpersBuildTheSameLinesAsTheDevice) {
    // Line formats arguments the way the device does, so a test can build an expected line instead
    // of writing the numbers out: TRUE becomes 1 and LIGHTING becomes 137.
    EXPECT_EQ(d3d9rec::Line("SetRenderState", D3DRS_LIGHTING, TRUE), "SetRenderState(137,1)");
    EXPECT_EQ(d3d9rec::Line("Clear", 0, nullptr, 3, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0),
              "Clear(0,null,3,4278190080,1,0)");
    D3DMATRIX m = Scaling(0.5f, 2.0f, -1.0f);
    // VIEW is 2, and the matrix is written row by row, so the scale factors 0.5, 2 and -1 sit on
    // the diagonal.
    EXPECT_EQ(d3d9rec::Line("SetTransform", D3DTS_VIEW, &m),
              "SetTransform(2,[0.5 0 0 0 0 2 0 0 0 0 -1 0 0 0 0 1])");
    const D3DMATRIX* none = nullptr;
    // A typed null matrix pointer prints as null instead of 16 numbers.
    EXPECT_EQ(d3d9rec::Line("SetTransform", D3DTS_VIEW, none), "SetTransform(2,null)");
    // A C string is copied as it is, so tags can be passed in by hand.
    EXPECT_EQ(d3d9rec::Line("SetStreamSource", 0, "vb3", 0, 36), "SetStreamSource(0,vb3,0,36)");
    EXPECT_EQ(d3d9rec::Line("EndScene"), "EndScene()");
    // Floats keep six significant digits here: 1/3 prints as 0.333333, and 1.0f prints as plain 1.
    EXPECT_EQ(d3d9rec::FormatFloat(1.0f / 3.0f), "0.333333");
}

TEST_F(RecordingTest, DefaultsAreDirect3DsDocumentedOnes) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // Each pair is a render state and the value a fresh device must report for it. ZENABLE is TRUE
    // only because the fixture's device has an automatic depth buffer.
    const Case renderDefaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    };
    for (const Case& c : renderDefaults) {
        // Preset to a value no default in the table has, so a getter that wrote nothing fails the
        // comparison.
        DWORD value = 12345;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    DWORD value = 0;
    // By default stage 0 modulates and takes its alpha from the texture, stage 1 is disabled, and
    // sampler 0 uses point filtering with wrap addressing.
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device->GetTextureStageState(0, D3DTSS_ALPHAARG1, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTA_TEXTURE));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    device->GetSamplerState(0, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    D3DMATERIAL9 material{};
    // The default material is white diffuse with zero ambient and emissive.
    device->GetMaterial(&material);
    EXPECT_EQ(material.Diffuse.r, 1.0f);
    EXPECT_EQ(material.Diffuse.a, 1.0f);
    EXPECT_EQ(material.Ambient.r, 0.0f);
    EXPECT_EQ(material.Emissive.g, 0.0f);
    D3DMATRIX m{};
    device->GetTransform(D3DTS_PROJECTION, &m);
    D3DMATRIX identity = Identity();
    // memcmp compares all 16 floats at once: the projection starts as the identity.
    EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
    D3DLIGHT9 light{};
    EXPECT_EQ(device->GetLight(0, &light), D3DERR_INVALIDCALL);  // no light until one is set
    // The getters above also read from kept state only, so none of them wrote a log line.
    EXPECT_TRUE(d3d9rec::Calls().empty());                       // Get* leaves no line
}

TEST_F(RecordingTest, GettersReturnWhatWasSet) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    D3DMATRIX view = Translation(0, -3, 10);
    device->SetTransform(D3DTS_VIEW, &view);
    D3DMATERIAL9 material{};
    material.Ambient = {0.1f, 0.2f, 0.3f, 0.4f};
    device->SetMaterial(&material);
    device->SetFVF(kFvf3D);
    // Enabling a light never set gives it the default directional light.
    device->LightEnable(3, TRUE);

    // One DWORD is reused for every read, and each getter overwrites it.
    DWORD value = 0;
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetRenderState(D3DRS_FILLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DFILL_WIREFRAME));
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    device->GetTextureStageState(0, D3DTSS_ALPHAARG2, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTA_CURRENT));
    D3DMATRIX got{};
    device->GetTransform(D3DTS_VIEW, &got);
    // _42 and _43 are row 4, columns 2 and 3, where Translation puts its y and z.
    EXPECT_EQ(got._42, -3.0f);
    EXPECT_EQ(got._43, 10.0f);
    D3DMATERIAL9 gotMaterial{};
    device->GetMaterial(&gotMaterial);
    EXPECT_EQ(gotMaterial.Ambient.b, 0.3f);
    device->GetFVF(&value);
    EXPECT_EQ(value, kFvf3D);
    BOOL enabled = FALSE;
    ASSERT_EQ(device->GetLightEnable(3, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    D3DLIGHT9 light{};
    // The light that LightEnable created can be read back, and its direction is (0, 0, 1).
    ASSERT_EQ(device->GetLight(3, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
    // Light 4 was never set or enabled, so asking about it fails instead of reporting FALSE.
    EXPECT_EQ(device->GetLightEnable(4, &enabled), D3DERR_INVALIDCALL);

    // Out-of-range states are refused rather than written past the tables.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(4000), 1), D3DERR_INVALIDCALL);
    // Each state index past its table is refused: sampler 99, stage state 99 and, below, transform
    // 9999.
    EXPECT_EQ(device->SetSamplerState(99, D3DSAMP_ADDRESSU, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(99), 1),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(9999), &view), D3DERR_INVALIDCALL);
    // A directional light without a direction is refused.
    D3DLIGHT9 bad{};
    bad.Type = D3DLIGHT_DIRECTIONAL;
    // The zero-filled direction has no length, so this directional light is refused.
    EXPECT_EQ(device->SetLight(0, &bad), D3DERR_INVALIDCALL);
}

TEST_F(RecordingTest, ScenesPairUpAsInDirect3D) {
    // Scenes do not nest. EndScene outside a scene is refused, and so is a second BeginScene
    // inside one.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    d3d9rec::FailNext("BeginScene");
    // The injected failure is used by this call, so the next BeginScene succeeds.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // Four BeginScene lines: every call is logged, whether the state check refused it, an
    // injection failed it or it succeeded.
    EXPECT_EQ(d3d9rec::CallsNamed("BeginScene").size(), 4u);
}

// With the log off the device still behaves, and only the log stays empty.
TEST_F(RecordingTest, LogOffKeepsNothingButTheDeviceWorks) {
    d3d9rec::ClearCalls();
    d3d9rec::SetLogging(false);
    D3DMATRIX world = Translation(1, 2, 3);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Injected failures still take effect while logging is off.
    d3d9rec::FailNext("BeginScene");
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(d3d9rec::Calls().empty());
    D3DMATRIX got{};
    device->GetTransform(D3DTS_WORLD, &got);
    // The transform was kept even though nothing was logged: _42 holds the y of 2.
    EXPECT_EQ(got._42, 2.0f);
    DWORD lighting = TRUE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));

    d3d9rec::Reset();
    EXPECT_TRUE(d3d9rec::Logging()) << "Reset turns the log back on";
    // This EndScene closes the scene begun above. Its line is the only one because Reset emptied
    // the log.
    device->EndScene();
    EXPECT_EQ(d3d9rec::Calls(), (std::vector<std::string>{"EndScene()"}));
}

TEST_F(RecordingTest, ReferenceCountsFollowDirect3D) {
    IDirect3DVertexBuffer9* vb = MakeQuadBuffer();
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    // A new buffer starts with one reference, and AddRef and Release return the new count.
    EXPECT_EQ(vb->AddRef(), 2u);
    EXPECT_EQ(vb->Release(), 1u);

    // Children keep their device alive: its count includes them.
    EXPECT_EQ(device->AddRef(), 4u);
    EXPECT_EQ(device->Release(), 3u);
    IDirect3DDevice9* owner = nullptr;
    // GetDevice adds a device reference, raising the count to 4, and the Release below gives it
    // back.
    ASSERT_EQ(vb->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    EXPECT_EQ(owner->Release(), 3u);

    // A bound texture outlives its last public reference until it is unbound.
    device->SetTexture(0, tex);
    // The public count reaches 0, but the texture stays alive while stage 0 holds it.
    EXPECT_EQ(tex->Release(), 0u);
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture hands out a public reference again, and the Release below drops that to 0.
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, tex);
    DWORD levels = bound->GetLevelCount();  // still a live object
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(bound->Release(), 0u);
    // Unbinding lets the texture go, since it has no public references left.
    device->SetTexture(0, nullptr);

    // A vertex buffer still bound when the device goes is freed with it (the
    // sanitizer run would report a leak or a use after free).
    device->SetStreamSource(0, vb, 0, sizeof(Vertex3D));
    EXPECT_EQ(vb->Release(), 0u);
    // device is cleared before the last Release so that TearDown does not release it a second
    // time.
    IDirect3DDevice9* last = device;
    device = nullptr;
    EXPECT_EQ(last->Release(), 0u);
    EXPECT_EQ(d3d9rec::CallsNamed("Release").back(), "Release(device)");
}

TEST_F(RecordingTest, BuffersKeepTheirBytesAndCheckLockRanges) {
    IDirect3DVertexBuffer9* vb = MakeQuadBuffer();
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    // Fills all 144 bytes of the buffer with 0x5a.
    std::memset(data, 0x5a, 4 * sizeof(Vertex3D));
    vb->Unlock();
    // Write-only buffers still read back: the bytes live in memory.
    ASSERT_EQ(vb->Lock(36, 36, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<unsigned char*>(data)[35], 0x5a);
    vb->Unlock();
    // 100 + 100 = 200 is more than 144, so the lock is refused and the out pointer is set to null.
    EXPECT_EQ(vb->Lock(100, 100, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(vb->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
    // The failed locks above left nothing locked, so Unlock is refused.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);  // not locked
    d3d9rec::FailNext("Lock");
    // FailNext makes a lock with valid arguments fail.
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc{};
    vb->GetDesc(&desc);
    // GetDesc reports the size and FVF given at creation.
    EXPECT_EQ(desc.Size, 144u);
    EXPECT_EQ(desc.FVF, kFvf3D);
    vb->Release();

    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 2, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    EXPECT_EQ(tex->GetLevelCount(), 3u);  // 0 levels asks for the whole chain: 4x2, 2x1, 1x1
    D3DSURFACE_DESC level{};
    tex->GetLevelDesc(1, &level);
    EXPECT_EQ(level.Width, 2u);
    EXPECT_EQ(level.Height, 1u);
    D3DLOCKED_RECT locked{};
    RECT outside = {0, 0, 5, 1};
    // A right edge of 5 is past level 0's width of 4.
    EXPECT_EQ(tex->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(tex->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Pitch is one row of the top level: 4 pixels × 4 bytes.
    EXPECT_EQ(locked.Pitch, 16);
    tex->UnlockRect(0);
    // The chain has levels 0 to 2, so level 3 does not exist.
    EXPECT_EQ(tex->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    tex->Release();
}

TEST_F(RecordingTest, CreationFailuresLeaveNullAndLogIt) {
    d3d9rec::FailNext("CreateVertexBuffer");
    // Non-null dummy, so the check below shows the failed creation wrote null.
    IDirect3DVertexBuffer9* vb = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    EXPECT_EQ(device->CreateVertexBuffer(144, 0, kFvf3D, D3DPOOL_MANAGED, &vb, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(vb, nullptr);
    d3d9rec::FailNext("CreateIndexBuffer");
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(device->CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    d3d9rec::FailNext("CreateTexture");
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    // Failed creations log "null" where the tag would be.
    EXPECT_EQ(d3d9rec::Calls(), (std::vector<std::string>{"CreateVertexBuffer(144,0,338,1,null,null)",
                                                          "CreateIndexBuffer(8,0,101,1,null,null)",
                                                          "CreateTexture(2,2,1,0,21,1,null,null)"}));
    // Arguments Direct3D refuses.
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL);
    // 20 bytes cannot hold even one 36-byte kFvf3D vertex.
    EXPECT_EQ(device->CreateVertexBuffer(20, 0, kFvf3D, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL);
    // An index buffer accepts only an index format.
    EXPECT_EQ(device->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr),
              D3DERR_INVALIDCALL);
    // A zero width is refused.
    EXPECT_EQ(device->CreateTexture(0, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr),
              D3DERR_INVALIDCALL);
    // D16 is a depth format, so it is not available for a texture.
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &tex, nullptr),
              D3DERR_NOTAVAILABLE);
    // Serial tags count only the objects made.
    ASSERT_EQ(device->CreateVertexBuffer(144, 0, kFvf3D, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    // The earlier failed or refused calls used no tag, so the first buffer actually made is still
    // vb1.
    EXPECT_EQ(d3d9rec::CallsNamed("CreateVertexBuffer").back(), "CreateVertexBuffer(144,0,338,1,vb1,null)");
    vb->Release();
}

TEST_F(RecordingTest, DrawsRefuseWhatWouldReadOutsideTheirBuffers) {
    IDirect3DVertexBuffer9* vb = MakeQuadBuffer();
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    struct Case {
        const char* what;
        D3DPRIMITIVETYPE type;
        UINT start;
        UINT count;
        HRESULT expected;
    };
    // Nothing bound yet.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    device->SetFVF(kFvf3D);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex3D));
    // Four vertices are bound. A strip of n triangles reads n + 2 vertices from start, and a list
    // reads 3n. So strip 0/2 reads vertices 0 to 3, strip 1/2 would need vertex 4, and a list of 2
    // needs 6. 0x60000000 × 3 wraps to 0x20000000 in 32 bits, and the draw must still be refused.
    const Case draws[] = {
        {"whole strip", D3DPT_TRIANGLESTRIP, 0, 2, D3D_OK},
        {"one vertex past the end", D3DPT_TRIANGLESTRIP, 1, 2, D3DERR_INVALIDCALL},
        {"list of two needs six vertices", D3DPT_TRIANGLELIST, 0, 2, D3DERR_INVALIDCALL},
        {"no primitives", D3DPT_TRIANGLESTRIP, 0, 0, D3DERR_INVALIDCALL},
        {"unknown type", static_cast<D3DPRIMITIVETYPE>(9), 0, 1, D3DERR_INVALIDCALL},
        {"count that overflows 32 bits", D3DPT_TRIANGLELIST, 0, 0x60000000u, D3DERR_INVALIDCALL},
    };
    for (const Case& c : draws)
        EXPECT_EQ(device->DrawPrimitive(c.type, c.start, c.count), c.expected) << c.what;
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2),
              D3DERR_INVALIDCALL);  // no indices
    device->SetIndices(ib);
    // The 8-byte buffer holds four 16-bit indices, and a strip of 2 reads indices 0 to 3.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2), D3D_OK);
    // Starting at index 1 would read a fifth index, past the buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 1, 2), D3DERR_INVALIDCALL);
    // A base vertex index of -1 would shift reads before vertex 0.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, -1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // A stride smaller than the vertex format.
    device->SetStreamSource(0, vb, 0, 28);
    // A stride of 28 is less than kFvf3D's 36 bytes per vertex.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 1), D3DERR_INVALIDCALL);

    // DrawPrimitiveUP leaves stream 0 unbound.
    device->SetStreamSource(0, vb, 0, sizeof(Vertex3D));
    Vertex3D up[3] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, sizeof(Vertex3D)), D3D_OK);
    // vb was bound before the UP draw, but that draw left stream 0 empty, so this buffered draw
    // fails.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    // A null user pointer is refused.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof(Vertex3D)), D3DERR_INVALIDCALL);
    device->SetIndices(nullptr);
    ib->Release();
    vb->Release();
}

TEST_F(RecordingTest, ObjectsOfAnotherDeviceAreRefused) {
    IDirect3DDevice9* other = d3d9test::CreateDevice(d3d9::Backend::Recording, 64, 64);
    ASSERT_NE(other, nullptr);
    IDirect3DTexture9* foreign = nullptr;
    ASSERT_EQ(other->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign, nullptr), D3D_OK);
    // A texture made by another device is refused.
    EXPECT_EQ(device->SetTexture(0, foreign), D3DERR_INVALIDCALL);
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    // The refused call left stage 0 empty, so GetTexture writes null over the dummy.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    foreign->Release();
    // other reaches 0 because its only child was released first.
    EXPECT_EQ(other->Release(), 0u);
}

TEST(FvfLayout, SizesAndOffsetsOfTheGamesFormats) {
    struct Case {
        DWORD fvf;
        UINT size;
        // Byte offsets within one vertex, where -1 marks an element the format lacks.
        int normal, diffuse, tex0;
        bool pretransformed;
    };
    // kFvf3D has a 12-byte position, a normal at 12, a 4-byte diffuse at 24 and two texcoord
    // floats at 28, 36 bytes in all. kFvf2D's pretransformed position takes 16 bytes.
    // TEXCOORDSIZE3 makes the first texcoord 3 floats, so 12 + 12 = 24.
    const Case cases[] = {
        {kFvf3D, 36, 12, 24, 28, false},
        {kFvf2D, 28, -1, 16, 20, true},
        {kFvfMesh, 32, 12, -1, 24, false},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16, -1, 12, -1, false},
        {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 24, -1, -1, 12, false},
    };
    for (const Case& c : cases) {
        d3d9::FvfLayout layout = d3d9::ComputeFvfLayout(c.fvf);
        ASSERT_TRUE(layout.valid) << c.fvf;
        EXPECT_EQ(layout.size, c.size) << c.fvf;
        EXPECT_EQ(layout.normal, c.normal) << c.fvf;
        EXPECT_EQ(layout.diffuse, c.diffuse) << c.fvf;
        // A layout with no texture coordinates is given -1, to match the table.
        EXPECT_EQ(layout.texCount ? layout.texOffset[0] : -1, c.tex0) << c.fvf;
        EXPECT_EQ(layout.pretransformed, c.pretransformed) << c.fvf;
    }
    EXPECT_FALSE(d3d9::ComputeFvfLayout(D3DFVF_DIFFUSE).valid);  // no position
}

TEST_F(RecordingTest, TexturesTakeTheirBytesFromAFixedTextureMemory) {
    // A full chain of 4096 × 4096 ARGB is 64 MiB and a third: three fit in 256 MiB, with 4 bytes to spare.
    const UINT total = device->GetAvailableTextureMem();
    EXPECT_EQ(total, (UINT)d3d9::DeviceBase::kTextureMemoryBytes);
    IDirect3DTexture9* big[4] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(device->CreateTexture(4096, 4096, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &big[i], nullptr),
                  D3D_OK);
    // The 4 bytes left round down to 0 whole megabytes.
    EXPECT_EQ(device->GetAvailableTextureMem(), 0u) << "rounded down to a whole MB";
    IDirect3DTexture9* small = nullptr;
    // A 2 × 2 ARGB texture needs 16 bytes, more than the 4 left, and the failure writes null.
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &small, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(small, nullptr);
    // A 1 × 1 ARGB texture is exactly 4 bytes, so it fits and uses the last of the memory.
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &small, nullptr), D3D_OK);

    // A texture bound to a stage keeps its memory until the device lets it go.
    ASSERT_EQ(device->SetTexture(0, big[0]), D3D_OK);
    big[0]->Release();
    // big[0] still holds its bytes through stage 0, so there is no room for another full chain.
    EXPECT_EQ(device->CreateTexture(4096, 4096, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &big[3], nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    // Unbinding released big[0]'s bytes, so a new full chain fits again.
    ASSERT_EQ(device->CreateTexture(4096, 4096, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &big[3], nullptr), D3D_OK);
    for (int i = 1; i < 4; ++i) big[i]->Release();
    small->Release();
    EXPECT_EQ(device->GetAvailableTextureMem(), total) << "every byte back once every texture is gone";
}
