// The gauge bar: three quads, value changes with their edges, the lag that trails decreases.
#include "platform/win32/win_testing.h"
#include "scene_fixture.h"

namespace {

class BarTest : public SceneTest {
protected:
    CBar2D* MakeBar() { return CBar2D::Create(400, 50, 100, 10, 255, 0, 0, 255, 100, "hp", 6); }
    static D3DXVECTOR3 Size(CBar2D* bar, int i) { return *SceneTestAccess::BarQuad(bar, i)->GetSize(); }
    static D3DXVECTOR3 Pos(CBar2D* bar, int i) { return *SceneTestAccess::BarQuad(bar, i)->GetPos(); }
    static D3DCOLOR Colour(CBar2D* bar, int i) {
        SceneTestAccess::BarQuad(bar, i)->Update();
        return ReadVertices<VERTEX_2D>(SceneTestAccess::VtxBuff(SceneTestAccess::BarQuad(bar, i)), 1)[0]
            .diffuse;
    }
};

TEST_F(BarTest, CreatesFrameLagAndValueQuads) {
    CBar2D* bar = MakeBar();
    EXPECT_EQ(CScene::GetList(6)->size(), 3u);
    EXPECT_EQ(Size(bar, 0), D3DXVECTOR3(102, 12, 0));
    EXPECT_EQ(Size(bar, 1), D3DXVECTOR3(100, 10, 0));
    EXPECT_EQ(Size(bar, 2), D3DXVECTOR3(100, 10, 0));
    for (int i = 0; i < 3; i++) EXPECT_EQ(Pos(bar, i), D3DXVECTOR3(400, 50, 0));
    EXPECT_EQ(Colour(bar, 0), 0xFF020000u);
    EXPECT_EQ(Colour(bar, 1), 0xFF7F0000u);
    EXPECT_EQ(Colour(bar, 2), 0xFFFF0000u);
    CBar2D* other = CBar2D::Create(0, 0, 10, 10, 200, 99, 100, 128, 1, "mp", 6);
    EXPECT_EQ(Colour(other, 0), 0x80020001u);  // 100 x 0.01 is 1, 99 x 0.01 truncates to 0
    EXPECT_EQ(Colour(other, 1), 0x80643132u);
}

TEST_F(BarTest, DecreaseKeepsTheLeftEdgeAndTheLagTrails) {
    CBar2D* bar = MakeBar();
    CBar2D::AddValue(-10, "hp");
    EXPECT_NEAR(Size(bar, 2).x, 89.8f, 1e-4f);
    EXPECT_NEAR(Pos(bar, 2).x, 389.8f, 1e-4f);
    EXPECT_NEAR(Pos(bar, 2).x - Size(bar, 2).x, 300.0f, 1e-3f);
    EXPECT_EQ(Size(bar, 1).x, 100.0f);
    for (int i = 1; i <= 20; i++) {
        CBar2D::UpdateAll();
        EXPECT_NEAR(Size(bar, 1).x, 100.0f - 0.5f * i, 1e-4f) << i;
        EXPECT_NEAR(Pos(bar, 1).x - Size(bar, 1).x, 300.0f, 1e-3f) << i;
    }
    CBar2D::UpdateAll();
    EXPECT_EQ(Size(bar, 1), Size(bar, 2));
    EXPECT_EQ(Pos(bar, 1), Pos(bar, 2));
    // Adding 0 changes nothing; an unknown name does nothing.
    CBar2D::AddValue(0, "hp");
    CBar2D::AddValue(50, "nobody");
    EXPECT_NEAR(Size(bar, 2).x, 89.8f, 1e-4f);
}

TEST_F(BarTest, FullEmptyAndGrowingFromEmpty) {
    CBar2D* bar = MakeBar();
    CBar2D::AddValue(1000, "hp");
    EXPECT_EQ(Size(bar, 1), D3DXVECTOR3(102, 12, 0));
    EXPECT_EQ(Size(bar, 2), D3DXVECTOR3(102, 12, 0));
    EXPECT_EQ(Pos(bar, 2), D3DXVECTOR3(400, 50, 0));
    CBar2D::AddValue(-1000, "hp");
    EXPECT_EQ(Size(bar, 1), D3DXVECTOR3(0, 12, 0));
    EXPECT_EQ(Size(bar, 2), D3DXVECTOR3(0, 12, 0));
    CBar2D::AddValue(10, "hp");
    EXPECT_NEAR(Size(bar, 2).x, 10.2f, 1e-4f);
    EXPECT_NEAR(Pos(bar, 2).x, 410.2f, 1e-4f);
    CBar2D::UpdateAll();
    EXPECT_EQ(Size(bar, 1), Size(bar, 2));
    EXPECT_EQ(Pos(bar, 1), Pos(bar, 2));
}

// A bar whose max is 0 has no scale: no added value, of either sign or 0,
// moves its bars.
TEST_F(BarTest, BarWithMaxZeroStaysAsMade) {
    CBar2D* bar = CBar2D::Create(400, 50, 100, 10, 255, 0, 0, 255, 0, "zero", 6);
    for (float value : {10.0f, -10.0f, 0.0f}) {
        SCOPED_TRACE(value);
        CBar2D::AddValue(value, "zero");
        CBar2D::UpdateAll();
        for (int i = 1; i < 3; i++) {
            EXPECT_EQ(Size(bar, i), D3DXVECTOR3(100, 10, 0));
            EXPECT_EQ(Pos(bar, i), D3DXVECTOR3(400, 50, 0));
        }
    }
}

TEST_F(BarTest, RegistryOperations) {
    CBar2D::UpdateAll();
    CBar2D::DrawAll();
    CBar2D::UninitAll();
    CBar2D* first = MakeBar();
    CBar2D* second = MakeBar();
    EXPECT_EQ(win32test::TakeAssertions(),
              (std::vector<std::string>{"umapBar2Dに既に同名のパスが存在します"}));
    EXPECT_EQ(SceneTestAccess::BarCount(), 1u);
    CBar2D::AddValue(-50, "hp");
    EXPECT_EQ(Size(first, 2).x, 100.0f);  // the earlier bar is no longer reached by name
    EXPECT_LT(Size(second, 2).x, 100.0f);
    delete first;  // its caller still owns it

    // Drawn by the lists and once more by DrawAll.
    d3d9rec::ClearCalls();
    CBar2D::DrawAll();
    EXPECT_EQ(Calls("DrawPrimitive").size(), 3u);

    // UninitAll releases the quads' buffers and leaves them in their list until the scenes go.
    d3d9rec::ClearCalls();
    CBar2D::UninitAll();
    EXPECT_EQ(Calls("Release").size(), 3u);
    EXPECT_EQ(SceneTestAccess::BarCount(), 0u);
    EXPECT_EQ(CScene::GetList(6)->size(), 6u);
    CBar2D::UninitAll();
    CScene::ReleaseAll();
    EXPECT_TRUE(CScene::GetList(6)->empty());
}

}  // namespace
