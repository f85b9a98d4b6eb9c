// The player's keys, their order against the car's physics step, the debug
// row and the figure.
#include <cmath>

#include "framework/debugstr.h"
#include "game_fixture.h"
#include "scene/scenefield.h"
#include "scene/scenemodel.h"

namespace {

using A = GameTestAccess;

// The name the player registers its car under; every lookup of the car by CCar::GetCar in this
// file uses it.
const char PLAYER_NAME[] = "data/MODEL/car/body.x";
// The steering one step of A or D leaves on a car that started with no steering; the table
// compares it with EXPECT_FLOAT_EQ.
const float STEER_STEP = 0.003141593f;

// Each test starts with a 1000 by 1000 field and a player at (0, 1, 0), and keeps the car Create
// registered under that name.
class PlayerTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        CSceneField::Create(zero, zero, D3DXVECTOR3(1000.0f, 1.0f, 1000.0f), "");
        player_ = CPlayer::Create(D3DXVECTOR3(0.0f, 1.0f, 0.0f), zero, PLAYER_NAME);
        // The car can only be fetched after Create has registered it.
        car_ = CCar::GetCar(PLAYER_NAME);
    }
    void TearDown() override {
        // The fixture owns the player and deletes it before the manager's own teardown.
        delete player_;
        ManagerFixture::TearDown();
    }
    // One player step with the given keys held.
    void Step(std::initializer_list<int> keys) {
        // Clearing first keeps keys held by an earlier Step from leaking in, and ReadKeys must run
        // before Update so the player sees this step's keys.
        dinputtest::ClearKeys();
        for (int key : keys) Key(key, true);
        ReadKeys();
        player_->Update();
    }

    CPlayer* player_ = nullptr;
    CCar* car_ = nullptr;
};

TEST_F(PlayerTest, CreateRegistersTheCarUnderThePlayersName) {
    EXPECT_EQ(CPlayer::GetName(), PLAYER_NAME);
    ASSERT_NE(car_, nullptr);
    EXPECT_EQ(*car_->GetPos(), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    CDebugStr::UpdateAll();
    EXPECT_EQ(DebugRowValues("PLAYER_POS"), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    // Line number 3: the third text line, after two of the text's 19 breaks.
    ASSERT_EQ(umapDebugStr.count("PLAYER_POS"), 1u);
    // The row is the third text line: two breaks before it and seventeen after, nineteen in all.
    EXPECT_EQ(umapDebugStr["PLAYER_POS"]->GetText(),
              std::string(2, '\n') + "PLAYER_POS: 0.000000, 1.000000, 0.000000" + std::string(17, '\n'));
}

TEST_F(PlayerTest, KeysChooseOneDriveAndAtMostOneSteeringOperation) {
    struct Case {
        std::initializer_list<int> keys;
        float moveZ;  // after one step from rest, heading 0
        float steer;
    };
    // Each row starts from rest at heading 0; W gives -0.03 in z and S gives 0.005, and the paired
    // rows show forward beating back and left beating right.
    const Case cases[] = {
        {{}, 0.0f, 0.0f},
        {{DIK_W}, -0.03f, 0.0f},
        {{DIK_S}, 0.005f, 0.0f},
        {{DIK_W, DIK_S}, -0.03f, 0.0f},  // forward wins
        {{DIK_A}, 0.0f, STEER_STEP},
        {{DIK_D}, 0.0f, -STEER_STEP},
        {{DIK_A, DIK_D}, 0.0f, STEER_STEP},  // left wins
        {{DIK_S, DIK_D}, 0.005f, -STEER_STEP},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        // Move, steering and rotation are reset so no row inherits the previous row's state.
        A::Move(car_) = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        A::Steer(car_) = 0.0f;
        *car_->GetRot() = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        Step(c.keys);
        EXPECT_NEAR(A::Move(car_).z, c.moveZ, 1e-6f);
        EXPECT_NEAR(A::Move(car_).x, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(A::Steer(car_), c.steer);
    }
}

TEST_F(PlayerTest, NoDriveKeyCoastsTheCar) {
    A::Move(car_) = D3DXVECTOR3(0.5f, 0.0f, 0.0f);
    Step({});
    // With no drive key the move only decays by 0.99 a step: 0.5 becomes 0.495.
    EXPECT_FLOAT_EQ(A::Move(car_).x, 0.5f * 0.99f);
}

TEST_F(PlayerTest, AKeyPressedOnOneFrameMovesTheCarFromTheNextFrameOn) {
    // Two idle steps before the reference position is taken.
    Step({});
    Step({});
    const D3DXVECTOR3 before = *car_->GetPos();

    Step({DIK_W});
    // The car's physics runs before the keys are applied, so W shows no movement on its own frame
    // and the debug row still holds the old z.
    EXPECT_EQ(car_->GetPos()->z, before.z);  // this frame's physics ran before the key
    CDebugStr::UpdateAll();
    std::vector<float> row = DebugRowValues("PLAYER_POS");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[2], before.z, 1e-5f);

    Step({});
    // The move set on the W frame is applied on the next step, so z falls by 0.03.
    EXPECT_NEAR(car_->GetPos()->z, before.z - 0.03f, 1e-6f);
    CDebugStr::UpdateAll();
    row = DebugRowValues("PLAYER_POS");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[0], car_->GetPos()->x, 1e-5f);
    EXPECT_NEAR(row[1], car_->GetPos()->y, 1e-5f);
    EXPECT_NEAR(row[2], car_->GetPos()->z, 1e-5f);
}

TEST_F(PlayerTest, FigureStandsTurnedInTheArenaAndStaysWhileTheCarDrives) {
    struct Expected {
        const char* file;
        D3DXVECTOR3 pos;
        int parent;
    };
    const Expected figure[] = {
        {"data/MODEL/siro/00_body.x", D3DXVECTOR3(0, 3, 0), -1},
        {"data/MODEL/siro/01_head.x", D3DXVECTOR3(0, 2, 0), 0},
        {"data/MODEL/siro/02_Lude.x", D3DXVECTOR3(1.8f, 1.5f, 0), 0},
        {"data/MODEL/siro/03_Lte.x", D3DXVECTOR3(1.5f, 0, 0), 2},
        {"data/MODEL/siro/04_Rude.x", D3DXVECTOR3(-1.8f, 1.5f, 0), 0},
        {"data/MODEL/siro/05_Rte.x", D3DXVECTOR3(-1.5f, 0, 0), 4},
        {"data/MODEL/siro/06_Lmomo.x", D3DXVECTOR3(0.5f, 0, 0), 0},
        {"data/MODEL/siro/07_Lasi.x", D3DXVECTOR3(0, -1, 0), 6},
        {"data/MODEL/siro/08_Rmomo.x", D3DXVECTOR3(-0.5f, 0, 0), 0},
        {"data/MODEL/siro/09_Rasi.x", D3DXVECTOR3(0, -1, 0), 8},
    };
    // Thirty steps of W and A drive the car forward and turn it; the figure below must be
    // untouched by that.
    for (int frame = 0; frame < 30; ++frame) Step({DIK_W, DIK_A});
    EXPECT_LT(car_->GetPos()->z, -0.5f);

    // Each part keeps its file, local offset, type 0 and parent; a parent of -1 marks the root.
    for (int i = 0; i < CPlayer::NUM_PART; ++i) {
        SCOPED_TRACE(i);
        CSceneModel* part = A::Part(player_, i);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetFileName(), figure[i].file);
        EXPECT_EQ(*part->GetPos(), figure[i].pos);
        EXPECT_EQ(part->GetType(), 0);
        EXPECT_EQ(CSceneModel::GetParent(part),
                  figure[i].parent < 0 ? nullptr : A::Part(player_, figure[i].parent));
    }
    // The root stays turned by 1 about the y axis while the car drives.
    EXPECT_EQ(*A::Part(player_, 0)->GetRot(), D3DXVECTOR3(0, 1, 0));
}

TEST_F(PlayerTest, TheNameBelongsToTheClass) {
    // Constructing a player with plain new clears the class-wide name.
    CPlayer* other = new CPlayer;
    EXPECT_EQ(CPlayer::GetName(), "");
    delete other;

    CPlayer* second = CPlayer::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "second");
    EXPECT_EQ(CPlayer::GetName(), "second");
    // The fixture's player_ now drives this second car, because the name it uses is the class's.
    CCar* secondCar = CCar::GetCar("second");
    ASSERT_NE(secondCar, nullptr);
    // Either player now drives the car of the last name.
    A::Move(secondCar) = D3DXVECTOR3(0, 0, 0);
    Step({DIK_W});
    EXPECT_NEAR(A::Move(secondCar).z, -0.03f, 1e-6f);
    delete second;
}

TEST_F(PlayerTest, UpdateWithoutACarDoesNothing) {
    // With every car released, Update finds no car by the name and creates none.
    CCar::ReleaseAll();
    Step({DIK_W});
    EXPECT_EQ(CCar::GetCar(PLAYER_NAME), nullptr);
}

}  // namespace
