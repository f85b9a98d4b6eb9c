// The car's physics as numbers, on the game's field at the origin.
#include <cmath>

#include "game_fixture.h"
#include "scene/scenefield.h"
#include "scene/scenemodel.h"
#include "sound/wwise.h"

namespace {

using A = GameTestAccess;

// The largest magnitude YawSpeed may take; YawSpeedStaysWithinItsLimitHoweverLongTheSteeringIsHeld
// reaches it exactly in both directions.
const float MAX_YAW = 0.04712389f;
// The change in steer per SteerLeft (up) or SteerRight (down).
const float STEER_STEP = 0.003141593f;
const char CAR_NAME[] = "test car";

// Each car test stands on a 1000 x 1 x 1000 field at the origin. MakeCar always uses one name, so
// a new car under it replaces the registered one.
class CarTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        CSceneField::Create(zero, zero, D3DXVECTOR3(1000.0f, 1.0f, 1000.0f), "");
    }
    CCar* MakeCar(const D3DXVECTOR3& pos, float yaw = 0.0f) {
        return CCar::Create(pos, D3DXVECTOR3(0.0f, yaw, 0.0f), CAR_NAME);
    }
    // A camera with no swing and a radius of 5 around its look-at.
    static void ResetCamera() {
        CManager::GetCamera()->SetLookAt(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        CManager::GetCamera()->Init();
    }
    // The camera's look-at in x and z, read back through a zero swing: after
    // ResetCamera the eye lands at look-at + (5, _, 0).
    static D3DXVECTOR2 CameraLookAtXZ() {
        CCamera* camera = CManager::GetCamera();
        float none = 0.0f;
        // Adding a zero swing makes the camera recompute its eye from its look-at, and the eye
        // then sits 5 along +x from it.
        camera->AddRotY(&none);
        const D3DXVECTOR3 eye = *camera->GetEye();
        return D3DXVECTOR2(eye.x - 5.0f, eye.z);
    }
};

// On level ground, gravity (-0.1) takes the car one step below the surface, and the next update
// puts it back on it at 0, so the height alternates.
TEST_F(CarTest, RestingOnLevelGroundAlternatesBetweenSurfaceAndOneStepBelow) {
    CCar* car = MakeCar(D3DXVECTOR3(10.0f, 0.0f, -20.0f));
    const float expected[] = {-0.1f, 0.0f, -0.1f, 0.0f, -0.1f, 0.0f};
    for (float y : expected) {
        car->Update();
        EXPECT_FLOAT_EQ(car->GetPos()->y, y);
        EXPECT_FLOAT_EQ(car->GetPos()->x, 10.0f);
        EXPECT_FLOAT_EQ(car->GetPos()->z, -20.0f);
    }
}

// The fall speed grows by 0.1 per frame. From 0.95 the height goes 0.85, 0.65, 0.35, then -0.05,
// which is below the floor; the fifth update lands the car on the ground and zeroes its vertical
// speed. The second case does the same on the bank's crest at 100.
TEST_F(CarTest, FallsFasterEveryFrameAndLandsOnTheFrameAfterGoingBelow) {
    struct Case {
        float x, startY, ground;
    };
    // The floor at the centre and the crest of the bank at x = 437.5.
    for (const Case& c : {Case{0.0f, 0.95f, 0.0f}, Case{437.5f, 100.95f, 100.0f}}) {
        SCOPED_TRACE(c.x);
        CScene::ReleaseAll();
        CCar::ReleaseAll();
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        CSceneField::Create(zero, zero, D3DXVECTOR3(1000.0f, 1.0f, 1000.0f), "");
        CCar* car = MakeCar(D3DXVECTOR3(c.x, c.startY, 0.0f));

        float y = c.startY;
        float fall = 0.0f;
        for (int frame = 1; frame <= 4; ++frame) {
            fall -= 0.1f;
            y += fall;
            car->Update();
            EXPECT_NEAR(car->GetPos()->y, y, 1e-4f) << "frame " << frame;
            EXPECT_NEAR(A::Move(car).y, fall, 1e-6f) << "frame " << frame;
        }
        EXPECT_LT(car->GetPos()->y, c.ground);  // the fourth move went below
        car->Update();
        EXPECT_NEAR(car->GetPos()->y, c.ground, 1e-3f);
        EXPECT_EQ(A::Move(car).y, 0.0f);
    }
}

// Gravity is added first, then the full 3D speed is limited to 1, and only x and z are scaled. For
// (3, 0, 0), (3, -0.1, 0) has length sqrt(9.01), so x becomes 3/sqrt(9.01) ≈ 0.9994 and y stays
// -0.1. At y = 50 the car never touches the ground, and it starts at x = z = 0, so its position
// equals the limited velocity.
TEST_F(CarTest, SpeedLimitCutsHorizontalSpeedAndKeepsVerticalSpeed) {
    struct Case {
        D3DXVECTOR3 move;      // before the update
        D3DXVECTOR3 expected;  // after it
    };
    const float root901 = std::sqrt(9.01f);
    const Case cases[] = {
        // v = 3 with -0.1 after gravity: the horizontal speed becomes 3 / sqrt(9.01).
        {D3DXVECTOR3(3.0f, 0.0f, 0.0f), D3DXVECTOR3(3.0f / root901, -0.1f, 0.0f)},
        {D3DXVECTOR3(0.0f, 0.0f, -3.0f), D3DXVECTOR3(0.0f, -0.1f, -3.0f / root901)},
        // Falling fast: the limit takes more of the horizontal speed.
        {D3DXVECTOR3(2.0f, -0.9f, 0.0f), D3DXVECTOR3(2.0f / std::sqrt(5.0f), -1.0f, 0.0f)},
        // Exactly 1 is not above the limit.
        {D3DXVECTOR3(0.6f, 0.0f, 0.8f), D3DXVECTOR3(0.6f, -0.1f, 0.8f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y << "," << c.move.z);
        CCar::ReleaseAll();
        CCar* car = MakeCar(D3DXVECTOR3(0.0f, 50.0f, 0.0f));
        A::Move(car) = c.move;
        car->Update();
        EXPECT_NEAR(A::Move(car).x, c.expected.x, 1e-5f);
        EXPECT_NEAR(A::Move(car).y, c.expected.y, 1e-5f);
        EXPECT_NEAR(A::Move(car).z, c.expected.z, 1e-5f);
        // The limited velocity is what moves the car.
        EXPECT_NEAR(car->GetPos()->x, c.expected.x, 1e-5f);
        EXPECT_NEAR(car->GetPos()->z, c.expected.z, 1e-5f);
    }
}

TEST_F(CarTest, YawSpeedStaysWithinItsLimitHoweverLongTheSteeringIsHeld) {
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        CCar::ReleaseAll();
        CCar* car = MakeCar(D3DXVECTOR3(0.0f, 5.0f, 0.0f));
        bool reached = false;
        for (int frame = 0; frame < 300; ++frame) {
            // The move is reset every frame so the speed stays 0.5 and only the steering drives
            // the yaw speed.
            A::Move(car) = D3DXVECTOR3(0.0f, 0.0f, -0.5f);
            car->Update();
            EXPECT_LE(std::fabs(A::YawSpeed(car)), MAX_YAW);
            reached = reached || A::YawSpeed(car) == sign * MAX_YAW;
            if (sign > 0) {
                car->SteerLeft();
            } else {
                car->SteerRight();
            }
        }
        EXPECT_TRUE(reached);
    }
}

// A horizontal speed of 0.001 still counts as standing and zeroes the yaw speed; 0.0015 keeps it.
TEST_F(CarTest, YawSpeedIsResetOnlyWhenTheCarStandsStill) {
    struct Case {
        float speedX;
        float expectedYaw;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.001f, 0.0f}, Case{0.0015f, 0.02f}, Case{0.5f, 0.02f}}) {
        SCOPED_TRACE(c.speedX);
        CCar::ReleaseAll();
        CCar* car = MakeCar(D3DXVECTOR3(0.0f, 5.0f, 0.0f));
        A::Move(car) = D3DXVECTOR3(c.speedX, 0.0f, 0.0f);
        A::YawSpeed(car) = 0.02f;
        car->Update();
        EXPECT_FLOAT_EQ(A::YawSpeed(car), c.expectedYaw);
    }
}

TEST_F(CarTest, StandingCarStillTurnsWhileDrivingWithSteering) {
    CCar* car = MakeCar(D3DXVECTOR3(0.0f, 5.0f, 0.0f));
    A::Steer(car) = 0.01f;
    // Accelerate turns the heading by the yaw speed times 0.3: 0.0095 x 0.3 = 0.00285, with no
    // speed term because the car stood still.
    car->Update();  // yaw speed reset, then 0.0095 from the steering
    car->Accelerate();
    EXPECT_NEAR(car->GetRot()->y, -0.0095f * 0.3f, 1e-7f);
}

// The heading step: the yaw speed moved towards zero by a small amount,
// never past it; forward and coasting subtract it, reverse adds it.
TEST_F(CarTest, HeadingStepMovesTheYawSpeedTowardsZeroNeverPastIt) {
    // The heading starts at 1.0. Accelerating turns by 0.3 of the yaw speed less speed x 0.00001;
    // for a yaw speed of 0.01 that is 0.003 - 0.000005 = 0.002995, in the direction opposite to
    // the yaw speed's sign. Reverse turns the other way. Coasting uses 0.7 of the yaw speed less
    // the slowed speed 0.495 x 0.00001. For 0.00001 the step 0.000003 is below s, so the result
    // stays zero instead of crossing it.
    enum Op { ACCEL, REVERSE, COAST };
    struct Case {
        Op op;
        float yawSpeed;
        D3DXVECTOR3 move;
        float expectedTurn;  // change of the heading
    };
    const float s = 0.5f * 0.00001f;  // |(0, -0.5)| scaled
    const float coastV = 0.5f * 0.99f;
    const Case cases[] = {
        {ACCEL, 0.01f, D3DXVECTOR3(0.0f, 0.0f, -0.5f), -(0.003f - s)},
        {ACCEL, -0.01f, D3DXVECTOR3(0.0f, 0.0f, -0.5f), (0.003f - s)},
        {ACCEL, 0.0f, D3DXVECTOR3(0.0f, 0.0f, -0.5f), 0.0f},
        {ACCEL, 0.00001f, D3DXVECTOR3(0.0f, 0.0f, -0.5f), 0.0f},  // 0.000003 is below s
        {REVERSE, 0.01f, D3DXVECTOR3(0.0f, 0.0f, -0.5f), (0.003f - s)},
        {REVERSE, -0.01f, D3DXVECTOR3(0.0f, 0.0f, -0.5f), -(0.003f - s)},
        {COAST, 0.01f, D3DXVECTOR3(0.0f, 0.0f, -0.5f), -(0.007f - coastV * 0.00001f)},
        {COAST, -0.01f, D3DXVECTOR3(0.0f, 0.0f, 0.5f), (0.007f - coastV * 0.00001f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " yaw " << c.yawSpeed);
        CCar::ReleaseAll();
        CCar* car = MakeCar(D3DXVECTOR3(0.0f, 5.0f, 0.0f), 1.0f);
        A::YawSpeed(car) = c.yawSpeed;
        A::Move(car) = c.move;
        if (c.op == ACCEL) car->Accelerate();
        if (c.op == REVERSE) car->Reverse();
        if (c.op == COAST) car->Coast();
        EXPECT_NEAR(car->GetRot()->y - 1.0f, c.expectedTurn, 1e-7f);
    }
}

// A forward step moves 0.03 along (-sin yaw, -cos yaw). Backwards the z step is 0.005 and the x
// step 0.015. For example, yaw pi/2 forward gives (-0.03, 0, 0). The drive leaves y at zero.
TEST_F(CarTest, DriveAddsItsStepAlongTheHeading) {
    const float pi = D3DX_PI;
    struct Case {
        float yaw;
        bool forward;
        D3DXVECTOR3 expected;
    };
    const Case cases[] = {
        {0.0f, true, D3DXVECTOR3(0.0f, 0.0f, -0.03f)},
        {pi / 2, true, D3DXVECTOR3(-0.03f, 0.0f, 0.0f)},
        {pi, true, D3DXVECTOR3(0.0f, 0.0f, 0.03f)},
        {-pi / 2, true, D3DXVECTOR3(0.03f, 0.0f, 0.0f)},
        // Backwards the x factor is three times the z factor.
        {0.0f, false, D3DXVECTOR3(0.0f, 0.0f, 0.005f)},
        {pi / 2, false, D3DXVECTOR3(0.015f, 0.0f, 0.0f)},
        {-pi / 2, false, D3DXVECTOR3(-0.015f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << (c.forward ? " forward" : " back"));
        CCar::ReleaseAll();
        const D3DXVECTOR3 pos(3.0f, 5.0f, 4.0f);
        CCar* car = MakeCar(pos, c.yaw);
        *car->GetLookAt() = D3DXVECTOR3(7.0f, 1.0f, 9.0f);
        ResetCamera();
        if (c.forward) {
            car->Accelerate();
        } else {
            car->Reverse();
        }
        EXPECT_NEAR(A::Move(car).x, c.expected.x, 1e-6f);
        EXPECT_NEAR(A::Move(car).z, c.expected.z, 1e-6f);
        EXPECT_EQ(A::Move(car).y, 0.0f);
        // The camera took the look point from before the drive...
        const D3DXVECTOR2 at = CameraLookAtXZ();
        EXPECT_NEAR(at.x, 7.0f, 1e-4f);
        EXPECT_NEAR(at.y, 9.0f, 1e-4f);
        // ...and the look point moved a tenth of the velocity ahead of the car.
        EXPECT_NEAR(car->GetLookAt()->x, pos.x + c.expected.x * 0.1f, 1e-6f);
        EXPECT_NEAR(car->GetLookAt()->z, pos.z + c.expected.z * 0.1f, 1e-6f);
    }
}

// A speed of |(0.05, 0.05)| ≈ 0.071 is below rolling speed. The move is only scaled by 0.99 and
// the steer by 0.9 (0.01 to 0.009); the yaw speed, heading and look point stay as they were, and
// the camera keeps its own look-at (-3, 11).
TEST_F(CarTest, CoastingBelowRollingSpeedOnlySlowsDown) {
    CCar* car = MakeCar(D3DXVECTOR3(1.0f, 5.0f, 2.0f), 0.2f);
    A::Move(car) = D3DXVECTOR3(0.05f, 0.0f, 0.05f);
    A::YawSpeed(car) = 0.03f;
    A::Steer(car) = 0.01f;
    *car->GetLookAt() = D3DXVECTOR3(8.0f, 1.0f, -6.0f);
    ResetCamera();
    CManager::GetCamera()->SetLookAt(D3DXVECTOR3(-3.0f, 0.0f, 11.0f));

    car->Coast();

    EXPECT_FLOAT_EQ(A::Move(car).x, 0.05f * 0.99f);
    EXPECT_FLOAT_EQ(A::Move(car).z, 0.05f * 0.99f);
    EXPECT_FLOAT_EQ(A::Steer(car), 0.009f);
    EXPECT_FLOAT_EQ(A::YawSpeed(car), 0.03f);
    EXPECT_FLOAT_EQ(car->GetRot()->y, 0.2f);
    EXPECT_EQ(*car->GetLookAt(), D3DXVECTOR3(8.0f, 1.0f, -6.0f));
    const D3DXVECTOR2 at = CameraLookAtXZ();
    EXPECT_NEAR(at.x, -3.0f, 1e-4f);
    EXPECT_NEAR(at.y, 11.0f, 1e-4f);
}

TEST_F(CarTest, CoastingWhileRollingTurnsAndLooksHalfTheVelocityAhead) {
    const D3DXVECTOR3 pos(1.0f, 5.0f, 2.0f);
    CCar* car = MakeCar(pos, 0.2f);
    A::Move(car) = D3DXVECTOR3(0.3f, 0.0f, 0.4f);
    A::YawSpeed(car) = 0.03f;
    *car->GetLookAt() = D3DXVECTOR3(8.0f, 1.0f, -6.0f);
    ResetCamera();

    car->Coast();

    const float v = 0.5f * 0.99f;
    EXPECT_FLOAT_EQ(A::YawSpeed(car), 0.021f);
    EXPECT_NEAR(car->GetRot()->y, 0.2f - (0.021f - v * 0.00001f), 1e-7f);
    EXPECT_NEAR(car->GetLookAt()->x, pos.x + 0.3f * 0.99f * 0.5f, 1e-6f);
    EXPECT_NEAR(car->GetLookAt()->z, pos.z + 0.4f * 0.99f * 0.5f, 1e-6f);
    const D3DXVECTOR2 at = CameraLookAtXZ();
    EXPECT_NEAR(at.x, 8.0f, 1e-4f);
    EXPECT_NEAR(at.y, -6.0f, 1e-4f);
}

TEST_F(CarTest, SteeringStepsAndDecays) {
    CCar* car = MakeCar(D3DXVECTOR3(0.0f, 5.0f, 0.0f));
    car->SteerLeft();
    car->SteerLeft();
    EXPECT_FLOAT_EQ(A::Steer(car), 2 * STEER_STEP);
    car->SteerRight();
    EXPECT_FLOAT_EQ(A::Steer(car), STEER_STEP);
    car->Update();
    // Update decays the steer by a factor of 0.95.
    EXPECT_FLOAT_EQ(A::Steer(car), STEER_STEP * 0.95f);
}

// Before the first update the body keeps its offset (0, 0.3, 0). The update moves the car by move
// plus gravity: (4, 10, -2) + (0.2, -0.1, 0.1) = (4.2, 9.9, -1.9). Only tyres 0 and 1 turn, by the
// decayed steer times -10, which is -0.19.
TEST_F(CarTest, UpdatePlacesTheModelsAndPullsTheLookPointHalfway) {
    const D3DXVECTOR3 start(4.0f, 10.0f, -2.0f);
    CCar* car = MakeCar(start, 0.7f);
    // Created models wait for the first update to take the car's place.
    EXPECT_EQ(*A::Body(car)->GetPos(), D3DXVECTOR3(0.0f, 0.3f, 0.0f));

    A::Move(car) = D3DXVECTOR3(0.2f, 0.0f, 0.1f);
    A::Steer(car) = 0.02f;
    car->Update();

    const D3DXVECTOR3 pos = *car->GetPos();
    EXPECT_NEAR(pos.x, 4.2f, 1e-5f);
    EXPECT_NEAR(pos.y, 9.9f, 1e-5f);
    EXPECT_NEAR(pos.z, -1.9f, 1e-5f);
    EXPECT_EQ(*A::Body(car)->GetPos(), pos);
    EXPECT_EQ(*A::Body(car)->GetRot(), D3DXVECTOR3(0.0f, 0.7f, 0.0f));
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(A::Tire(car, i)->GetRot()->y, 0.02f * 0.95f * -10.0f);
    for (int i = 2; i < 4; ++i) EXPECT_EQ(*A::Tire(car, i)->GetRot(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // The look point starts at the origin and goes halfway to the car.
    EXPECT_NEAR(car->GetLookAt()->x, pos.x * 0.5f, 1e-5f);
    EXPECT_NEAR(car->GetLookAt()->y, pos.y * 0.5f, 1e-5f);
    EXPECT_NEAR(car->GetLookAt()->z, pos.z * 0.5f, 1e-5f);
}

// The yaw speed after the update is 0.01 + 0.002 x 0.95 = 0.0119. The horizontal speed |(0.3,
// -0.4)| is 0.5, so the swing is 0.0119 x 0.5 x -20 = -0.119 rad, and the eye is placed on the
// radius-5 circle at that angle.
TEST_F(CarTest, UpdateSwingsTheCameraByYawSpeedTimesSpeed) {
    CCar* car = MakeCar(D3DXVECTOR3(0.0f, 5.0f, 0.0f));
    CCamera* camera = CManager::GetCamera();
    ResetCamera();  // swing 0, eye (0, 2, -5): radius 5 around (0, 2, 0)

    A::Move(car) = D3DXVECTOR3(0.3f, 0.0f, -0.4f);
    A::YawSpeed(car) = 0.01f;
    A::Steer(car) = 0.002f;
    car->Update();

    const float yaw = 0.01f + 0.002f * 0.95f;
    const float swing = yaw * 0.5f * -20.0f;
    const D3DXVECTOR3 eye = *camera->GetEye();
    EXPECT_NEAR(eye.x, std::cos(swing) * 5.0f, 1e-4f);
    EXPECT_NEAR(eye.z, std::sin(swing) * 5.0f, 1e-4f);
}

TEST_F(CarTest, UpdateHandsTheListenerItsPlaceAndItsHeadingLessAQuarterTurn) {
    WWISE_GAMEOBJ* listener = nullptr;  // a record's engine identifier is its address
    // The listener is the sound object registered as "MainListener"; its id is read as the address
    // of its record.
    for (const soundtest::ObjectInfo& object : soundtest::Objects())
        if (object.name == "MainListener") listener = reinterpret_cast<WWISE_GAMEOBJ*>(object.id);
    ASSERT_NE(listener, nullptr);
    const struct {
        float yaw, listenerYaw;
    } cases[] = {{0.0f, -1.5707964f}, {1.0f, -0.5707964f}, {-2.0f, -3.5707964f}, {1.5707964f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        CCar* car = MakeCar(D3DXVECTOR3(3.0f, 5.0f, -4.0f), c.yaw);
        car->Update();
        EXPECT_EQ(listener->m_pos, *car->GetPos());
        EXPECT_EQ(listener->m_rot.x, 0.0f);
        EXPECT_NEAR(listener->m_rot.y, c.listenerYaw, 1e-6f);
        EXPECT_EQ(listener->m_rot.z, 0.0f);
    }
}

// The body has type 1 and no parent. The four tyres have type 0, use the body as their parent, and
// sit at fixed offsets, so Create makes five models.
TEST_F(CarTest, CreateBuildsBodyAndTyresUnderTheBody) {
    CCar* car = MakeCar(D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    CSceneModel* body = A::Body(car);
    EXPECT_EQ(body->GetType(), 1);
    EXPECT_EQ(body->GetFileName(), "data/MODEL/car/Sbody.x");
    EXPECT_EQ(CSceneModel::GetParent(body), nullptr);
    const D3DXVECTOR3 tyres[4] = {D3DXVECTOR3(-0.33f, 0.38f, -0.67f), D3DXVECTOR3(0.33f, 0.38f, -0.67f),
                                  D3DXVECTOR3(-0.33f, 0.38f, 0.52f), D3DXVECTOR3(0.33f, 0.38f, 0.52f)};
    for (int i = 0; i < 4; ++i) {
        CSceneModel* tyre = A::Tire(car, i);
        EXPECT_EQ(tyre->GetFileName(), "data/MODEL/car/Stire.x");
        EXPECT_EQ(CSceneModel::GetParent(tyre), body);
        EXPECT_EQ(*tyre->GetPos(), tyres[i]);
        EXPECT_EQ(tyre->GetType(), 0);
    }
    EXPECT_EQ(ScenesOf<CSceneModel>(4).size(), 5u);
}

TEST_F(CarTest, RegistryFindsByNameAndReleasesCarsButNotTheirModels) {
    CCar* first = CCar::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "one");
    CCar* second = CCar::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "two");
    EXPECT_EQ(CCar::GetCar("one"), first);
    EXPECT_EQ(CCar::GetCar("two"), second);
    EXPECT_EQ(CCar::GetCar("three"), nullptr);
    EXPECT_EQ(A::CarCount(), 2u);

    // A second car under a taken name replaces the first.
    CCar* replacement = CCar::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "one");
    EXPECT_EQ(CCar::GetCar("one"), replacement);
    EXPECT_EQ(A::CarCount(), 2u);

    CCar::ReleaseAll();
    EXPECT_EQ(CCar::GetCar("one"), nullptr);
    EXPECT_EQ(CCar::GetCar("two"), nullptr);
    EXPECT_EQ(A::CarCount(), 0u);
    // Three cars were created with five models each, and all 15 models remain, including those of
    // the car that was replaced.
    EXPECT_EQ(ScenesOf<CSceneModel>(4).size(), 15u);
}

}  // namespace
