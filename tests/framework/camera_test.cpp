// The camera: free mode, follow mode, the swing, the transforms it sets and
// its two helpers, on the recording device.
#include "framework/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/debugstr.h"
#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework_peers.h"
#include "game/car.h"
#include "game/player.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/win32/win_testing.h"
#include "recording.h"
#include "scene/scene.h"

namespace {

// Each test gets a renderer on the recording backend and a camera, both registered with the
// manager through the CManagerTest peer; camera_.Init runs only after both are in place. TearDown
// undoes this in reverse order.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(true);
        win32test::Reset();
        d3d9::SetBackend(d3d9::Backend::Recording);
        ASSERT_EQ(renderer_.Init(reinterpret_cast<HWND>(0x10000), true), S_OK);
        CManagerTest::Renderer() = &renderer_;
        CManagerTest::Camera() = &camera_;
        camera_.Init();
    }
    void TearDown() override {
        // Releasing every debug row here means a later test's Row calls see only the rows its own
        // Init and Update made.
        CDebugStr::ReleaseAll();
        CManagerTest::Camera() = nullptr;
        CManagerTest::Renderer() = nullptr;
        renderer_.Uninit();
        win32test::Reset();
    }

    // The swing angle that the last Update used, read back from the eye.
    float UsedSwing() {
        // With no swing the free eye sits at +z of the look-at, so e is (0, 0, 5): atan2(5, 0) is
        // π/2, and subtracting π/2 gives 0. A positive result is a turn from that rest position.
        const D3DXVECTOR3 e = CCameraTest::Eye(camera_) - CCameraTest::At(camera_);
        return std::atan2(e.z, e.x) - D3DX_PI / 2;
    }
    // UpdateAll runs first so the text reflects the last Set. A text such as "CAMERA_POS: 0, 2,
    // -5" becomes {0, 2, -5}. A missing row gives an empty vector.
    std::vector<float> Row(const std::string& name) {
        CDebugStr::UpdateAll();
        auto it = umapDebugStr.find(name);
        if (it == umapDebugStr.end()) return {};
        std::vector<float> v;
        const std::string text = it->second->GetText();
        size_t pos = text.find(": ");
        while (pos != std::string::npos) {
            v.push_back(std::stof(text.substr(pos + 2)));
            // stof reads only up to the next comma, so each number is parsed from its own start.
            pos = text.find(", ", pos + 2);
        }
        return v;
    }

    CRenderer renderer_;
    CCamera camera_;
};

TEST_F(CameraTest, InitPlacesTheEyeAtTheOffset) {
    EXPECT_EQ(CCameraTest::Eye(camera_), D3DXVECTOR3(0.0f, 2.0f, -5.0f));
    EXPECT_EQ(CCameraTest::Up(camera_), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(CCameraTest::Distance(camera_), 5.0f);
    EXPECT_EQ(CCameraTest::FollowMode(camera_), 0);
    EXPECT_EQ(Row("CAMERA_POS"), (std::vector<float>{0.0f, 2.0f, -5.0f}));
}

TEST_F(CameraTest, FreeModeLooksAtTheOriginFromFiveAway) {
    // Update in free mode moves the eye from Init's z = -5 to the far side of the look-at, at z =
    // +5.
    camera_.Update();
    EXPECT_EQ(CCameraTest::At(camera_), D3DXVECTOR3(0.0f, 2.0f, 0.0f));
    const D3DXVECTOR3 eye = *camera_.GetEye();
    EXPECT_NEAR(eye.x, 0.0f, 1e-5);
    EXPECT_EQ(eye.y, 2.0f);
    EXPECT_NEAR(eye.z, 5.0f, 1e-5);
    const std::vector<float> row = Row("CAMERA_POS");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[2], 5.0f, 1e-5);

    // A later Init keeps the look-at and measures the distance from it.
    camera_.Init();
    EXPECT_EQ(CCameraTest::At(camera_), D3DXVECTOR3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(CCameraTest::Distance(camera_), 5.0f);

    camera_.SetFollowMode(2);
    camera_.Update();
    EXPECT_NEAR(camera_.GetEye()->z, 5.0f, 1e-5) << "any mode but 1 is free";
}

TEST_F(CameraTest, LookAtIsTwoAboveThePoint) {
    camera_.SetLookAt(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(CCameraTest::At(camera_), D3DXVECTOR3(1.0f, 3.0f, 1.0f));
}

TEST_F(CameraTest, SwingAlternatesAndDies) {
    // Fed the same delta every frame, the angle used alternates toward d / 1.98.
    const float d = 0.1f;
    // Each frame adds d, then Update uses the swing and leaves -0.98 times it. Frame 1 uses 1d and
    // leaves -0.98d. Frame 2 uses -0.98d + d = 0.02d and leaves -0.0196d. Frame 3 uses 0.9804d.
    const float fed[] = {1.0f, 0.02f, 0.9804f, 0.0392f, 0.9616f};
    for (float expected : fed) {
        float delta = d;
        camera_.AddRotY(&delta);
        camera_.Update();
        EXPECT_NEAR(UsedSwing(), expected * d, 1e-5);
    }

    // Left alone, a swing flips sign and loses 2 % a frame.
    CCamera lone;
    // The manager points at lone only while it runs and is pointed back at camera_ before lone
    // goes out of scope.
    CManagerTest::Camera() = &lone;
    lone.Init();
    float s = 0.3f;
    lone.AddRotY(&s);
    // The swing s = 0.3 is used as 0.3, then as -0.98 × 0.3, then as 0.98² × 0.3.
    const float alone[] = {1.0f, -0.98f, 0.9604f};
    for (float expected : alone) {
        lone.Update();
        const D3DXVECTOR3 e = CCameraTest::Eye(lone) - CCameraTest::At(lone);
        EXPECT_NEAR(std::atan2(e.z, e.x) - D3DX_PI / 2, expected * 0.3f, 1e-5);
    }
    CManagerTest::Camera() = &camera_;
}

TEST_F(CameraTest, AddRotYMovesTheEyeOnItsCircleAtOnce) {
    camera_.Update();
    float delta = D3DX_PI / 2;
    camera_.AddRotY(&delta);
    EXPECT_NEAR(camera_.GetEye()->x, 0.0f, 1e-5);
    EXPECT_NEAR(camera_.GetEye()->z, 5.0f, 1e-5);
    EXPECT_EQ(camera_.GetEye()->y, 2.0f) << "height untouched";
}

TEST_F(CameraTest, SetCameraHandsViewAndProjectionToTheDevice) {
    camera_.Update();
    d3d9rec::ClearCalls();
    // Clearing the recorded calls first leaves exactly the calls SetCamera makes.
    camera_.SetCamera();
    EXPECT_EQ(rec::Names(), (std::vector<std::string>{"SetTransform", "SetTransform"}));

    D3DXMATRIX view, proj, gotView, gotProj;
    D3DXVECTOR3 at(0.0f, 2.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, camera_.GetEye(), &at, &up);
    // These are the values the device must hold: a π/4 field of view, the 800 by 600 aspect, near
    // 1 and far 2000.
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 2000.0f);
    CRenderer::GetDevice()->GetTransform(D3DTS_VIEW, &gotView);
    CRenderer::GetDevice()->GetTransform(D3DTS_PROJECTION, &gotProj);
    EXPECT_EQ(gotView, view);
    EXPECT_EQ(gotProj, proj);
    EXPECT_EQ(*camera_.GetView(), view);
}

TEST(CameraHelpers, ScreenToWorldWithIdentityTransforms) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 out;
    // With identity transforms, pixel (400, 300) of an 800 by 600 viewport is the centre, (0, 0).
    // Pixel (800, 0) below is the top-right corner, (1, 1), because screen y grows downward. Depth
    // passes through unchanged.
    EXPECT_EQ(CCamera::CalcScreenToWorld(&out, 400, 300, 0.0f, 800, 600, &identity, &identity), &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6);
    EXPECT_NEAR(out.y, 0.0f, 1e-6);
    EXPECT_NEAR(out.z, 0.0f, 1e-6);
    CCamera::CalcScreenToWorld(&out, 800, 0, 0.0f, 800, 600, &identity, &identity);
    EXPECT_NEAR(out.x, 1.0f, 1e-6);
    EXPECT_NEAR(out.y, 1.0f, 1e-6);
    EXPECT_NEAR(out.z, 0.0f, 1e-6);
}

// A matrix without an inverse counts as the identity, so the result stays the
// screen point mapped by the viewport alone, never garbage.
TEST(CameraHelpers, ScreenToWorldTakesASingularMatrixAsTheIdentity) {
    D3DXMATRIX identity, zero, flat;
    D3DXMatrixIdentity(&identity);
    std::memset(&zero, 0, sizeof zero);
    D3DXMatrixScaling(&flat, 1.0f, 0.0f, 1.0f);
    const struct {
        const char* label;
        const D3DXMATRIX* view;
        const D3DXMATRIX* projection;
    } cases[] = {{"zero view", &zero, &identity},
                 {"flat view", &flat, &identity},
                 {"zero projection", &identity, &zero},
                 {"both flat", &flat, &flat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Filling out with 7s first makes any result left unwritten fail the checks.
        D3DXVECTOR3 out(7.0f, 7.0f, 7.0f);
        CCamera::CalcScreenToWorld(&out, 800, 0, 0.5f, 800, 600, c.view, c.projection);
        EXPECT_NEAR(out.x, 1.0f, 1e-6);
        EXPECT_NEAR(out.y, 1.0f, 1e-6);
        EXPECT_NEAR(out.z, 0.5f, 1e-6);
        CCamera::CalcScreenToWorld(&out, 400, 300, 0.0f, 800, 600, c.view, c.projection);
        EXPECT_NEAR(out.x, 0.0f, 1e-6);
        EXPECT_NEAR(out.y, 0.0f, 1e-6);
        EXPECT_NEAR(out.z, 0.0f, 1e-6);
    }
}

TEST(CameraHelpers, ScreenCentreLiesOnTheViewAxisAtNearAndFar) {
    D3DXVECTOR3 eye(3.0f, 4.0f, -10.0f), at(3.0f, 4.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view, proj;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 2000.0f);
    D3DXVECTOR3 nearPt, farPt;
    // The eye is at z = -10, looking along +z. Depth 0 lies on the near plane, 1 unit ahead at z =
    // -9. Depth 1 lies 2000 ahead at z = 1990.
    CCamera::CalcScreenToWorld(&nearPt, 400, 300, 0.0f, 800, 600, &view, &proj);
    CCamera::CalcScreenToWorld(&farPt, 400, 300, 1.0f, 800, 600, &view, &proj);
    EXPECT_NEAR(nearPt.x, 3.0f, 1e-3);
    EXPECT_NEAR(nearPt.y, 4.0f, 1e-3);
    EXPECT_NEAR(nearPt.z, -9.0f, 1e-3);
    EXPECT_NEAR(farPt.z, 1990.0f, 1.0f);
}

TEST(CameraHelpers, LookAtMatrixTurnsZTowardTheTarget) {
    D3DXVECTOR3 pos(5.0f, 5.0f, 5.0f), target(6.0f, 5.0f, 5.0f), up(0.0f, 5.0f, 0.0f);
    const D3DXVECTOR3 upBefore = up;
    D3DXMATRIX m;
    EXPECT_EQ(CalcLookAtMatrix(&m, &pos, &target, &up), &m);
    // The third row is where local z goes: (1, 0, 0), toward the target at +x. The fourth row
    // carries no translation even though pos is (5, 5, 5). Up has length 5, yet the rows come out
    // unit length.
    const D3DXMATRIX expected(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), expected(r, c), 1e-6) << r << "," << c;
    EXPECT_EQ(up, upBefore) << "the up vector is not changed";
    D3DXVECTOR3 z(0.0f, 0.0f, 1.0f), turned;
    D3DXVec3TransformNormal(&turned, &z, &m);
    EXPECT_NEAR(turned.x, 1.0f, 1e-6);
}

// Following needs the player's car. Without a player, or with a name whose
// car has gone, the frame changes nothing: eye, look-at, swing and row stay.
TEST_F(CameraTest, FollowModeWithoutAPlayerChangesNothing) {
    const struct {
        const char* label;
        void (*arrange)();
    } cases[] = {
        {"no player", [] { delete new CPlayer; }},  // a new player clears the class-wide name
        {"a name without a car",
         [] {
             delete CPlayer::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), "data/MODEL/car/body.x");
             // Releasing every car and scene leaves the player's name with no car behind it.
             CCar::ReleaseAll();
             CScene::ReleaseAll();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        // Each case starts from a free-mode frame, then adds a swing of 0.2 and a row of values
        // the camera would not write. After the follow-mode Update, any change to the eye, the
        // look-at, the swing or the row would show.
        camera_.Init();
        camera_.Update();
        float delta = 0.2f;
        camera_.AddRotY(&delta);
        CDebugStr::Set("CAMERA_POS", {7.0f, 8.0f, 9.0f});
        const D3DXVECTOR3 eye = *camera_.GetEye();
        const D3DXVECTOR3 at = CCameraTest::At(camera_);
        // Follow mode is 1; the earlier test shows any other value stays free.
        camera_.SetFollowMode(1);
        camera_.Update();
        EXPECT_EQ(*camera_.GetEye(), eye);
        EXPECT_EQ(CCameraTest::At(camera_), at);
        EXPECT_EQ(CCameraTest::Rot(camera_).y, 0.2f) << "the swing is not damped either";
        EXPECT_EQ(Row("CAMERA_POS"), (std::vector<float>{7.0f, 8.0f, 9.0f}));
    }
}

}  // namespace
