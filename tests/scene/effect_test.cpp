// The particle pool: slots, life, shrink, move, camera facing, additive draw, reset.
#include <cmath>

#include "scene_fixture.h"

namespace {

// Passed to Init and to every Spawn, so the pool and its particles name one texture file.
const char* const POOL_TEXTURE = "data/TEXTURE/BG/WtoBline.png";

class EffectTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Each test starts from a 512-slot pool. The recorded calls are cleared after Init so each
        // test's call checks see only its own device traffic.
        CEffect3DPoly::Init(512, POOL_TEXTURE);
        d3d9rec::ClearCalls();
    }
    // Spawns with velocity (0, 0.1, 0) and colour 10, 20, 30. One Update therefore lifts a
    // particle by 0.1, and its vertex colour reads 0x..0A141E with alpha in the top byte.
    static void Spawn(float size = 1.0f, int life = 92, int a = 255, D3DXVECTOR3 pos = D3DXVECTOR3(0, 0, 0)) {
        CEffect3DPoly::Create(pos, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0.1f, 0), size, 10, 20, 30, a, life,
                              POOL_TEXTURE);
    }
    // Reads the whole pool buffer, 4 vertices per slot and 4 × EffectNumMax in all. It returns the
    // four vertices of slot i, which start at vertex 4 × i.
    static std::vector<VERTEX_3D> Slot(int i) {
        std::vector<VERTEX_3D> all =
            ReadVertices<VERTEX_3D>(SceneTestAccess::EffectVtxBuff(), 4 * SceneTestAccess::EffectNumMax());
        return std::vector<VERTEX_3D>(all.begin() + 4 * i, all.begin() + 4 * i + 4);
    }
    // Clears the log first so the result holds only this Draw's DrawPrimitive calls, one entry per
    // live particle.
    static std::vector<std::string> DrawnSlots() {
        d3d9rec::ClearCalls();
        CEffect3DPoly::Draw();
        return Calls("DrawPrimitive");
    }
};

TEST_F(EffectTest, InitBuildsIdleSlotsAndOneBuffer) {
    EXPECT_EQ(SceneTestAccess::EffectNumMax(), 512);
    EXPECT_EQ(SceneTestAccess::EffectSlots(), 512u);
    const std::vector<VERTEX_3D> v = Slot(511);
    // An idle slot's colour is opaque black: alpha 0xFF in the top byte, with zero red, green and
    // blue.
    EXPECT_EQ(v[0].diffuse, 0xFF000000u);
    EXPECT_EQ(v[3].tex, D3DXVECTOR2(1, 1));
    EXPECT_EQ(v[2].normal, D3DXVECTOR3(0, 1, 0));
    EXPECT_TRUE(DrawnSlots().empty());
    // The second Uninit runs on an already emptied pool and must leave the zeroed counts and null
    // buffer checked below.
    CEffect3DPoly::Uninit();
    CEffect3DPoly::Uninit();
    EXPECT_EQ(SceneTestAccess::EffectNumMax(), 0);
    EXPECT_EQ(SceneTestAccess::EffectSlots(), 0u);
    EXPECT_EQ(SceneTestAccess::EffectVtxBuff(), nullptr);
    // Operations on an empty pool do nothing.
    Spawn();
    CEffect3DPoly::Update();
    CEffect3DPoly::Reset();
    EXPECT_TRUE(DrawnSlots().empty());
}

TEST_F(EffectTest, ParticleMovesShrinksAndEndsAfterItsLife) {
    Spawn(1.0f, 92);
    CEffect3DPoly::Update();
    // Each Update shrinks the particle by its spawn size / (2 × life). With size 1 and life 92
    // that is 1/184 per frame.
    EXPECT_NEAR(SceneTestAccess::EffectSize(0), 1.0f - 1.0f / 184, 1e-6f);
    EXPECT_TRUE(NearVec(SceneTestAccess::EffectPos(0), D3DXVECTOR3(0, 0.1f, 0)));
    std::vector<VERTEX_3D> v = Slot(0);
    const float s = 1.0f - 1.0f / 184;
    // Corners sit at ± size in x and y: vertex 0 top-left (−s, s) and vertex 3 bottom-right (s,
    // −s).
    EXPECT_TRUE(NearVec(v[0].pos, D3DXVECTOR3(-s, s, 0)));
    EXPECT_TRUE(NearVec(v[3].pos, D3DXVECTOR3(s, -s, 0)));
    // Alpha 255 and the spawn colour 10, 20, 30 pack as 0xFF, 0x0A, 0x14, 0x1E.
    EXPECT_EQ(v[1].diffuse, 0xFF0A141Eu);
    // Frame 1's draw is counted without checking. Frames 2 to 95 each add one when Draw emits
    // anything, so life 92 yields 91 drawn frames.
    int drawn = 1;
    for (int frame = 2; frame <= 95; frame++) {
        CEffect3DPoly::Update();
        if (!DrawnSlots().empty()) drawn++;
    }
    EXPECT_EQ(drawn, 91);  // life 92: drawn on 91 frames
    EXPECT_FALSE(SceneTestAccess::EffectUse(0));
    // It keeps its alpha for its whole life.
    EXPECT_EQ(SceneTestAccess::EffectAlpha(0), 255);
}

TEST_F(EffectTest, LastDrawnSizeAndShortLives) {
    Spawn(1.0f, 92);
    for (int i = 0; i < 91; i++) CEffect3DPoly::Update();
    EXPECT_TRUE(SceneTestAccess::EffectUse(0));
    // After 91 updates the size is 1 − 91/184 = 93/184, and the particle is still live on its last
    // drawn frame.
    EXPECT_NEAR(SceneTestAccess::EffectSize(0), 93.0f / 184, 1e-5f);
    CEffect3DPoly::Reset();

    // Lives of 1, zero and negative all end within the first Update, so nothing is ever drawn for
    // them.
    for (int life : {1, 0, -4}) {
        Spawn(1.0f, life);
        CEffect3DPoly::Update();
        EXPECT_FALSE(SceneTestAccess::EffectUse(0)) << life;
        EXPECT_TRUE(DrawnSlots().empty()) << life;
    }
    Spawn(1.0f, 10, -20);
    CEffect3DPoly::Update();
    // A spawn alpha of −20 reads back as 0 after one Update.
    EXPECT_EQ(SceneTestAccess::EffectAlpha(0), 0);
}

TEST_F(EffectTest, LowestIdleSlotIsTakenAndAFullPoolIgnoresCreate) {
    // Slots 0 to 10 fill in order. Slot 3 alone gets life 2, so only it ends after two Updates.
    for (int i = 0; i < 11; i++) Spawn(1.0f, i == 3 ? 2 : 50);
    CEffect3DPoly::Update();
    CEffect3DPoly::Update();  // slot 3 ends
    EXPECT_FALSE(SceneTestAccess::EffectUse(3));
    Spawn(7.0f, 50);
    // The new particle takes slot 3, the lowest idle slot, rather than slot 11.
    EXPECT_TRUE(SceneTestAccess::EffectUse(3));
    EXPECT_EQ(SceneTestAccess::EffectSize(3), 7.0f);

    // 501 more spawns fill slots 11 to 511, leaving no slot idle.
    for (int i = 11; i < 512; i++) Spawn(1.0f, 50);
    for (int i = 0; i < 512; i++) ASSERT_TRUE(SceneTestAccess::EffectUse(i));
    Spawn(99.0f, 50);
    // The Create on a full pool was dropped: no slot took size 99.
    for (int i = 0; i < 512; i++) ASSERT_NE(SceneTestAccess::EffectSize(i), 99.0f);
}

TEST_F(EffectTest, ResetEndsLiveParticlesAndClearsTheirColour) {
    for (int i = 0; i < 6; i++) Spawn(1.0f, (i == 0 || i == 2 || i == 5) ? 50 : 2);
    CEffect3DPoly::Update();
    CEffect3DPoly::Update();  // slots 1, 3, 4 end
    // Start vertices 0, 8 and 20 are 4 × slot for the live slots 0, 2 and 5. The idle slots
    // between them are skipped.
    ASSERT_EQ(DrawnSlots(), (std::vector<std::string>{"DrawPrimitive(5,0,2)", "DrawPrimitive(5,8,2)",
                                                      "DrawPrimitive(5,20,2)"}));
    const D3DCOLOR idleColour = Slot(1)[0].diffuse;
    d3d9rec::ClearCalls();
    CEffect3DPoly::Reset();
    // Reset clears all live slots under a single Lock of the shared buffer.
    EXPECT_EQ(Calls("Lock").size(), 1u);
    for (int i : {0, 2, 5}) {
        EXPECT_FALSE(SceneTestAccess::EffectUse(i));
        EXPECT_EQ(Slot(i)[3].diffuse, 0u);
    }
    EXPECT_EQ(Slot(1)[0].diffuse, idleColour);  // idle slots are passed over
    CEffect3DPoly::Update();
    EXPECT_TRUE(DrawnSlots().empty());
}

TEST_F(EffectTest, DrawFacesTheCameraAddsWithoutDepthAndRestoresStates) {
    // A camera turned a quarter about y: the facing matrix is the inverse of the view's rotation.
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(10, 0, 0), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    SetCameraView(m_camera, view);
    Spawn(1.0f, 50, 255, D3DXVECTOR3(1, 2, 3));
    CEffect3DPoly::Update();
    d3d9rec::ClearCalls();
    CEffect3DPoly::Draw();
    const std::vector<std::string> calls = d3d9rec::Calls();
    // Three state changes before the draw, five calls for the single particle, then five state
    // restores.
    ASSERT_EQ(calls.size(), 3u + 5u + 5u);
    EXPECT_EQ(calls[0], "SetRenderState(137,0)");
    EXPECT_EQ(calls[1], "SetRenderState(20,2)");
    EXPECT_EQ(calls[2], "SetRenderState(7,0)");
    EXPECT_EQ(calls[4], "SetFVF(338)");
    EXPECT_EQ(calls[5], "SetStreamSource(0,vb1,0,36)");
    EXPECT_EQ(calls[7], "DrawPrimitive(5,0,2)");
    EXPECT_EQ(
        (std::vector<std::string>(calls.begin() + 8, calls.end())),
        (std::vector<std::string>{"SetRenderState(7,1)", "SetRenderState(137,1)", "SetRenderState(171,1)",
                                  "SetRenderState(19,5)", "SetRenderState(20,6)"}));

    // The quad's plane faces the eye: its local -z points back at the camera.
    D3DXMATRIX rotation = view;
    rotation._41 = rotation._42 = rotation._43 = 0;
    D3DXMATRIX facing;
    D3DXMatrixInverse(&facing, nullptr, &rotation);
    D3DXMATRIX world = facing;
    world._41 = 1;
    // y is the spawn height 2 plus one Update's 0.1 velocity.
    world._42 = 2.1f;
    world._43 = 3;
    D3DXMATRIX logged;
    ASSERT_TRUE(ParseTransform(calls[3], &logged));
    EXPECT_TRUE(MatrixNear(logged, world));
    D3DXVECTOR3 toward;
    const D3DXVECTOR3 back(0, 0, -1);
    D3DXVec3TransformNormal(&toward, &back, &world);
    // With the eye at (10, 0, 0) looking at the origin, the quad's local −z maps to +x, pointing
    // toward the eye.
    EXPECT_TRUE(NearVec(toward, D3DXVECTOR3(1, 0, 0)));
}

}  // namespace
