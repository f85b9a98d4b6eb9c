// The OpenGL device against Direct3D 9's rules, checked on rendered pixels:
// each test draws into a small back buffer and reads it back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "d3d9/d3d9_test_util.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"

using namespace d3d9tests;

namespace {

// Side of the square back buffer in pixels; the tests convert pixel x to clip space as x / 32 - 1,
// which only holds while this stays 64.
constexpr int kSize = 64;
// Each colour has alpha 0xFF because the back buffer reads back opaque, so these compare equal to
// what Pixel returns.
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kBlue = 0xFF0000FF;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// Formats a colour as eight upper-case hex digits, so a failed EXPECT_EQ shows both colours as
// readable ARGB values instead of decimal integers.
std::string Hex(D3DCOLOR c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

// Every test gets a fresh 64 x 64 OpenGL-backed device, cleared to black with depth 1, and gives
// it up in TearDown; render states a test sets therefore never leak into the next test.
class GlDeviceTest : public ::testing::Test {
protected:
    // Skips instead of failing when no OpenGL context can be had, then creates the device and
    // clears colour and depth so pixel checks start from a known black.
    void SetUp() override {
        if (!d3d9test::GlAvailable()) GTEST_SKIP() << "no display: the OpenGL tests run under xvfb-run";
        device = d3d9test::CreateDevice(d3d9::Backend::GL, kSize, kSize);
        ASSERT_NE(device, nullptr);
        Clear(kBlack);
    }
    // On failure the back buffer is saved as a PNG named after the test before the device goes
    // away; then the OpenGL error queue must be empty and Release must return 0, so every test has
    // to release and unbind whatever it created.
    void TearDown() override {
        if (HasFailure() && device) {
            d3d9test::SavePng(device, std::string(DRIVEGAME_BINARY_DIR) + "/gl_failure_" + Name() + ".png");
        }
        if (device) {
            EXPECT_TRUE(d3d9test::TakeGlErrors(device).empty()) << "OpenGL reported errors";
            EXPECT_EQ(device->Release(), 0u);
        }
    }

    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // Clears colour and depth (to 1.0) together; inside a test it also resets depth between cases
    // so an earlier quad cannot hide a later one.
    void Clear(D3DCOLOR color) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }
    D3DCOLOR Pixel(int x, int y) { return d3d9test::ReadPixel(device, x, y); }

    // Sets the pre-transformed FVF and draws straight from the vector; the primitive count is
    // derived from the vertex count, 4 strip vertices giving 2 triangles and 3 list vertices
    // giving 1.
    void DrawScreen(const std::vector<Vertex2D>& v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP) {
        device->SetFVF(kFvf2D);
        UINT count =
            type == D3DPT_TRIANGLELIST ? static_cast<UINT>(v.size() / 3) : static_cast<UINT>(v.size() - 2);
        ASSERT_EQ(device->DrawPrimitiveUP(type, count, v.data(), sizeof(Vertex2D)), D3D_OK);
    }

    // Draws through a vertex buffer, the way the game's 3D primitives do.
    template <typename V>
    void DrawBuffered(const std::vector<V>& v, DWORD fvf, D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP) {
        // Builds a managed, write-only buffer holding exactly the vector's bytes, draws it, then
        // unbinds the stream before releasing the buffer so the device holds no stale stream
        // pointer.
        IDirect3DVertexBuffer9* vb = nullptr;
        UINT bytes = static_cast<UINT>(v.size() * sizeof(V));
        ASSERT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb, nullptr),
                  D3D_OK);
        void* data = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, v.data(), bytes);
        vb->Unlock();
        device->SetFVF(fvf);
        device->SetStreamSource(0, vb, 0, sizeof(V));
        UINT count =
            type == D3DPT_TRIANGLELIST ? static_cast<UINT>(v.size() / 3) : static_cast<UINT>(v.size() - 2);
        // EXPECT rather than ASSERT so the buffer below is still unbound and released when the
        // draw fails.
        EXPECT_EQ(device->DrawPrimitive(type, 0, count), D3D_OK);
        device->SetStreamSource(0, nullptr, 0, 0);
        vb->Release();
    }

    // A square in clip space (identity transforms), z = 0.5, clockwise on the screen.
    static std::vector<Vertex3D> ClipQuad(float x0, float y0, float x1, float y1, D3DCOLOR color,
                                          D3DVECTOR normal = {0, 0, -1}, float z = 0.5f) {
        // In clip space y grows upward, so y1 must be the top: the vertices go top-left,
        // top-right, bottom-left, bottom-right with v = 0 on top, the same order and texture
        // orientation as ScreenQuad, which keeps both paths clockwise on screen.
        return {{x0, y1, z, normal.x, normal.y, normal.z, color, 0, 0},
                {x1, y1, z, normal.x, normal.y, normal.z, color, 1, 0},
                {x0, y0, z, normal.x, normal.y, normal.z, color, 0, 1},
                {x1, y0, z, normal.x, normal.y, normal.z, color, 1, 1}};
    }

    // Creates a one-level texture and copies the texels, given row-major with the top row first,
    // into level 0; returns null after recording a failure if creation did not succeed.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* tex = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        if (!tex) return nullptr;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(tex->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
        tex->UnlockRect(0);
        return tex;
    }

    // A white directional light with ambient 0.2 pointing along -(1,1,1); since 3k² = 1 the
    // direction is unit length, and a normal of (k,k,k) faces it fully, giving a diffuse factor of
    // 1.
    void SetGameLight() {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Specular = {1, 1, 1, 1};
        light.Ambient = {0.2f, 0.2f, 0.2f, 1};
        float k = -1.0f / std::sqrt(3.0f);
        light.Direction = {k, k, k};
        ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
        device->LightEnable(0, TRUE);
    }

    // Owned by the fixture: created in SetUp and released in TearDown.
    IDirect3DDevice9* device = nullptr;
};

}  // namespace

TEST_F(GlDeviceTest, ClearFillsTheViewportWithTheExactColour) {
    // The back buffer has no alpha (X8R8G8B8): it reads opaque whatever alpha is cleared.
    const D3DCOLOR colors[] = {0xFF000000, 0xFF336699, 0xFFFFFFFF, 0x00102030};
    // The last colour has alpha 0 and still reads back as 0xFF102030, which the OR with 0xFF000000
    // in the expectation accounts for.
    for (D3DCOLOR color : colors) {
        Clear(color);
        for (auto [x, y] :
             {std::pair{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}, {31, 17}})
            EXPECT_EQ(Hex(Pixel(x, y)), Hex(color | 0xFF000000)) << x << "," << y;
    }
    // Rectangles clear only themselves, and only inside the viewport.
    Clear(kBlack);
    // Viewport covering x 32..63 over the full height; the fields are X, Y, Width, Height, MinZ,
    // MaxZ.
    D3DVIEWPORT9 right = {32, 0, 32, 64, 0, 1};
    ASSERT_EQ(device->SetViewport(&right), D3D_OK);
    // The rectangle spans x 16..47 and y 16..23, with right and bottom exclusive; intersected with
    // the viewport only x 32..47 turn red, hence pixel 40,20 red and 20,20 and 40,24 black.
    D3DRECT rect = {16, 16, 48, 24};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Hex(Pixel(20, 20)), Hex(kBlack));  // left of the viewport
    EXPECT_EQ(Hex(Pixel(40, 20)), Hex(kRed));
    EXPECT_EQ(Hex(Pixel(40, 24)), Hex(kBlack));  // below the rectangle
    // With no rectangles the clear covers the viewport rather than the whole target, so column 31
    // stays black and column 32 turns blue.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Hex(Pixel(31, 5)), Hex(kBlack));
    EXPECT_EQ(Hex(Pixel(32, 5)), Hex(kBlue));
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0),
              D3DERR_INVALIDCALL);  // D16 has no stencil
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(GlDeviceTest, ScreenSpaceVerticesArePixelsWithYDown) {
    // Lighting is on by default; pre-transformed vertices are never lit.
    DrawScreen(ScreenQuad(10, 5, 20, 15, kRed));
    // One expected colour per probed pixel.
    struct Case {
        int x, y;
        D3DCOLOR expected;
    };
    // The quad spans x 10..20 and y 5..15 with right and bottom exclusive, so 19,14 is the last
    // pixel in; its vertical mirror would cover rows 49..58, which 15,58 probes.
    const Case cases[] = {
        {10, 5, kRed},    {19, 14, kRed},   {15, 10, kRed},  // inside, first and last pixel included
        {9, 5, kBlack},   {20, 5, kBlack},                   // left and right of it
        {10, 4, kBlack},  {10, 15, kBlack},                  // above and below (y runs down)
        {15, 58, kBlack},                                    // the mirror image is not drawn
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Pixel(c.x, c.y)), Hex(c.expected)) << c.x << "," << c.y;
}

TEST_F(GlDeviceTest, PixelCentresLieOnIntegerCoordinates) {
    // Direct3D 9 samples pixel i at x = i, so an edge at 30.25 leaves pixel 30
    // out and takes pixel 40 in; with centres at i + 0.5 it would be the reverse.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Both draws must give the same span: columns 31..40 and rows from 21 downward green, column
    // 30, column 41 and row 20 black.
    auto expectSpan = [&](const char* what) {
        EXPECT_EQ(Hex(Pixel(30, 30)), Hex(kBlack)) << what;
        EXPECT_EQ(Hex(Pixel(31, 30)), Hex(kGreen)) << what;
        EXPECT_EQ(Hex(Pixel(40, 30)), Hex(kGreen)) << what;
        EXPECT_EQ(Hex(Pixel(41, 30)), Hex(kBlack)) << what;
        EXPECT_EQ(Hex(Pixel(35, 20)), Hex(kBlack)) << what;
        EXPECT_EQ(Hex(Pixel(35, 21)), Hex(kGreen)) << what;
    };
    DrawScreen(ScreenQuad(30.25f, 20.25f, 40.25f, 40.25f, kGreen));
    expectSpan("screen space");
    Clear(kBlack);
    // Map pixel coordinates to clip space for a 64-pixel target: 30.25 becomes -0.0547, and y is
    // flipped so pixel row 0 is clip y 1.
    auto clipX = [](float x) { return x / 32.0f - 1.0f; };
    auto clipY = [](float y) { return 1.0f - y / 32.0f; };
    // Bottom edge first and top edge second, as ClipQuad expects y0 below y1.
    DrawBuffered(ClipQuad(clipX(30.25f), clipY(40.25f), clipX(40.25f), clipY(20.25f), kGreen), kFvf3D);
    expectSpan("3D");
}

TEST_F(GlDeviceTest, CullingFollowsTheWindingOnTheScreen) {
    struct Case {
        DWORD cull;
        bool clockwise;
        bool threeD;
        bool drawn;
    };
    // Direct3D's D3DCULL_CCW removes counter-clockwise triangles, so clockwise ones survive it and
    // D3DCULL_CW is the reverse; both vertex paths must agree.
    const Case cases[] = {
        {D3DCULL_CCW, true, false, true},  {D3DCULL_CCW, false, false, false},
        {D3DCULL_CW, true, false, false},  {D3DCULL_CW, false, false, true},
        {D3DCULL_NONE, true, false, true}, {D3DCULL_NONE, false, false, true},
        {D3DCULL_CCW, true, true, true},   {D3DCULL_CCW, false, true, false},
        {D3DCULL_CW, true, true, false},   {D3DCULL_CW, false, true, true},
    };
    for (const Case& c : cases) {
        Clear(kBlack);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        if (c.threeD) {
            // Top-left, top-right, bottom-left: clockwise on the screen.
            std::vector<Vertex3D> v = {{-0.8f, 0.8f, 0.5f, 0, 0, -1, kGreen, 0, 0},
                                       {0.8f, 0.8f, 0.5f, 0, 0, -1, kGreen, 0, 0},
                                       {-0.8f, -0.8f, 0.5f, 0, 0, -1, kGreen, 0, 0}};
            // Swapping the second and third vertices reverses the winding without moving the
            // triangle.
            if (!c.clockwise) std::swap(v[1], v[2]);
            DrawBuffered(v, kFvf3D, D3DPT_TRIANGLELIST);
        } else {
            // The 2D triangle covers pixels with x + y below 60 from 10,10, so probe 20,20 lies
            // well inside.
            std::vector<Vertex2D> v = {{10, 10, 0.5f, 1, kGreen, 0, 0},
                                       {50, 10, 0.5f, 1, kGreen, 0, 0},
                                       {10, 50, 0.5f, 1, kGreen, 0, 0}};
            if (!c.clockwise) std::swap(v[1], v[2]);
            DrawScreen(v, D3DPT_TRIANGLELIST);
        }
        EXPECT_EQ(Hex(Pixel(20, 20)), Hex(c.drawn ? kGreen : kBlack))
            << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise")
            << (c.threeD ? " 3D" : " 2D");
    }
}

TEST_F(GlDeviceTest, WireframeDrawsOnlyTheEdges) {
    std::vector<Vertex2D> triangle = {
        {8, 8, 0.5f, 1, kWhite, 0, 0}, {56, 8, 0.5f, 1, kWhite, 0, 0}, {8, 56, 0.5f, 1, kWhite, 0, 0}};
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DrawScreen(triangle, D3DPT_TRIANGLELIST);
    // Line rasterisation may land a pixel to either side, so each edge is accepted if the probe or
    // a neighbour one pixel across the edge is white.
    auto edgeNear = [&](int x, int y, bool vertical) {
        for (int d = -1; d <= 1; ++d) {
            if (Pixel(vertical ? x + d : x, vertical ? y : y + d) == kWhite) return true;
        }
        return false;
    };
    EXPECT_EQ(Hex(Pixel(20, 20)), Hex(kBlack)) << "the inside stays background";
    EXPECT_TRUE(edgeNear(32, 8, false)) << "top edge";
    EXPECT_TRUE(edgeNear(8, 32, true)) << "left edge";
    // The diagonal runs from 56,8 to 8,56, the line x + y = 64, which crosses 32,32.
    EXPECT_TRUE(edgeNear(32, 32, false)) << "diagonal edge";

    // Solid fill afterwards covers the interior probe, showing the black above came from wireframe
    // mode and not from a missing triangle.
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    DrawScreen(triangle, D3DPT_TRIANGLELIST);
    EXPECT_EQ(Hex(Pixel(20, 20)), Hex(kWhite));
}

TEST_F(GlDeviceTest, TextureRowZeroIsTheTopOfTheImage) {
    // Texels: top-left red, top-right green, bottom-left blue, bottom-right white.
    IDirect3DTexture9* tex = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    ASSERT_NE(tex, nullptr);
    device->SetTexture(0, tex);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct Quadrant {
        int x, y;
        D3DCOLOR expected;
    };
    // Probes at 8 and 56 sit in the middle of each 32-pixel quadrant, far from the linear-filter
    // blend zones.
    const Quadrant quadrants[] = {{8, 8, kRed}, {56, 8, kGreen}, {8, 56, kBlue}, {56, 56, kWhite}};
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, kWhite));
    for (const Quadrant& q : quadrants) EXPECT_EQ(Hex(Pixel(q.x, q.y)), Hex(q.expected)) << "screen space";
    Clear(kBlack);
    // The same in 3D: v = 0 at the quad's top edge.
    DrawBuffered(ClipQuad(-1, -1, 1, 1, kWhite), kFvf3D);
    for (const Quadrant& q : quadrants) EXPECT_EQ(Hex(Pixel(q.x, q.y)), Hex(q.expected)) << "3D";
    device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GlDeviceTest, SamplerAddressModes) {
    // Texel 0 red covers u 0..0.5 and texel 1 green covers 0.5..1.
    IDirect3DTexture9* tex = MakeTexture(2, 1, {kRed, kGreen});
    ASSERT_NE(tex, nullptr);
    device->SetTexture(0, tex);
    struct Case {
        DWORD address;
        D3DCOLOR at[4];  // u = 0.25, 0.75, 1.25, 1.75
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, {kRed, kGreen, kRed, kGreen}},
        {D3DTADDRESS_CLAMP, {kRed, kGreen, kGreen, kGreen}},
        {D3DTADDRESS_MIRROR, {kRed, kGreen, kGreen, kRed}},
    };
    for (const Case& c : cases) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        std::vector<Vertex2D> quad = ScreenQuad(0, 0, kSize, kSize, kWhite);
        // The right-hand vertices get u = 2, so u runs 0..2 over 64 pixels and pixel x samples u =
        // x / 32: 8, 24, 40, 56 give 0.25, 0.75, 1.25, 1.75.
        quad[1].u = quad[3].u = 2.0f;
        // Each full-screen draw overwrites the last case's pixels, so no clear is needed between
        // cases.
        DrawScreen(quad);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Hex(Pixel(8 + 16 * i, 32)), Hex(c.at[i])) << c.address << " #" << i;
    }
    // Linear filtering blends neighbouring texels; point filtering does not.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // With clamp and u back to 0..1, pixel 32 samples u = 0.5, the boundary between the two
    // texels, where linear filtering gives roughly half red and half green and point filtering
    // would give one pure texel.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, kWhite));
    D3DCOLOR middle = Pixel(32, 32);
    EXPECT_GT(R(middle), 64);
    EXPECT_GT(G(middle), 64);
    device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GlDeviceTest, LightingFollowsDirect3DsFixedFunction) {
    // With the light along -(1,1,1), the diffuse factor is the dot of the normal with (k,k,k),
    // clamped at 0.
    SetGameLight();
    float k = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char* what;
        bool lighting;
        bool vertexColors;
        D3DVECTOR normal;
        D3DCOLOR vertexColor;
        D3DCOLOR ambientState;
        D3DCOLORVALUE materialDiffuse;
        D3DCOLORVALUE materialAmbient;
        bool rollView;
        D3DCOLOR expected;
    };
    const D3DCOLORVALUE white = {1, 1, 1, 1}, none = {0, 0, 0, 0}, blue = {0, 0, 1, 1};
    // Worked values: the normal 0,1,0 gives k = 0.577 and 0.577 × 255 = 147 = 0x93; the
    // across-light normal gives k²·1.2247 - k²·1.2247 = 0; with no diffuse, ambient is material
    // ambient × (0x40/255 + 0.2) = 0.451 × 255 = 115 = 0x73.
    const Case cases[] = {
        {"normal facing the light: full vertex colour",
         true,
         true,
         {k, k, k},
         kRed,
         0,
         white,
         none,
         false,
         kRed},
        {"vertex colour replaces the material diffuse",
         true,
         true,
         {k, k, k},
         kGreen,
         0,
         blue,
         none,
         false,
         kGreen},
        {"normal across the light: dark",
         true,
         true,
         {k * 1.2247f, -k * 1.2247f, 0},
         kRed,
         0,
         white,
         none,
         false,
         kBlack},
        {"normal at 54.7 degrees: cosine 0.577",
         true,
         true,
         {0, 1, 0},
         kWhite,
         0,
         white,
         none,
         false,
         0xFF939393},
        {"lighting off: the vertex colour as it is",
         false,
         true,
         {0, -1, 0},
         0xFF336699,
         0,
         white,
         none,
         false,
         0xFF336699},
        {"no vertex colours: the material diffuse", true, false, {k, k, k}, 0, 0, blue, none, false, kBlue},
        {"no vertex colours, lighting off: white", false, false, {0, -1, 0}, 0, 0, blue, none, false, kWhite},
        {"ambient state plus light ambient",
         true,
         false,
         {0, -1, 0},
         0,
         0x00404040,
         blue,
         white,
         false,
         0xFF737373},
        {"material ambient 0: the light ambient adds nothing",
         true,
         true,
         {0, -1, 0},
         kRed,
         0,
         white,
         none,
         false,
         kBlack},
        {"lights stay in world space when the view turns",
         true,
         true,
         {k, k, k},
         kRed,
         0,
         white,
         none,
         true,
         kRed},
    };
    for (const Case& c : cases) {
        Clear(kBlack);
        // Every case sets each state it depends on, since states persist from one case to the
        // next.
        device->SetRenderState(D3DRS_LIGHTING, c.lighting);
        device->SetRenderState(D3DRS_AMBIENT, c.ambientState);
        D3DMATERIAL9 material{};
        material.Diffuse = c.materialDiffuse;
        material.Ambient = c.materialAmbient;
        device->SetMaterial(&material);
        // Rolling the view by 90 degrees leaves the screen-filling square covering the screen.
        D3DMATRIX view = Identity();
        if (c.rollView) {
            view._11 = 0;
            view._12 = 1;
            view._21 = -1;
            view._22 = 0;
        }
        device->SetTransform(D3DTS_VIEW, &view);
        if (c.vertexColors) {
            DrawBuffered(ClipQuad(-1, -1, 1, 1, c.vertexColor, c.normal), kFvf3D);
        } else {
            // The mesh FVF has no diffuse component, so the colour must come from the material, or
            // from white when lighting is off.
            std::vector<VertexMesh> quad;
            for (const Vertex3D& v : ClipQuad(-1, -1, 1, 1, 0, c.normal))
                quad.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
            DrawBuffered(quad, kFvfMesh);
        }
        D3DCOLOR got = Pixel(32, 32);
        // A tolerance of 2 per channel absorbs rounding in the light arithmetic.
        EXPECT_LE(ColorDistance(got, c.expected), 2)
            << c.what << ": got " << Hex(got) << ", want " << Hex(c.expected);
    }
}

TEST_F(GlDeviceTest, BlendingModes) {
    struct Case {
        const char* what;
        bool enable;
        DWORD src, dest, op;
        D3DCOLOR clear, draw, expected;
    };
    // Worked values for the first case: alpha 0x80 is 0.502, so red is 255 × 0.502 = 0x80 and blue
    // is 255 × 0.498 = 0x7F; the additive case adds 0x40, 0x20, 0 to 0x20 each; reverse subtract
    // takes the drawn colour from the cleared one, 0x80 - 0x20 = 0x60 and so on.
    const Case cases[] = {
        {"source alpha over inverse source alpha", true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
         D3DBLENDOP_ADD, kBlue, 0x80FF0000, 0xFF80007F},
        {"additive by source alpha (particles)", true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD,
         0xFF202020, 0x80804000, 0xFF604020},
        {"one plus one", true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF000064, 0xFF640000,
         0xFF640064},
        {"reverse subtract", true, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0xFF808080, 0xFF204060,
         0xFF604020},
        {"blending off replaces", false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, kBlue,
         0x80FF0000, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        Clear(c.clear);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.enable);
        device->SetRenderState(D3DRS_SRCBLEND, c.src);
        device->SetRenderState(D3DRS_DESTBLEND, c.dest);
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        // A full-screen quad, so the probe at 32,32 sees exactly one blend of draw over clear.
        DrawScreen(ScreenQuad(0, 0, kSize, kSize, c.draw));
        D3DCOLOR got = Pixel(32, 32);
        EXPECT_LE(ColorDistance(got, c.expected), 2)
            << c.what << ": got " << Hex(got) << ", want " << Hex(c.expected);
    }
}

TEST_F(GlDeviceTest, StageZeroModulatesAndHonoursTheAlphaStates) {
    // Texel (255, 128, 0) with alpha 0; diffuse (128, 255, 255), alpha 255.
    IDirect3DTexture9* tex = MakeTexture(1, 1, {0x00FF8000});
    ASSERT_NE(tex, nullptr);
    device->SetTexture(0, tex);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DCOLOR diffuse = 0xFF80FFFF;

    // The renderer's alpha states: alpha from the texture, so this texel is invisible.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Alpha 0 with source-alpha blending adds nothing, so the cleared black remains.
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, diffuse));
    EXPECT_EQ(Hex(Pixel(32, 32)), Hex(kBlack));

    // Alpha from the diffuse colour: the modulated colour shows.
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, diffuse));
    // Stage 0 modulates texture by diffuse channel by channel: 255 × 0x80/255 = 0x80 red, 0x80 ×
    // 255/255 = 0x80 green, 0 blue, giving 0xFF808000; diffuse alpha 0xFF makes it fully opaque.
    EXPECT_LE(ColorDistance(Pixel(32, 32), 0xFF808000), 1) << Hex(Pixel(32, 32));

    // Colour straight from the texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, diffuse));
    EXPECT_EQ(Hex(Pixel(32, 32)), Hex(0xFFFF8000));

    // Colour stage disabled: the diffuse colour alone.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, diffuse));
    EXPECT_EQ(Hex(Pixel(32, 32)), Hex(diffuse));
    device->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GlDeviceTest, NullTextureDrawsWithTheDiffuseColourAlone) {
    // Binding and unbinding a real texture first leaves stage 0 empty after having held a texture.
    IDirect3DTexture9* tex = MakeTexture(1, 1, {0x00000000});
    ASSERT_NE(tex, nullptr);
    device->SetTexture(0, tex);
    device->SetTexture(0, nullptr);
    tex->Release();
    // The renderer's states: blending on, alpha from the texture argument.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Only the left half is drawn; its probe at 16,32 must show the plain vertex colour despite
    // alpha being taken from the texture argument.
    DrawScreen(ScreenQuad(0, 0, 32, kSize, kGreen));
    EXPECT_EQ(Hex(Pixel(16, 32)), Hex(kGreen));
    // Half-transparent diffuse blends by its own alpha.
    Clear(kBlue);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, 0x80FF0000));
    // Same arithmetic as the first blending case: 0x80 alpha red over blue gives 0xFF80007F.
    EXPECT_LE(ColorDistance(Pixel(32, 32), 0xFF80007F), 2) << Hex(Pixel(32, 32));
    // The same through the lit 3D path: the vertex colour, lit, untextured.
    SetGameLight();
    float k = 1.0f / std::sqrt(3.0f);
    Clear(kBlack);
    // The normal faces the light fully, so lighting reproduces the vertex colour.
    DrawBuffered(ClipQuad(-1, -1, 1, 1, 0xFF336699, {k, k, k}), kFvf3D);
    EXPECT_LE(ColorDistance(Pixel(32, 32), 0xFF336699), 1) << Hex(Pixel(32, 32));
}

TEST_F(GlDeviceTest, DepthStates) {
    struct Case {
        const char* what;
        DWORD zenable, zwrite, zfunc;
        D3DCOLOR expected;  // red at z 0.2 drawn first, then green at z 0.8
    };
    // Red at z 0.2 is drawn first and green at z 0.8 second; with writes off the depth stays 1.0,
    // so green's 0.8 still passes LESSEQUAL.
    const Case cases[] = {
        {"z test keeps the nearer quad", D3DZB_TRUE, TRUE, D3DCMP_LESSEQUAL, kRed},
        {"z off: the later quad wins", D3DZB_FALSE, TRUE, D3DCMP_LESSEQUAL, kGreen},
        {"z writes off: the nearer left no depth", D3DZB_TRUE, FALSE, D3DCMP_LESSEQUAL, kGreen},
        {"greater passes the farther quad", D3DZB_TRUE, TRUE, D3DCMP_GREATER, kGreen},
    };
    for (const Case& c : cases) {
        // Each case starts from the same depth states, so settings from the previous case do not
        // carry into the clears and draws below.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        Clear(kBlack);
        // With GREATER the near quad must land on a cleared depth of 0.
        if (c.zfunc == D3DCMP_GREATER) {
            // Clearing depth to 0 lets red at 0.2 pass GREATER and write 0.2, after which green at
            // 0.8 passes too.
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
        }
        device->SetRenderState(D3DRS_ZENABLE, c.zenable);
        device->SetRenderState(D3DRS_ZWRITEENABLE, c.zwrite);
        device->SetRenderState(D3DRS_ZFUNC, c.zfunc);
        DrawScreen(ScreenQuad(0, 0, kSize, kSize, kRed, 0.2f));
        DrawScreen(ScreenQuad(0, 0, kSize, kSize, kGreen, 0.8f));
        EXPECT_EQ(Hex(Pixel(32, 32)), Hex(c.expected)) << c.what;
    }
}

TEST_F(GlDeviceTest, ClipDepthRunsFromZeroToOne) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct Case {
        float z;
        bool drawn;
    };
    // OpenGL's own clip range is -1..1; Direct3D drops what lies before 0.
    const Case cases[] = {{-0.25f, false}, {0.05f, true}, {0.95f, true}, {1.25f, false}};
    for (const Case& c : cases) {
        Clear(kBlack);
        // With identity transforms the z passed in is already clip z, so 0.05 and 0.95 lie inside
        // 0..1 and the others lie outside it.
        DrawBuffered(ClipQuad(-1, -1, 1, 1, kGreen, {0, 0, -1}, c.z), kFvf3D);
        EXPECT_EQ(Hex(Pixel(32, 32)), Hex(c.drawn ? kGreen : kBlack)) << "z " << c.z;
    }
    // A perspective projection: near 1, far 10, 90 degrees; a 5-unit square at
    // distance 5 covers the middle half of the screen.
    D3DMATRIX projection = PerspectiveFovLH(3.14159265f / 2, 1.0f, 1.0f, 10.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // Clip depth is (10/9)·z - 10/9 divided by z: 0.889 at distance 5, -1.11 at 0.5 (before near)
    // and 1.01 at 11 (past far).
    for (float z : {5.0f, 0.5f, 11.0f}) {
        Clear(kBlack);
        DrawBuffered(ClipQuad(-2.5f, -2.5f, 2.5f, 2.5f, kGreen, {0, 0, -1}, z), kFvf3D);
        bool inside = z > 1.0f && z < 10.0f;
        EXPECT_EQ(Hex(Pixel(20, 32)), Hex(inside ? kGreen : kBlack)) << "distance " << z;
        EXPECT_EQ(Hex(Pixel(12, 32)), Hex(kBlack)) << "distance " << z;
    }
}

TEST_F(GlDeviceTest, WorldThenViewAsRowVectors) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // W scales by 0.5, V moves right by 0.5: x in -1..1 lands on 0..1 (W·V),
    // not on -0.25..0.75 (V·W).
    D3DMATRIX world = Scaling(0.5f, 0.5f, 1.0f);
    D3DMATRIX view = Translation(0.5f, 0.0f, 0.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    DrawBuffered(ClipQuad(-1, -1, 1, 1, kRed), kFvf3D);
    // W·V maps x to pixels 32..64, so 28 is black and 34 and 60 red; V·W would give pixels 24..56,
    // turning 28 red and 60 black.
    EXPECT_EQ(Hex(Pixel(28, 32)), Hex(kBlack));
    EXPECT_EQ(Hex(Pixel(34, 32)), Hex(kRed));
    EXPECT_EQ(Hex(Pixel(60, 32)), Hex(kRed));
    EXPECT_EQ(Hex(Pixel(34, 12)), Hex(kBlack));  // y spans only the middle half
}

TEST_F(GlDeviceTest, ViewportPlacesBothKindsOfVertices) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Covers x 32..63 and y 16..63.
    D3DVIEWPORT9 right = {32, 16, 32, 48, 0, 1};
    ASSERT_EQ(device->SetViewport(&right), D3D_OK);
    // Clip space fills the viewport.
    DrawBuffered(ClipQuad(-1, -1, 1, 1, kRed), kFvf3D);
    EXPECT_EQ(Hex(Pixel(31, 40)), Hex(kBlack));
    EXPECT_EQ(Hex(Pixel(32, 16)), Hex(kRed));
    EXPECT_EQ(Hex(Pixel(63, 63)), Hex(kRed));
    EXPECT_EQ(Hex(Pixel(40, 15)), Hex(kBlack));
    // Screen-space vertices stay in render-target pixels, clipped to the viewport.
    Clear(kBlack);
    // The quad covers x 20..39, y 10..29, but only its part inside the viewport, x 32..39 and y
    // 16..29, is drawn.
    DrawScreen(ScreenQuad(20, 10, 40, 30, kGreen));
    EXPECT_EQ(Hex(Pixel(25, 20)), Hex(kBlack));
    EXPECT_EQ(Hex(Pixel(32, 16)), Hex(kGreen));
    EXPECT_EQ(Hex(Pixel(39, 29)), Hex(kGreen));
    EXPECT_EQ(Hex(Pixel(35, 12)), Hex(kBlack));
    EXPECT_EQ(device->SetViewport(nullptr), D3DERR_INVALIDCALL);
    // X 32 plus width 64 reaches 96, past the 64-pixel target.
    D3DVIEWPORT9 tooBig = {32, 0, 64, 64, 0, 1};
    EXPECT_EQ(device->SetViewport(&tooBig), D3DERR_INVALIDCALL);
}

TEST_F(GlDeviceTest, IndexedStripsHonourBaseVertexAndStartIndex) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Two squares in one buffer: left (red) and right (green).
    std::vector<Vertex3D> vertices = ClipQuad(-1, -1, 0, 1, kRed);
    for (const Vertex3D& v : ClipQuad(0, -1, 1, 1, kGreen)) vertices.push_back(v);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(Vertex3D), D3DUSAGE_WRITEONLY, kFvf3D, D3DPOOL_MANAGED,
                                         &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), 8 * sizeof(Vertex3D));
    vb->Unlock();
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(8 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                        &ib, nullptr),
              D3D_OK);
    // Positions 2..5 hold 0..3 for the valid draws; 60000 at position 6 and the 7s at positions 0
    // and 1 feed the draws that must be refused.
    const WORD indices[8] = {7, 7, 0, 1, 2, 3, 60000, 5};
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    device->SetFVF(kFvf3D);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex3D));
    device->SetIndices(ib);

    // Start index 2, base vertex 4: indices 0..3 name vertices 4..7, the green square.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 4, 0, 4, 2, 2), D3D_OK);
    EXPECT_EQ(Hex(Pixel(48, 32)), Hex(kGreen));
    EXPECT_EQ(Hex(Pixel(16, 32)), Hex(kBlack));
    // The green square drawn before is not cleared, so only the left probe changes here.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 2, 2), D3D_OK);
    EXPECT_EQ(Hex(Pixel(16, 32)), Hex(kRed));

    // Indices past the end of the vertex buffer are refused, nothing is read or drawn.
    Clear(kBlack);
    // Start index 4 reads positions 4..7, which include 60000, far past the 8 vertices.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 8, 4, 2), D3DERR_INVALIDCALL);
    // Start index 0 reads 7, 7, 0, 1; with base 4 the 7s name vertex 11, past the end.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 4, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(Hex(Pixel(16, 32)), Hex(kBlack));
    EXPECT_EQ(Hex(Pixel(48, 32)), Hex(kBlack));

    // Rewriting a buffer after it was drawn shows at the next draw.
    vb->Lock(0, sizeof(Vertex3D) * 4, &data, 0);
    for (int i = 0; i < 4; ++i) static_cast<Vertex3D*>(data)[i].color = kBlue;
    vb->Unlock();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 2, 2), D3D_OK);
    EXPECT_EQ(Hex(Pixel(16, 32)), Hex(kBlue));
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    ib->Release();
    vb->Release();
}

TEST_F(GlDeviceTest, TextureChangesShowWhileBound) {
    IDirect3DTexture9* tex = MakeTexture(1, 1, {kRed});
    ASSERT_NE(tex, nullptr);
    device->SetTexture(0, tex);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, kWhite));
    EXPECT_EQ(Hex(Pixel(32, 32)), Hex(kRed));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(tex->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<D3DCOLOR*>(locked.pBits) = kGreen;
    tex->UnlockRect(0);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, kWhite));
    EXPECT_EQ(Hex(Pixel(32, 32)), Hex(kGreen));
    // Released while bound: it lives on until unbound, and still draws.
    EXPECT_EQ(tex->Release(), 0u);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, kWhite));
    EXPECT_EQ(Hex(Pixel(32, 32)), Hex(kGreen));
    // Unbinding here ends the texture's life before TearDown checks the device's own count.
    device->SetTexture(0, nullptr);
}

TEST_F(GlDeviceTest, FlatShadingTakesTheFirstVertexColour) {
    // Flat shading takes the first vertex's colour for the whole triangle.
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    std::vector<Vertex2D> triangle = {
        {0, 0, 0.5f, 1, kRed, 0, 0}, {64, 0, 0.5f, 1, kGreen, 0, 0}, {0, 64, 0.5f, 1, kBlue, 0, 0}};
    DrawScreen(triangle, D3DPT_TRIANGLELIST);
    EXPECT_EQ(Hex(Pixel(20, 20)), Hex(kRed));
    // Pixel 40,5 lies next to the green vertex yet still shows red.
    EXPECT_EQ(Hex(Pixel(40, 5)), Hex(kRed));
}

TEST_F(GlDeviceTest, TwoDevicesDrawIntoTheirOwnBackBuffers) {
    // A second, smaller device whose back buffer must stay apart from the fixture's.
    IDirect3DDevice9* other = d3d9test::CreateDevice(d3d9::Backend::GL, 32, 32);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    DrawScreen(ScreenQuad(0, 0, kSize, kSize, kRed));
    EXPECT_EQ(Hex(d3d9test::ReadPixel(other, 5, 5)), Hex(kBlue));
    EXPECT_EQ(Hex(Pixel(5, 5)), Hex(kRed));
    // The second device's readback gives 0 for a pixel beyond its 32 x 32 buffer.
    EXPECT_EQ(d3d9test::ReadPixel(other, 40, 5), 0u);  // outside its 32 x 32 back buffer
    EXPECT_EQ(other->Release(), 0u);
    // The fixture's device must keep drawing after the other device is released.
    DrawScreen(ScreenQuad(0, 0, 8, 8, kGreen));
    EXPECT_EQ(Hex(Pixel(2, 2)), Hex(kGreen));
}
