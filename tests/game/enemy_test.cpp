// The wandering enemy: its pushes, turns, hops, friction and landing as
// numbers, with rand() steered through its seed.
#include <cmath>
#include <cstdlib>
#include <functional>

#include "framework/modelmanager.h"
#include "framework/texmanager.h"
#include "game_fixture.h"
#include "scene/scenefield.h"

namespace {

using A = GameTestAccess;

const char FIXTURE_MODEL[] = "tests/game/fixtures/twotone.x";
// The yaw change one push makes, as the push test expects it: added when the push points towards
// -x, subtracted towards +x.
const float TURN = 0.06283185f;

// What one enemy update draws from rand(), in order.
struct Draws {
    bool push = false;
    // Each angle is rand() % 720 times 0.01, so it lies in 0 to 7.19; both stay 0 on a frame
    // without a push.
    float angleX = 0.0f, angleY = 0.0f;
    bool hop = false;
};

Draws NextDraws() {
    Draws d;
    d.push = rand() % 200 == 0;
    // The angle draws are taken only on a push, so the hop draw is the second rand() value on a
    // quiet frame and the fourth after a push. The chances are 1 in 200 for a push and 1 in 180
    // for a hop.
    if (d.push) {
        d.angleX = static_cast<float>(rand() % 720) * 0.01f;
        d.angleY = static_cast<float>(rand() % 720) * 0.01f;
    }
    d.hop = rand() % 180 == 0;
    return d;
}

// A seed whose first update draws what `wanted` accepts.
unsigned FindSeed(const std::function<bool(const Draws&)>& wanted) {
    // Seeds start at 1 because 0 is the not-found result. Each try reseeds, so srand with the
    // returned seed right before Update replays exactly the draws that passed.
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        srand(seed);
        if (wanted(NextDraws())) return seed;
    }
    return 0;
}

class EnemyTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // A seed with neither push nor hop, so Update in most tests is deterministic and only
        // friction, gravity and landing act.
        quiet_ = FindSeed([](const Draws& d) { return !d.push && !d.hop; });
        ASSERT_NE(quiet_, 0u);
    }
    static void MakeField(float height = 0.0f) {
        CSceneField::Create(D3DXVECTOR3(0, height, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 1, 1000), "");
    }
    static CEnemy* MakeEnemy(const D3DXVECTOR3& pos, float yaw = 0.0f) {
        return CEnemy::Create(pos, D3DXVECTOR3(0, yaw, 0), D3DXVECTOR3(1, 1, 1), FIXTURE_MODEL);
    }
    unsigned quiet_ = 0;
};

TEST_F(EnemyTest, LineSideTellsWhichSideOfTheLineAPointIsOn) {
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(0, 0, 0));
    struct Case {
        float ax, az, bx, bz, px, pz;
        int side;
    };
    // The expected sides follow the sign of (bx-ax)(pz-az) - (bz-az)(px-ax): positive gives 1,
    // negative 2, zero 0. For a=(1,1), b=(2,2), p=(1,3) that is 1*2 - 1*0 = 2, so side 1.
    // Collinear points beyond the segment's ends, such as (7,7) or (0,5), still give 0.
    const Case cases[] = {
        {0, 0, 0, 1, -1, 0, 1}, {0, 0, 0, 1, 1, 0, 2}, {0, 0, 0, 1, 0, 5, 0}, {0, 0, 0, 1, 0, -5, 0},
        {1, 1, 2, 2, 1, 3, 1},  {1, 1, 2, 2, 3, 1, 2}, {1, 1, 2, 2, 7, 7, 0}, {0, 0, 1, 0, 0, -1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enemy->LineSide(c.ax, c.az, c.bx, c.bz, c.px, c.pz), c.side)
            << c.px << "," << c.pz << " against " << c.ax << "," << c.az << " -> " << c.bx << "," << c.bz;
    }
}

TEST_F(EnemyTest, CreatePlacesAnEnemyInListFourAndLoadsItsModel) {
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(1, 2, 3), 0.5f);
    EXPECT_EQ(ScenesOf<CEnemy>(4).size(), 1u);
    EXPECT_EQ(enemy->GetType(), 2);
    EXPECT_EQ(enemy->GetKind(), 3);
    EXPECT_EQ(*enemy->GetPos(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(*enemy->GetRot(), D3DXVECTOR3(0, 0.5f, 0));
    EXPECT_EQ(enemy->GetFileName(), FIXTURE_MODEL);
    EXPECT_FLOAT_EQ(A::Friction(enemy), 0.8f);
    EXPECT_EQ(A::Move(enemy), D3DXVECTOR3(0, 0, 0));

    CModelManager* models = CManager::GetModelManager();
    ASSERT_EQ(models->GetNumMaterials(FIXTURE_MODEL), 2);
    D3DXMATERIAL* materials = models->GetMaterials(FIXTURE_MODEL);
    ASSERT_NE(materials[0].pTextureFilename, nullptr);
    EXPECT_NE(CManager::GetTexManager()->Get(materials[0].pTextureFilename), nullptr);
    EXPECT_EQ(materials[1].pTextureFilename, nullptr);  // the empty name is cleared
    // No assertion was raised while loading the model and its texture.
    EXPECT_TRUE(win32test::TakeAssertions().empty());
}

TEST_F(EnemyTest, MissingModelIsReportedAndTheEnemyStillWorks) {
    CEnemy* enemy = CEnemy::Create(D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1),
                                   "tests/game/fixtures/missing.x");
    // Loading the missing file raises an assertion, but the enemy is still made and can update and
    // draw.
    EXPECT_FALSE(win32test::TakeAssertions().empty());
    srand(quiet_);
    enemy->Update();
    enemy->Draw();
    // Without a field nothing lands it: move.y goes from 0 to -0.1, so y falls from 5 to 4.9.
    EXPECT_FLOAT_EQ(enemy->GetPos()->y, 4.9f);
}

TEST_F(EnemyTest, QuietUpdateOnlyAppliesFrictionAndGravity) {
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(0, 50, 0), 0.3f);
    A::Move(enemy) = D3DXVECTOR3(1.0f, 0.5f, 2.0f);
    srand(quiet_);
    // Friction scales only x and z by 0.8; y instead loses 0.1, so 0.5 becomes 0.4. The position
    // then moves by the new velocity: 50 + 0.4 = 50.4.
    enemy->Update();
    EXPECT_FLOAT_EQ(A::Move(enemy).x, 0.8f);
    EXPECT_FLOAT_EQ(A::Move(enemy).y, 0.4f);
    EXPECT_FLOAT_EQ(A::Move(enemy).z, 1.6f);
    EXPECT_FLOAT_EQ(enemy->GetPos()->x, 0.8f);
    EXPECT_FLOAT_EQ(enemy->GetPos()->y, 50.4f);
    EXPECT_FLOAT_EQ(enemy->GetPos()->z, 1.6f);
    EXPECT_FLOAT_EQ(enemy->GetRot()->y, 0.3f);  // no push, no turn
}

TEST_F(EnemyTest, PushAddsToTheVelocityBeforeFrictionAndTurnsAwayFromIt) {
    const unsigned seed = FindSeed([](const Draws& d) { return d.push && !d.hop; });
    ASSERT_NE(seed, 0u);
    // Replays the seed to learn the push the enemy will draw, then reseeds below so the enemy's
    // own Update draws the same values.
    srand(seed);
    const Draws draws = NextDraws();
    const D3DXVECTOR3 push(std::cos(draws.angleX) * 5.0f, 0.0f, std::sin(draws.angleY) * 5.0f);

    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(0, 50, 0));
    A::Move(enemy) = D3DXVECTOR3(0.5f, 0.0f, 0.0f);
    srand(seed);
    enemy->Update();

    // The push is added before friction: x = 0.8 * (0.5 + push.x), z = 0.8 * push.z, while y takes
    // only the -0.1 of gravity.
    EXPECT_NEAR(A::Move(enemy).x, 0.8f * (0.5f + push.x), 1e-5f);
    EXPECT_NEAR(A::Move(enemy).z, 0.8f * push.z, 1e-5f);
    EXPECT_NEAR(A::Move(enemy).y, -0.1f, 1e-6f);
    // At yaw 0 a push towards -x turns the yaw up, towards +x down.
    const float turn = push.x < 0 ? TURN : (push.x > 0 ? -TURN : 0.0f);
    EXPECT_FLOAT_EQ(enemy->GetRot()->y, turn);
    // Each component is at most 5 in size, so the push is never longer than 5 * sqrt(2).
    EXPECT_LE(std::hypot(push.x, push.z), 5.0f * std::sqrt(2.0f));
}

TEST_F(EnemyTest, HopRisesNinetyHundredthsOnItsFrame) {
    const unsigned seed = FindSeed([](const Draws& d) { return !d.push && d.hop; });
    ASSERT_NE(seed, 0u);
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(2, 10, 3));
    srand(seed);
    enemy->Update();
    // The hop leaves move.y at 0.9 after the frame's gravity. No field exists, so y goes from 10
    // straight to 10.9.
    EXPECT_FLOAT_EQ(A::Move(enemy).y, 0.9f);
    EXPECT_FLOAT_EQ(enemy->GetPos()->y, 10.9f);
}

TEST_F(EnemyTest, LandsOnTheSurfaceAndIsNeverLeftBelowIt) {
    MakeField();
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(0, 0.05f, 0));
    srand(quiet_);
    // Starting 0.05 above the field, gravity would take it to -0.05; the landing puts it back at 0
    // and clears move.y.
    enemy->Update();
    EXPECT_FLOAT_EQ(enemy->GetPos()->y, 0.0f);
    EXPECT_EQ(A::Move(enemy).y, 0.0f);

    // On the bank the surface is higher.
    CEnemy* high = MakeEnemy(D3DXVECTOR3(437.5f, 99.0f, 0));
    srand(quiet_);
    high->Update();
    // At x 437.5 the field's surface is at 100, so an enemy at 99 is lifted onto it.
    EXPECT_NEAR(high->GetPos()->y, 100.0f, 1e-3f);
}

TEST_F(EnemyTest, HopsNearThePlayersCarUnlessALaterFieldLandsIt) {
    struct Case {
        bool fieldFirst;
        float startY;
        float expectedMoveY;
    };
    // Field first: the hop from the car test stands. Car first: the field
    // below then lands the enemy and takes the hop back.
    for (const Case& c : {Case{true, 1.0f, 0.9f}, Case{false, 0.05f, 0.0f}}) {
        SCOPED_TRACE(c.fieldFirst ? "field first" : "car first");
        // The scene lists and cars are cleared on each pass, so the second case starts from
        // nothing the first one made.
        CScene::ReleaseAll();
        CCar::ReleaseAll();
        if (c.fieldFirst) MakeField();
        CPlayer* player = CPlayer::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "player");
        if (!c.fieldFirst) MakeField();
        // At x 3 the enemy is within reach of the player's car at the origin; at x 10.5 in the
        // next test it is not.
        CEnemy* enemy = MakeEnemy(D3DXVECTOR3(3, c.startY, 0));
        srand(quiet_);
        enemy->Update();
        EXPECT_NEAR(A::Move(enemy).y, c.expectedMoveY, 1e-6f);
        delete player;
    }
}

TEST_F(EnemyTest, FarFromTheCarThereIsNoHop) {
    CPlayer* player = CPlayer::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "player");
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(10.5f, 1, 0));
    srand(quiet_);
    enemy->Update();
    // No hop at x 10.5: only gravity acts, leaving move.y at -0.1.
    EXPECT_NEAR(A::Move(enemy).y, -0.1f, 1e-6f);
    delete player;
}

TEST_F(EnemyTest, EveryCarBodyRunsTheTestAgainstThePlayersCar) {
    CPlayer* player = CPlayer::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "player");
    CCar::Create(D3DXVECTOR3(300, 1, 300), D3DXVECTOR3(0, 0, 0), "far away");
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(3, 1, 0));
    srand(quiet_);
    enemy->Update();
    // 1.9 is one more than the single-car 0.9. The far car's body at (300,1,300) also runs the
    // near test against the player's car, so the hop is applied twice.
    EXPECT_NEAR(A::Move(enemy).y, 1.9f, 1e-5f);
    delete player;
}

TEST_F(EnemyTest, CarBodyWithoutAPlayersCarIsPassedOver) {
    CPlayer* player = CPlayer::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "player");
    CCar::ReleaseAll();  // the body stays in the lists
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(3, 1, 0));
    srand(quiet_);
    enemy->Update();
    // With the cars released, the body left in the lists finds no player's car, and no hop
    // happens.
    EXPECT_NEAR(A::Move(enemy).y, -0.1f, 1e-6f);
    delete player;
}

TEST_F(EnemyTest, EnemiesWanderThroughTheSceneLists) {
    MakeField();
    // Frames runs the manager's update and draw, and this test needs a mode set for them.
    CManager::SetMode(new CModeResult);  // any mode, to run frames
    CEnemy* enemy = MakeEnemy(D3DXVECTOR3(0, 5, 0));
    // No seed is set here, so pushes and hops come as rand() gives them; the check below must hold
    // for any sequence.
    Frames(400);
    // Still on the field, never below its surface.
    bool onField = false;
    std::vector<CSceneField*> field = ScenesOf<CSceneField>(4);
    ASSERT_EQ(field.size(), 1u);
    const float ground = field[0]->GetHeight(*enemy->GetPos(), &onField);
    // Off the field, 0 is taken as the floor.
    EXPECT_GE(enemy->GetPos()->y, onField ? ground : 0.0f);
}

}  // namespace
