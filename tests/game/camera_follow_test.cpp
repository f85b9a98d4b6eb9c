// The camera following the player's real car: the eye behind the car on its
// circle, turned sideways by the swing that the car feeds every frame.
#include <cmath>

#include "game_fixture.h"
#include "scene/scenefield.h"

namespace {

using A = GameTestAccess;

TEST_F(ManagerFixture, CameraFollowsTheCarAndSwingsWithItsTurns) {
    const D3DXVECTOR3 zero(0, 0, 0);
    CSceneField::Create(zero, zero, D3DXVECTOR3(1000, 1, 1000), "");
    CPlayer* player = CPlayer::Create(D3DXVECTOR3(0, 1, 0), zero, "data/MODEL/car/body.x");
    CCar* car = CCar::GetCar("data/MODEL/car/body.x");
    CCamera* camera = CManager::GetCamera();
    camera->SetLookAt(zero);
    camera->Init();
    camera->SetFollowMode(1);

    float swing = 0.0f;  // the camera's swing angle, tracked alongside
    for (int frame = 0; frame < 80; ++frame) {
        SCOPED_TRACE(frame);
        // One frame as the player and the manager run it: the car's step, the
        // keys (W and A held), then the camera.
        const float speed = std::hypot(A::Move(car).x, A::Move(car).z);
        car->Update();
        const float fed = A::YawSpeed(car) * speed * -20.0f;
        car->Accelerate();
        car->SteerLeft();
        camera->Update();

        const float angle = D3DX_PI / 2 - car->GetRot()->y + (swing + fed);
        swing = -(swing + fed) * 0.98f;
        const D3DXVECTOR3 look = *car->GetLookAt();
        const D3DXVECTOR3 eye = *camera->GetEye();
        EXPECT_NEAR(eye.x, look.x + 5.0f * std::cos(angle), 1e-3f);
        EXPECT_NEAR(eye.y, look.y + 2.0f, 1e-4f);
        EXPECT_NEAR(eye.z, look.z + 5.0f * std::sin(angle), 1e-3f);
    }
    // The car has turned and the swing has been fed.
    EXPECT_LT(car->GetRot()->y, -0.1f);
    EXPECT_NE(swing, 0.0f);
    delete player;
}

}  // namespace
