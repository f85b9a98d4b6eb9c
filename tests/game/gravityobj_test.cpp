// The falling object: falling, landing, resting and waking as numbers.
#include "framework/modelmanager.h"
#include "framework/renderer.h"
#include "game_fixture.h"
#include "scene/scenefield.h"

namespace {

using A = GameTestAccess;

const char FIXTURE_MODEL[] = "tests/game/fixtures/twotone.x";

class GravityObjTest : public ManagerFixture {
protected:
    static CSceneField* MakeField(float height = 0.0f, int priority = 4) {
        // Priority 4 uses Create. Any other priority builds the field by hand, so a test can put a
        // field in a different scene list.
        if (priority == 4) {
            return CSceneField::Create(D3DXVECTOR3(0, height, 0), D3DXVECTOR3(0, 0, 0),
                                       D3DXVECTOR3(1000, 1, 1000), "");
        }
        // A field in another list, built the way Create builds one.
        CSceneField* field = new CSceneField(priority);
        field->Init();
        field->SetPos(D3DXVECTOR3(0, height, 0));
        field->SetSize(D3DXVECTOR3(1000, 1, 1000));
        field->MakeVertex(CRenderer::GetDevice());
        return field;
    }
    static CGravityObj* MakeObj(const D3DXVECTOR3& pos) {
        return CGravityObj::Create(pos, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), FIXTURE_MODEL);
    }
};

TEST_F(GravityObjTest, CreateStartsFallingInListFour) {
    CGravityObj* obj = MakeObj(D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(ScenesOf<CGravityObj>(4).size(), 1u);
    // Type 3, where the enemy reports 2; both report kind 3.
    EXPECT_EQ(obj->GetType(), 3);
    EXPECT_EQ(obj->GetKind(), 3);
    EXPECT_EQ(*obj->GetPos(), D3DXVECTOR3(1, 2, 3));
    EXPECT_TRUE(A::Fall(obj));
    EXPECT_EQ(A::RestHeight(obj), 0.0f);
    EXPECT_EQ(CManager::GetModelManager()->GetMaterials(FIXTURE_MODEL)[1].pTextureFilename, nullptr);
}

TEST_F(GravityObjTest, FallsFasterEveryFrameAndComesToRestExactlyOnTheSurface) {
    MakeField();
    CGravityObj* obj = MakeObj(D3DXVECTOR3(0, 0.95f, 0));
    // move.y drops by 0.1 each update: steps of -0.1, -0.2 and -0.3 give 0.85, 0.65 and 0.35. The
    // fourth step, -0.4, would reach -0.05 and is stopped at the surface.
    const float expected[] = {0.85f, 0.65f, 0.35f, 0.0f};
    for (float y : expected) {
        obj->Update();
        EXPECT_NEAR(obj->GetPos()->y, y, 1e-5f);
    }
    EXPECT_FALSE(A::Fall(obj));
    EXPECT_EQ(A::Move(obj).y, 0.0f);
    EXPECT_EQ(A::RestHeight(obj), 0.0f);
    // Once resting it no longer falls, and y stays exactly 0.
    obj->Update();
    EXPECT_EQ(obj->GetPos()->y, 0.0f);
}

TEST_F(GravityObjTest, PlacedOnTheSurfaceItStillFallsOnceAndLandsInTheSameUpdate) {
    MakeField();
    CGravityObj* obj = MakeObj(D3DXVECTOR3(0, 0, 0));
    // Starting on the surface, the first update still drops it by 0.1 and lands it back at 0
    // within the same call.
    obj->Update();
    EXPECT_EQ(obj->GetPos()->y, 0.0f);
    EXPECT_FALSE(A::Fall(obj));
}

TEST_F(GravityObjTest, SidewaysMovesKeepItRestingAtItsOldHeight) {
    MakeField();
    CGravityObj* obj = MakeObj(D3DXVECTOR3(0, 0, 0));
    obj->Update();
    ASSERT_FALSE(A::Fall(obj));
    // Over the bank the ground is at 100, but only a change of y wakes it.
    obj->SetPos(D3DXVECTOR3(437.5f, 0, 0));
    // Only x changed, so the object stays asleep at its old height of 0, below the bank's surface.
    obj->Update();
    EXPECT_EQ(obj->GetPos()->y, 0.0f);
    EXPECT_FALSE(A::Fall(obj));
}

TEST_F(GravityObjTest, RaisedAboveItsRestHeightItFallsFromRest) {
    MakeField();
    CGravityObj* obj = MakeObj(D3DXVECTOR3(0, 0, 0));
    obj->Update();
    obj->SetPos(D3DXVECTOR3(0, 5, 0));
    // Raising y wakes it, and falling restarts from move.y 0, so y drops 0.1 and then 0.2: from 5
    // to 4.9 to 4.7.
    obj->Update();
    EXPECT_TRUE(A::Fall(obj));
    EXPECT_FLOAT_EQ(obj->GetPos()->y, 4.9f);
    obj->Update();
    EXPECT_FLOAT_EQ(obj->GetPos()->y, 4.7f);
}

TEST_F(GravityObjTest, OffTheFieldItRestsAtHeightZero) {
    MakeField();
    CGravityObj* obj = MakeObj(D3DXVECTOR3(600, 0.25f, 0));
    // At x 600 no field surface is found, so height 0 is the floor. The object goes from 0.25 to
    // 0.15, then to -0.05, which stops at 0 on the second update; the third update keeps it there.
    for (int i = 0; i < 3; ++i) obj->Update();
    EXPECT_EQ(obj->GetPos()->y, 0.0f);
    EXPECT_FALSE(A::Fall(obj));
}

TEST_F(GravityObjTest, FallingSpeedHasNoLimit) {
    CGravityObj* obj = MakeObj(D3DXVECTOR3(0, 100000, 0));
    // Two hundred steps of 0.1 give -20. The total drop is 0.1 * (1 + ... + 200) = 2010, so a
    // start at 100000 stays far above height 0 throughout.
    for (int i = 0; i < 200; ++i) obj->Update();
    EXPECT_NEAR(A::Move(obj).y, -20.0f, 1e-3f);
}

TEST_F(GravityObjTest, LandingEndsTheScanOfItsOwnListOnly) {
    // Two fields in one list: the first that lifts it ends that list.
    MakeField(0.0f);
    MakeField(50.0f);
    CGravityObj* obj = MakeObj(D3DXVECTOR3(0, 0.05f, 0));
    // Falling to -0.05, the field at 0 lifts it to 0 and ends the list-4 scan, so the field at 50
    // behind it in the same list is never reached.
    obj->Update();
    EXPECT_EQ(obj->GetPos()->y, 0.0f);
    EXPECT_EQ(A::RestHeight(obj), 0.0f);

    // A field in a later list still lifts it, and its rest height follows.
    CScene::ReleaseAll();
    MakeField(0.0f);
    MakeField(50.0f, 6);
    obj = MakeObj(D3DXVECTOR3(0, 0.05f, 0));
    obj->Update();
    // The field at 50 sits in list 6, which is scanned after list 4. It lifts the object again
    // after the field at 0 did, and the rest height ends at 50.
    EXPECT_NEAR(obj->GetPos()->y, 50.0f, 1e-4f);
    EXPECT_NEAR(A::RestHeight(obj), 50.0f, 1e-4f);
    EXPECT_FALSE(A::Fall(obj));
}

}  // namespace
