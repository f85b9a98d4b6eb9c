// The screen quad, the flat 3D quad, the cylinder and the sky dome on the recording device.
#include <cmath>

#include "platform/win32/win_testing.h"
#include "scene/scene3dpoly.h"
#include "scene/scenecylinder.h"
#include "scene_fixture.h"

namespace {

using PrimitivesTest = SceneTest;

// Reads the quad's four vertices back from its buffer.
std::vector<VERTEX_2D> Quad2D(CScene2D* quad) {
    return ReadVertices<VERTEX_2D>(SceneTestAccess::VtxBuff(quad), 4);
}

// Compares each corner to within 1e-3 and checks the fixed depth and rhw of a screen vertex.
void ExpectCorners(const std::vector<VERTEX_2D>& v, const float (*xy)[2]) {
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(v[i].pos.x, xy[i][0], 1e-3f) << "vertex " << i;
        EXPECT_NEAR(v[i].pos.y, xy[i][1], 1e-3f) << "vertex " << i;
        EXPECT_EQ(v[i].pos.z, 0.0f);
        EXPECT_EQ(v[i].rhw, 1.0f);
    }
}

TEST_F(PrimitivesTest, ScreenQuadCornersTurnAndScale) {
    // The last argument is the list the quad joins; it ends up at the back of list 6.
    CScene2D* quad =
        CScene2D::Create(D3DXVECTOR3(400, 300, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 50, 0), "", 6);
    EXPECT_EQ(quad->GetKind(), 1);
    EXPECT_EQ(CScene::GetList(6)->back(), quad);
    // Size acts as a half extent: centre (400, 300) and size (100, 50) put the corners 100 to
    // either side and 50 above or below. The corners are ordered top-left, top-right, bottom-left,
    // bottom-right.
    const float flat[4][2] = {{300, 250}, {500, 250}, {300, 350}, {500, 350}};
    ExpectCorners(Quad2D(quad), flat);

    // A quarter turn is clockwise on the screen about the centre.
    quad->SetRot(D3DXVECTOR3(0, 0, D3DX_PI / 2));
    quad->Update();
    // The top-left offset (-100, -50) becomes (+50, -100), which puts that corner at (450, 200).
    const float turned[4][2] = {{450, 200}, {450, 400}, {350, 200}, {350, 400}};
    ExpectCorners(Quad2D(quad), turned);

    // Scale multiplies the offsets along the screen axes, after the turn; size (0, 0) collapses.
    quad->SetRot(D3DXVECTOR3(0, 0, 0));
    quad->SetScale(D3DXVECTOR3(2, 0.5f, 1));
    quad->Update();
    // Offsets (±100, ±50) scaled by (2, 0.5) become (±200, ±25).
    const float scaled[4][2] = {{200, 275}, {600, 275}, {200, 325}, {600, 325}};
    ExpectCorners(Quad2D(quad), scaled);
    quad->SetSize(D3DXVECTOR3(0, 0, 0));
    quad->Update();
    const float point[4][2] = {{400, 300}, {400, 300}, {400, 300}, {400, 300}};
    ExpectCorners(Quad2D(quad), point);
}

TEST_F(PrimitivesTest, ScreenQuadTextureRectAndColourApplyAtUpdate) {
    CScene2D* quad =
        CScene2D::Create(D3DXVECTOR3(10, 10, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 5, 0), "", 0);
    // The rectangle is read as u, v, width, height, so (0.5, 0, 0.5, 1) is the right half of the
    // texture.
    quad->SetTexRect(0.5f, 0, 0.5f, 1);
    quad->CScene::SetColor(255, 0, 0, 128);
    std::vector<VERTEX_2D> v = Quad2D(quad);
    // Before the first update: white, full texture.
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].tex, D3DXVECTOR2(0, 0));
    EXPECT_EQ(v[3].tex, D3DXVECTOR2(1, 1));
    quad->Update();
    v = Quad2D(quad);
    EXPECT_EQ(v[0].tex, D3DXVECTOR2(0.5f, 0));
    EXPECT_EQ(v[1].tex, D3DXVECTOR2(1, 0));
    EXPECT_EQ(v[2].tex, D3DXVECTOR2(0.5f, 1));
    EXPECT_EQ(v[3].tex, D3DXVECTOR2(1, 1));
    // Red 255 with alpha 128 packs as 0x80FF0000, with alpha in the top byte.
    for (const VERTEX_2D& vertex : v) EXPECT_EQ(vertex.diffuse, 0x80FF0000u);
    // Channels keep their low 8 bits.
    quad->CScene::SetColor(256, -1, 0x1234, 255);
    quad->Update();
    // 256 keeps 0, -1 keeps 0xFF and 0x1234 keeps 0x34, so red, green and blue read 00, FF, 34.
    EXPECT_EQ(Quad2D(quad)[2].diffuse, 0xFF00FF34u);
}

TEST_F(PrimitivesTest, ScreenQuadDrawsWithoutTransformOrState) {
    const std::string tex = WritePng("red.png", 0xFFFF0000);
    CScene2D* textured =
        CScene2D::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0), tex, 0);
    CScene2D* plain =
        CScene2D::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0), "", 0);
    // Clearing the log after creation leaves only the two draws. Each draw names its own buffer,
    // and the quad made without a file sets a null texture.
    d3d9rec::ClearCalls();
    textured->Draw();
    plain->Draw();
    EXPECT_EQ(d3d9rec::Calls(),
              (std::vector<std::string>{"SetStreamSource(0,vb1,0,28)", "SetFVF(324)", "SetTexture(0,tex1)",
                                        "DrawPrimitive(5,0,2)", "SetStreamSource(0,vb2,0,28)", "SetFVF(324)",
                                        "SetTexture(0,null)", "DrawPrimitive(5,0,2)"}));
    // Uninit releases the buffer; a second one finds nothing to release.
    d3d9rec::ClearCalls();
    plain->Uninit();
    plain->Uninit();
    EXPECT_EQ(Calls("Release"), (std::vector<std::string>{"Release(vb2)"}));
}

TEST_F(PrimitivesTest, ScreenQuadBufferFailureIsReported) {
    // Makes the device's next vertex buffer creation fail.
    d3d9rec::FailNext("CreateVertexBuffer");
    CScene2D* quad =
        CScene2D::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0), "", 0);
    EXPECT_EQ(win32test::TakeAssertions(), (std::vector<std::string>{"VtxBufferの作成失敗"}));
    d3d9rec::ClearCalls();
    quad->Update();
    quad->Draw();
    // With no buffer, Update and Draw make no device calls at all.
    EXPECT_TRUE(d3d9rec::Calls().empty());
}

TEST_F(PrimitivesTest, FlatQuadFollowsItsOwnColourAndSize) {
    CScene3DPoly* poly =
        CScene3DPoly::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 1, 100), "", 1);
    EXPECT_EQ(poly->GetKind(), 2);
    // Until its first update it has the unit size of Init.
    std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(poly), 4);
    EXPECT_TRUE(NearVec(v[0].pos, D3DXVECTOR3(-0.5f, 0, 0.5f)));
    EXPECT_TRUE(NearVec(v[3].pos, D3DXVECTOR3(0.5f, 0, -0.5f)));
    EXPECT_EQ(v[0].normal, D3DXVECTOR3(0, 0, 1));

    // The quad's own colour 255, 192, 64, 255 is what the vertices take: 0xFFFFC040.
    poly->SetColor(255, 192, 64, 255);
    poly->CScene::SetColor(1, 2, 3, 4);  // the base colour does not show on 3D primitives
    poly->Update();
    v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(poly), 4);
    // For this primitive, size is the full extent: 100 across gives corners at ±50 in the x–z
    // plane, with y = 0.
    const D3DXVECTOR3 corners[4] = {{-50, 0, 50}, {50, 0, 50}, {-50, 0, -50}, {50, 0, -50}};
    const D3DXVECTOR2 tex[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(NearVec(v[i].pos, corners[i])) << i;
        EXPECT_EQ(v[i].tex, tex[i]);
        EXPECT_EQ(v[i].diffuse, 0xFFFFC040u);
        EXPECT_EQ(v[i].normal, D3DXVECTOR3(0, 0, 1));
    }

    // The draw: world transform (scale, then yaw, then move), format, stream, no texture, strip.
    poly->SetRot(D3DXVECTOR3(0, D3DX_PI / 2, 0));
    poly->SetScale(D3DXVECTOR3(2, 1, 1));
    poly->SetPos(D3DXVECTOR3(5, 0, 0));
    d3d9rec::ClearCalls();
    poly->Draw();
    const std::vector<std::string> calls = d3d9rec::Calls();
    ASSERT_EQ(calls.size(), 5u);
    // The expected world matrix is built in the same order, scale times yaw times translation, and
    // compared with the matrix parsed from the first logged call.
    D3DXMATRIX s, r, t, world;
    D3DXMatrixScaling(&s, 2, 1, 1);
    D3DXMatrixRotationYawPitchRoll(&r, D3DX_PI / 2, 0, 0);
    D3DXMatrixTranslation(&t, 5, 0, 0);
    world = s * r * t;
    D3DXMATRIX logged;
    ASSERT_TRUE(ParseTransform(calls[0], &logged));
    EXPECT_TRUE(MatrixNear(logged, world));
    EXPECT_EQ(calls[1], "SetFVF(338)");
    EXPECT_EQ(calls[2], "SetStreamSource(0,vb1,0,36)");
    EXPECT_EQ(calls[3], "SetTexture(0,null)");
    EXPECT_EQ(calls[4], "DrawPrimitive(5,0,2)");
    // Stretched along its own x before the quarter turn: corner (+100, 0, +50) lands at (5 + 50, 0, -100).
    D3DXVECTOR3 corner(50, 0, 50), out;
    D3DXVec3TransformCoord(&out, &corner, &world);
    EXPECT_TRUE(NearVec(out, D3DXVECTOR3(55, 0, -100)));
}

TEST_F(PrimitivesTest, CylinderStripOfOneRow) {
    CSceneCylinder* cylinder =
        CSceneCylinder::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 500, 1000), "");
    EXPECT_EQ(cylinder->GetKind(), 4);
    // The defaults are 32 divisions around and one up, so (32 + 1) × (1 + 1) = 66 vertices and one
    // band of 2 × 33 = 66 indices.
    EXPECT_EQ(*cylinder->GetDivAround(), 32);
    EXPECT_EQ(*cylinder->GetDivUp(), 1);
    EXPECT_EQ(*cylinder->GetNumIndex(), 66);
    const std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(cylinder), 66);
    ASSERT_EQ(v.size(), 66u);
    // Row 0 at the plain height 1, row 1 one row height lower, radius 1000.
    EXPECT_TRUE(NearVec(v[0].pos, D3DXVECTOR3(1000, 1, 0)));
    EXPECT_TRUE(NearVec(v[33].pos, D3DXVECTOR3(1000, -499, 0)));
    // A quarter of the way round, vertex 8 of 32 lies at (0, 1, 1000).
    EXPECT_TRUE(NearVec(v[8].pos, D3DXVECTOR3(0, 1, 1000), 1e-2f));
    // The 33rd vertex of a row repeats the first in position but carries u = 1, so the texture
    // wraps round without a jump.
    EXPECT_TRUE(NearVec(v[32].pos, v[0].pos, 1e-2f));
    EXPECT_EQ(v[32].tex.x, 1.0f);
    EXPECT_EQ(v[0].tex.x, 0.0f);
    // Vertex 40 is in the lower row and has v = 1, and its normal points up.
    EXPECT_EQ(v[40].tex.y, 1.0f);
    EXPECT_EQ(v[40].normal, D3DXVECTOR3(0, 1, 0));

    const std::vector<WORD> idx = ReadIndices(SceneTestAccess::IdxBuff(cylinder), 66);
    ASSERT_EQ(idx.size(), 66u);
    // The strip pairs each upper-row vertex m with the vertex below it, 33 + m.
    for (int m = 0; m <= 32; m++) {
        EXPECT_EQ(idx[2 * m], m);
        EXPECT_EQ(idx[2 * m + 1], 33 + m);
    }

    d3d9rec::ClearCalls();
    cylinder->Draw();
    EXPECT_EQ(Calls("DrawIndexedPrimitive"),
              (std::vector<std::string>{"DrawIndexedPrimitive(5,0,0,66,0,64)"}));
    EXPECT_EQ(Calls("SetTexture"), (std::vector<std::string>{"SetTexture(0,null)"}));
    EXPECT_EQ(Calls("SetIndices"), (std::vector<std::string>{"SetIndices(ib1)"}));
}

TEST_F(PrimitivesTest, CylinderBandsJoinWithDegenerates) {
    CSceneCylinder* cylinder = new CSceneCylinder(4);
    cylinder->Init();
    // 4 around and 2 up give 5 × 3 = 15 vertices and two bands of 10 indices, joined by two
    // repeated ones for 22 in all.
    ASSERT_EQ(cylinder->MakeVertex(m_device, 4, 2), S_OK);
    EXPECT_EQ(*cylinder->GetNumIndex(), 22);
    // Between the bands, 9 closes the first band and 5 opens the second; the repeats make
    // zero-area triangles that join the two strips.
    EXPECT_EQ(ReadIndices(SceneTestAccess::IdxBuff(cylinder), 22),
              (std::vector<WORD>{0, 5, 1, 6, 2, 7, 3, 8, 4, 9, 9, 5, 5, 10, 6, 11, 7, 12, 8, 13, 9, 14}));
    // Divisions that give no strip are refused rather than sizing a buffer by a negative count.
    EXPECT_EQ(cylinder->MakeVertex(m_device, 0, 1), E_FAIL);
    EXPECT_EQ(cylinder->MakeVertex(m_device, 4, 0), E_FAIL);
    // A 300 by 300 division is refused as well.
    EXPECT_EQ(cylinder->MakeVertex(m_device, 300, 300), E_FAIL);
}

TEST_F(PrimitivesTest, SkyDomeMeshAndUnlitDraw) {
    const std::string tex = WritePng("sky.png", 0xFF3366CC);
    CSceneSkydome* dome = CSceneSkydome::Create(D3DXVECTOR3(0, -500, 0), D3DXVECTOR3(0, 0, 0),
                                                D3DXVECTOR3(1000, 1500, 1000), tex);
    EXPECT_EQ(dome->GetKind(), 6);
    EXPECT_EQ(dome->GetType(), 0);
    // 33 vertices per row over 17 rows give 561. 16 bands of 66 indices, plus 2 joining indices in
    // each of the 15 gaps, give 1056 + 30 = 1086.
    ASSERT_EQ(SceneTestAccess::DomeVertexCount(dome), 561);
    ASSERT_EQ(SceneTestAccess::DomeIndexCount(dome), 1086);
    const std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(dome), 561);
    ASSERT_EQ(v.size(), 561u);
    // The vertices lie at unit radius, and the first sits at (0, 0, -1).
    EXPECT_TRUE(NearVec(v[0].pos, D3DXVECTOR3(0, 0, -1)));
    // Row 8, the middle of the 17, collapses to the top point (0, 1, 0) in every column.
    for (int j = 0; j <= 32; j++) EXPECT_TRUE(NearVec(v[33 * 8 + j].pos, D3DXVECTOR3(0, 1, 0))) << j;
    for (int i = 0; i <= 16; i++) {
        // Row i matches row 16 − i shifted by 16 columns, so the rows past the top run back down
        // the far side.
        for (int j = 0; j <= 16; j++) {
            EXPECT_TRUE(NearVec(v[33 * i + j].pos, v[33 * (16 - i) + j + 16].pos)) << i << "," << j;
        }
    }
    EXPECT_EQ(v[33 * 16 + 32].tex, D3DXVECTOR2(0.5f, 2.0f));
    EXPECT_EQ(v[5].normal, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(v[5].diffuse, 0xFFFFFFFFu);
    const std::vector<WORD> idx = ReadIndices(SceneTestAccess::DomeIdxBuff(dome), 1086);
    EXPECT_EQ((std::vector<WORD>(idx.begin(), idx.begin() + 4)), (std::vector<WORD>{33, 0, 34, 1}));
    // The final index, 33 × 15 + 32 = 527, is the last column of row 15.
    EXPECT_EQ(idx[1085], 33 * 15 + 32);

    for (int n = 0; n < 10; n++) dome->Update();
    // Each Update turns the dome 0.0001 about y, so ten updates give 0.001.
    EXPECT_NEAR(dome->GetRot()->y, 10 * 0.0001f, 1e-7f);

    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    d3d9rec::ClearCalls();
    dome->Draw();
    const std::vector<std::string> calls = d3d9rec::Calls();
    // The draw makes eight calls: a render state set before the transform, texture and indexed
    // draw, then the same state set again at the end, to 0 first and to 1 last.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0], "SetRenderState(137,0)");
    EXPECT_EQ(calls[1].rfind("SetTransform(256,", 0), 0u);
    EXPECT_EQ(calls[4], "SetTexture(0,tex1)");
    // 1086 indices give 1084 triangles.
    EXPECT_EQ(calls[6], "DrawIndexedPrimitive(5,0,0,561,0,1084)");
    EXPECT_EQ(calls[7], "SetRenderState(137,1)");
}

TEST_F(PrimitivesTest, SkyDomeOddAndDegenerateDivisions) {
    CSceneSkydome* dome = new CSceneSkydome(4);
    ASSERT_EQ(dome->MakeVertex(m_device, 5, 4), S_OK);
    EXPECT_EQ(SceneTestAccess::DomeVertexCount(dome), 3 * 5);
    const std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(dome), 15);
    // rows = 2, but the latitude step is still a fifth of a turn.
    const float theta = 2 * 6.2831855f / 5;
    EXPECT_NEAR(v[0].pos.y, std::sin(theta), 1e-5f);
    // One division around, or none up, is refused.
    EXPECT_EQ(dome->MakeVertex(m_device, 1, 32), E_FAIL);
    EXPECT_EQ(dome->MakeVertex(m_device, 32, 0), E_FAIL);
}

}  // namespace
