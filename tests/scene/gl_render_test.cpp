// Scenes rendered through OpenGL and read back: the sky dome from inside and unlit, the field's
// bank where the table puts it, a textured model, and particles adding their colour.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "scene_fixture.h"

namespace {

// Channel extractors for a D3DCOLOR laid out as 0xAARRGGBB; the alpha byte is ignored.
int Red(D3DCOLOR c) { return (c >> 16) & 0xFF; }
int Green(D3DCOLOR c) { return (c >> 8) & 0xFF; }
int Blue(D3DCOLOR c) { return c & 0xFF; }

::testing::AssertionResult ColourNear(D3DCOLOR actual, int r, int g, int b, int tolerance = 6) {
    // Every channel may differ by up to tolerance (default 6) to absorb filtering and rounding. On
    // failure the message gives both colours.
    if (std::abs(Red(actual) - r) <= tolerance && std::abs(Green(actual) - g) <= tolerance &&
        std::abs(Blue(actual) - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << Red(actual) << ", " << Green(actual) << ", "
                                         << Blue(actual) << "), want (" << r << ", " << g << ", " << b << ")";
}

class GlSceneTest : public SceneTest {
protected:
    // Renders through the OpenGL backend into a 200 × 150 target, so (100, 75) is the centre
    // pixel.
    d3d9::Backend Backend() const override { return d3d9::Backend::GL; }
    UINT Width() const override { return 200; }
    UINT Height() const override { return 150; }

    void SetUp() override {
        SceneTest::SetUp();
        // Returns early when the base set-up skipped the test or made no device, so no state calls
        // reach a null device.
        if (IsSkipped() || m_device == nullptr) return;
        // The renderer's standing states.
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        // Lighting on with no light and no ambient: anything lit draws black.
        m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_device->SetRenderState(D3DRS_AMBIENT, 0);
    }

    // The camera as the game sets it: look-at view, 45-degree perspective from 1 to 2000.
    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // Aspect is 200/150 and the vertical field is π/4. Its half-angle π/8 is what row() in the
        // field test divides by.
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, (float)Width() / (float)Height(), 1.0f, 2000.0f);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        // The camera object gets the same eye and view as the device, so scene code reading the
        // camera, such as particle facing, matches what is drawn.
        SetCameraEye(m_camera, eye);
        SetCameraView(m_camera, view);
    }

    void Frame(D3DCOLOR clear = 0xFF000000) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        m_device->BeginScene();
        // Priorities 0 and 1 draw before the particles and the remaining priorities up to
        // MAX_SCENE_PRIORITY after them.
        for (int p = 0; p < 2; p++) CScene::DrawPriority(p);
        CEffect3DPoly::Draw();
        for (int p = 2; p < MAX_SCENE_PRIORITY; p++) CScene::DrawPriority(p);
        m_device->EndScene();
    }

    D3DCOLOR Pixel(int x, int y) { return d3d9test::ReadPixel(m_device, x, y); }
    void Keep(const std::string& name) {
        // Writes the frame to a PNG only when the test has already failed, for inspection.
        if (HasFailure()) d3d9test::SavePng(m_device, TempPath("../../" + name + ".png"));
    }
};

TEST_F(GlSceneTest, SkyDomeShowsFromInsideAtFullBrightness) {
    const std::string sky = WritePng("sky.png", 0xFF3366CC);
    CSceneSkydome* dome = CSceneSkydome::Create(D3DXVECTOR3(0, -500, 0), D3DXVECTOR3(0, 0, 0),
                                                D3DXVECTOR3(1000, 1500, 1000), sky);
    dome->Update();
    Look(D3DXVECTOR3(0, 2, 5), D3DXVECTOR3(0, 2, 0));
    Frame();
    for (int x : {10, 100, 190}) {
        // All nine sample points across the frame show the sky texture's colour. The dome thus
        // fills the view from inside and is not darkened by lighting with no light.
        for (int y : {10, 75, 140}) EXPECT_TRUE(ColourNear(Pixel(x, y), 0x33, 0x66, 0xCC)) << x << "," << y;
    }
    DWORD lighting = 0;
    m_device->GetRenderState(D3DRS_LIGHTING, &lighting);
    // Lighting is still on after the frame, so drawing the dome unlit left the standing state as
    // the fixture set it.
    EXPECT_EQ(lighting, (DWORD)TRUE);
    Keep("gl_dome");
}

TEST_F(GlSceneTest, FieldBankRisesWhereTheTableSays) {
    const std::string white = WritePng("white.png", 0xFFFFFFFF);
    CSceneField* field =
        CSceneField::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 1, 1000), white);
    // Lighting off so the white texture shows at full value despite there being no light.
    field->SetLightOff(true);
    field->Update();
    // Eye 30 above the floor at the centre, looking level towards +x: the level ray meets the
    // bank where it has risen to 30, a steeper one passes over the crest at 437.5.
    Look(D3DXVECTOR3(0, 30, 0), D3DXVECTOR3(100, 30, 0));
    Frame();
    const float tanHalf = std::tan(D3DX_PI / 8);
    // Maps an upward ray slope to a screen row: slope 0 is row 75 and slope tan(π/8) is row 0.
    // Slope 0.10 gives about row 57 and 0.22 about row 35.
    auto row = [&](float slope) { return (int)std::lround(75.0f - slope / tanHalf * 75.0f); };
    EXPECT_TRUE(ColourNear(Pixel(100, 75), 255, 255, 255)) << "level ray hits the bank";
    EXPECT_TRUE(ColourNear(Pixel(100, row(0.10f)), 255, 255, 255)) << "under the crest";
    // The crest, 100 high at x 437.5, is seen from 30 high at slope 70 / 437.5 = 0.16. So 0.10
    // hits the bank under it and 0.22 passes over it.
    EXPECT_TRUE(ColourNear(Pixel(100, row(0.22f)), 0, 0, 0)) << "over the crest";
    EXPECT_TRUE(ColourNear(Pixel(100, 149), 255, 255, 255)) << "the floor below";

    // Seen from below, the field is culled.
    Look(D3DXVECTOR3(0, -150, 0), D3DXVECTOR3(0, 0, 100));
    Frame();
    // Pixel (100, 40) looks up toward the field from below and must stay the black clear colour.
    EXPECT_TRUE(ColourNear(Pixel(100, 40), 0, 0, 0));
    Keep("gl_field");
}

TEST_F(GlSceneTest, TexturedModelDrawsItsTexture) {
    const std::string red = WritePng("red.png", 0xFFE02010);
    const std::string file = TempPath("wall.x");
    // A quad in the x-y plane from −1 to 1 with normal −z, textured with the red PNG whose path is
    // written into the file.
    std::ofstream(file)
        << "xof 0302txt 0032\n"
           "Mesh {\n 4;\n -1.0;-1.0;0.0;,\n -1.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n 1.0;-1.0;0.0;;\n"
           " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
           " MeshNormals {\n  1;\n  0.0;0.0;-1.0;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n"
           " MeshTextureCoords {\n  4;\n  0.0;1.0;,\n  0.0;0.0;,\n  1.0;0.0;,\n  1.0;1.0;;\n }\n"
           " MeshMaterialList {\n  1;\n  2;\n  0,\n  0;;\n"
           "  Material {\n   1.0;1.0;1.0;1.0;;\n   5.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
           "   TextureFilename {\n    \""
        << red << "\";\n   }\n  }\n }\n}\n";
    CSceneModel* model =
        CSceneModel::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), file);
    model->SetLightOff(true);
    // Drawn at twice its position: (0, 2, 0), facing the camera on -z.
    Look(D3DXVECTOR3(0, 2, -4), D3DXVECTOR3(0, 2, 0));
    Frame();
    // The centre shows the texture's red at full value, while the corner outside the quad keeps
    // the black clear colour.
    EXPECT_TRUE(ColourNear(Pixel(100, 75), 0xE0, 0x20, 0x10));
    EXPECT_TRUE(ColourNear(Pixel(5, 5), 0, 0, 0));
    Keep("gl_model");
}

TEST_F(GlSceneTest, ParticlesAddTheirColourOverNearerGeometry) {
    const std::string white = WritePng("white.png", 0xFFFFFFFF);
    // An 8-slot pool whose particles use the white texture.
    CEffect3DPoly::Init(8, white);
    // An opaque quad nearer the camera than the particle: particles ignore depth.
    CScene3DPoly* wall = CScene3DPoly::Create(D3DXVECTOR3(0, 2, 3), D3DXVECTOR3(D3DX_PI / 2, 0, 0),
                                              D3DXVECTOR3(10, 1, 10), white, 0);
    // Dark grey at 32 so the particle's added colour stays well below saturation.
    wall->SetColor(32, 32, 32, 255);
    wall->SetLightOff(true);
    wall->Update();
    CEffect3DPoly::Create(D3DXVECTOR3(0, 2, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), 1.0f, 100, 50, 0,
                          255, 10, white);
    CEffect3DPoly::Update();
    Look(D3DXVECTOR3(0, 2, 5), D3DXVECTOR3(0, 2, 0));
    Frame(0xFF101010);
    // Additive blend: wall 32 plus particle 100, 50, 0 gives 132, 82, 32. This holds even though
    // the wall at z 3 lies between the eye at z 5 and the particle at z 0.
    EXPECT_TRUE(ColourNear(Pixel(100, 75), 32 + 100, 32 + 50, 32));
    // Away from the particle the wall shows alone and covers the 0x10 clear colour.
    EXPECT_TRUE(ColourNear(Pixel(2, 2), 32, 32, 32));
    DWORD z = 0;
    m_device->GetRenderState(D3DRS_ZENABLE, &z);
    // Depth testing, switched off for the particle draw, is back on afterwards.
    EXPECT_EQ(z, (DWORD)D3DZB_TRUE);
    Keep("gl_particles");
}

}  // namespace
