// The manager's orders: creation, one frame's update and draw, mode changes
// and release, on the recording device with injected input.
#include "framework/manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/camera.h"
#include "framework/debugstr.h"
#include "framework/input.h"
#include "framework/main.h"
#include "framework/modelmanager.h"
#include "framework/renderer.h"
#include "framework_peers.h"
#include "game/car.h"
#include "game/mode.h"
#include "game/player.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"
#include "recording.h"
#include "scene/effect3dpoly.h"
#include "scene/scene.h"

namespace {

#define EXPECT_FAILED_HR(expr) EXPECT_TRUE(FAILED(expr)) << #expr

std::vector<std::string> g_events;

// A scene that reports what the lists do with it.
class ProbeScene : public CScene {
public:
    ProbeScene(int priority, std::string tag) : CScene(priority), m_tag(std::move(tag)) {}
    ~ProbeScene() override { g_events.push_back(m_tag + ".deleted"); }
    void Init() override {}
    void Uninit() override {
        g_events.push_back(m_tag + (CRenderer::GetDevice() ? ".uninit" : ".uninit-without-device"));
        d3d9rec::Log(m_tag + ".uninit");
    }
    void Update() override {
        g_events.push_back(m_tag + ".update");
        d3d9rec::Log(m_tag + ".update");
        if (onUpdate) onUpdate();
    }
    void Draw() override { d3d9rec::Log(m_tag + ".draw"); }

    std::function<void()> onUpdate;

private:
    std::string m_tag;
};

// A mode that reports its life and can act inside its update.
class ProbeMode : public CMode {
public:
    explicit ProbeMode(std::string tag, std::function<void()> onInit = nullptr)
        : m_tag(std::move(tag)), m_onInit(std::move(onInit)) {}
    ~ProbeMode() override { g_events.push_back(m_tag + ".deleted"); }
    void Init() override {
        g_events.push_back(m_tag + ".init");
        if (m_onInit) m_onInit();
    }
    void Uninit() override { g_events.push_back(m_tag + ".uninit"); }
    void Update() override {
        // The mode's keyboard convention: a copy taken at the start of the update.
        CInputKeyboard keyboard = *CManager::GetInputKeyboard();
        g_events.push_back(m_tag + (keyboard.GetKeyTrigger(DIK_RETURN) ? ".update+enter" : ".update"));
        d3d9rec::Log(m_tag + ".update");
        if (onUpdate) onUpdate();  // may hand over: nothing of this object is touched after it
    }
    void Draw() override { d3d9rec::Log(m_tag + ".draw"); }

    std::function<void()> onUpdate;

private:
    std::string m_tag;
    std::function<void()> m_onInit;
};

const char* DeviceName(dinputtest::Device device) {
    switch (device) {
        case dinputtest::Device::Keyboard:
            return "keyboard";
        case dinputtest::Device::Joystick:
            return "joystick";
        default:
            return "mouse";
    }
}

// Puts the input devices' reads (or, at shutdown, their release) into the
// device log, so that they line up with the scenes and the device's own calls.
void LogInputCalls(dinputtest::Call which) {
    dinputtest::SetCallObserver([which](dinputtest::Device device, dinputtest::Call call) {
        const bool read = call == dinputtest::Call::GetDeviceState || call == dinputtest::Call::Poll;
        if (read ? which == dinputtest::Call::GetDeviceState : call == which)
            d3d9rec::Log(std::string("input.") + DeviceName(device));
    });
}

// The log's lines that start with one of `prefixes`, consecutive repeats
// dropped, each shortened to the prefix it matched.
std::vector<std::string> Landmarks(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : d3d9rec::Calls()) {
        for (const std::string& prefix : prefixes) {
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            if (out.empty() || out.back() != prefix) out.push_back(prefix);
            break;
        }
    }
    return out;
}

LRESULT CALLBACK QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32test::SetHeadless(true);
        win32test::Reset();
        dinputtest::Reset();
        d3d9::SetBackend(d3d9::Backend::Recording);
        d3d9rec::Reset();
        win32test::TakeMessageBoxes();
        CInputJoyStickTest::Guid() = GUID{};
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = QuietProc;
        wc.lpszClassName = "ManagerTest";
        RegisterClassExA(&wc);
        hWnd_ = CreateWindowExA(0, "ManagerTest", "t", WS_OVERLAPPEDWINDOW, 0, 0, 816, 639, NULL, NULL, NULL,
                                NULL);
        g_events.clear();
    }
    void TearDown() override {
        if (initialised_) manager_.Uninit();
        // The manager leaves the last mode in place; the test owns it now.
        CMode* last = CManagerTest::Mode();
        CManagerTest::Mode() = nullptr;
        delete last;
        win32test::Reset();
        dinputtest::Reset();
    }
    void Init() {
        ASSERT_EQ(manager_.Init(GetModuleHandleA(NULL), hWnd_, true), S_OK);
        initialised_ = true;
    }
    void Frame() {
        manager_.Update(hWnd_);
        manager_.Draw();
    }
    std::string RowText(const std::string& name) {
        auto it = umapDebugStr.find(name);
        return it == umapDebugStr.end() ? "" : it->second->GetText();
    }

    HWND hWnd_ = nullptr;
    CManager manager_;
    bool initialised_ = false;
};

TEST_F(ManagerTest, InitMakesEveryServiceAndTheTwoRows) {
    EXPECT_EQ(CManager::GetRenderer(), nullptr);
    Init();
    EXPECT_NE(CManager::GetRenderer(), nullptr);
    EXPECT_NE(CRenderer::GetDevice(), nullptr);
    EXPECT_NE(CManager::GetInputKeyboard(), nullptr);
    EXPECT_NE(CManagerTest::JoyStick(), nullptr);
    EXPECT_NE(CManagerTest::Mouse(), nullptr);
    EXPECT_NE(CManager::GetWwise(), nullptr);
    EXPECT_NE(CManager::GetModelManager(), nullptr);
    EXPECT_NE(CManager::GetTexManager(), nullptr);
    EXPECT_NE(CManager::GetCamera(), nullptr);
    EXPECT_NE(CManagerTest::Light(), nullptr);
    EXPECT_EQ(CManagerTest::Mode(), nullptr) << "no mode until the entry point sets one";
    EXPECT_EQ(umapDebugStr.size(), 2u);
    EXPECT_EQ(umapDebugStr.count("FPS"), 1u);
    EXPECT_EQ(umapDebugStr.count("CAMERA_POS"), 1u);

    // The device comes first; its default states before the light's lighting;
    // the light before the particle pool's buffer.
    EXPECT_EQ(rec::Find("Direct3DCreate9("), 0);
    EXPECT_EQ(rec::Find("CreateDevice("), 1);
    const int cull = rec::Find("SetRenderState(22,");
    const int light = rec::Find("SetLight(");
    const int lighting = rec::Find("SetRenderState(137,1)");
    const int pool = rec::Find("CreateVertexBuffer(");
    EXPECT_LT(cull, light);
    EXPECT_LT(light, lighting);
    EXPECT_LT(lighting, pool);
}

TEST_F(ManagerTest, InputDevicesAreMadeKeyboardJoystickMouseAndFailuresDoNotStopInit) {
    dinputtest::AttachController();
    dinputtest::SetFailure(dinputtest::Device::Keyboard, dinputtest::Call::CreateDevice, DIERR_GENERIC);
    dinputtest::SetFailure(dinputtest::Device::Joystick, dinputtest::Call::SetDataFormat, DIERR_GENERIC);
    dinputtest::SetFailure(dinputtest::Device::Mouse, dinputtest::Call::CreateDevice, DIERR_GENERIC);
    Init();
    const auto boxes = win32test::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "キーボードがねぇ！");
    EXPECT_EQ(boxes[1].text, "ジョイステックのデータフォーマットを設定できませんでした。");
    EXPECT_EQ(boxes[2].text, "マウスがねぇ！");
    EXPECT_NE(CManager::GetCamera(), nullptr) << "the later services are still made";
    CManager::SetMode(new ProbeMode("A"));
    Frame();  // devices without input update harmlessly
}

TEST_F(ManagerTest, UpdateOrder) {
    dinputtest::AttachController();
    Init();
    // The particle pool's buffer is the first one made; its update locks it.
    const std::string pool = "Lock(" + rec::Args(d3d9rec::CallsNamed("CreateVertexBuffer").at(0)).at(4) + ",";
    ProbeMode* mode = new ProbeMode("mode");
    CManager::SetMode(mode);
    std::vector<float> eyeZ;
    ProbeScene* last = new ProbeScene(7, "p7");
    last->onUpdate = [&] { eyeZ.push_back(CManager::GetCamera()->GetEye()->z); };
    new ProbeScene(3, "p3");
    new ProbeScene(2, "p2");
    new ProbeScene(0, "p0");
    new ProbeScene(1, "p1");
    LogInputCalls(dinputtest::Call::GetDeviceState);
    int frame = 0;
    CDebugStr::Add(5, "PROBE", {0.0f});
    mode->onUpdate = [&] {
        CDebugStr::Set("PROBE", {static_cast<float>(frame)});
        CDebugStr::Set("FPS", {static_cast<float>(100 + frame)});
    };

    dinputtest::SetKey(DIK_RETURN, true);
    g_events.clear();
    d3d9rec::ClearCalls();
    frame = 1;
    Frame();
    // Input first, keyboard, joystick, mouse (the mode sees this frame's
    // edge), then the mode, lists 0 and 1, the particles, lists 2 to 7.
    EXPECT_EQ(g_events, (std::vector<std::string>{"mode.update+enter", "p0.update", "p1.update", "p2.update",
                                                  "p3.update", "p7.update"}));
    EXPECT_EQ(
        Landmarks({"input.keyboard", "input.joystick", "input.mouse", "mode.update", "p0.update", "p1.update",
                   pool, "p2.update", "p3.update", "p7.update"}),
        (std::vector<std::string>{"input.keyboard", "input.joystick", "input.mouse", "mode.update",
                                  "p0.update", "p1.update", pool, "p2.update", "p3.update", "p7.update"}));
    frame = 2;
    Frame();
    EXPECT_EQ(g_events.at(6), "mode.update") << "the edge lasts one frame";

    // The camera moves after the lists: the last list saw the eye of Init.
    ASSERT_EQ(eyeZ.size(), 2u);
    EXPECT_EQ(eyeZ[0], -5.0f);
    EXPECT_NEAR(eyeZ[1], 5.0f, 1e-5);

    // The rows' text is rebuilt before the mode sets its value, so it shows
    // the previous frame's; the manager sets the frame rate last, over the
    // mode's value.
    EXPECT_EQ(RowText("PROBE"), std::string(4, '\n') + "PROBE: 1.000000" + std::string(15, '\n'));
    const std::string fps = RowText("FPS");
    EXPECT_EQ(fps, "FPS: " + std::to_string(static_cast<float>(GetFPS())) + std::string(19, '\n'));
}

TEST_F(ManagerTest, DrawOrder) {
    Init();
    CManager::SetMode(new ProbeMode("mode"));
    new ProbeScene(0, "p0");
    new ProbeScene(1, "p1");
    new ProbeScene(2, "p2");
    new ProbeScene(7, "p7");
    CEffect3DPoly::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), 1.0f, 255, 255,
                          255, 255, 100, "data/TEXTURE/BG/WtoBline.png");
    manager_.Update(hWnd_);
    d3d9rec::ClearCalls();
    manager_.Draw();

    const int clear = rec::Find("Clear(");
    const int begin = rec::Find("BeginScene(");
    const int view = rec::Find("SetTransform(2,");
    const int proj = rec::Find("SetTransform(3,");
    const int modeDraw = rec::Find("mode.draw");
    const int p0 = rec::Find("p0.draw"), p1 = rec::Find("p1.draw"), p2 = rec::Find("p2.draw"),
              p7 = rec::Find("p7.draw");
    const int particles = rec::Find("DrawPrimitive(", p1);
    const int text = rec::Find("DrawTextA(");
    const int end = rec::Find("EndScene(");
    const int present = rec::Find("Present(");
    EXPECT_EQ(clear, 0);
    EXPECT_LT(clear, begin);
    EXPECT_LT(begin, view);
    EXPECT_LT(view, proj);
    EXPECT_LT(proj, modeDraw);
    EXPECT_LT(modeDraw, p0);
    EXPECT_LT(p0, p1);
    EXPECT_LT(p1, particles);
    EXPECT_LT(particles, p2);
    EXPECT_LT(p2, p7);
    EXPECT_LT(p7, text);
    EXPECT_LT(text, end);
    EXPECT_EQ(present, static_cast<int>(d3d9rec::Calls().size()) - 1);
}

TEST_F(ManagerTest, FailedBeginSceneSkipsTheWholeFrame) {
    Init();
    CManager::SetMode(new ProbeMode("mode"));
    new ProbeScene(0, "p0");
    manager_.Update(hWnd_);
    d3d9rec::ClearCalls();
    d3d9rec::FailNext("BeginScene");
    manager_.Draw();
    EXPECT_EQ(rec::Names(), (std::vector<std::string>{"Clear", "SetRenderState", "BeginScene"}));
    d3d9rec::ClearCalls();
    manager_.Draw();
    EXPECT_GE(rec::Find("p0.draw"), 0) << "the next frame draws again";
}

// Without a device nothing can run: start-up stops at the renderer and
// reports the failure, which ends the program.
TEST_F(ManagerTest, NoDeviceFailsInit) {
    d3d9rec::FailNext("CreateDevice", 3);
    EXPECT_FAILED_HR(manager_.Init(GetModuleHandleA(NULL), hWnd_, true));
    initialised_ = true;  // Uninit must cope with what was made
    EXPECT_EQ(CManager::GetInputKeyboard(), nullptr);
    EXPECT_EQ(CManager::GetCamera(), nullptr);
}

TEST_F(ManagerTest, SetModeReplacesTheOldModeFirst) {
    Init();
    CManager::SetMode(new ProbeMode("A"));
    CManager::SetMode(new ProbeMode("B"));
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.init", "A.uninit", "A.deleted", "B.init"}));
}

TEST_F(ManagerTest, HandOverInsideTheOldModesUpdate) {
    Init();
    ProbeMode* a = new ProbeMode("A");
    CManager::SetMode(a);
    a->onUpdate = [] { CManager::SetMode(new ProbeMode("B", [] { new ProbeScene(0, "b-scene"); })); };
    g_events.clear();
    manager_.Update(hWnd_);
    d3d9rec::ClearCalls();
    manager_.Draw();
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"A.update", "A.uninit", "A.deleted", "B.init", "b-scene.update"}));
    EXPECT_GE(rec::Find("B.draw"), 0) << "the same frame draws the new mode";
    EXPECT_EQ(rec::Find("A.draw"), -1);
    g_events.clear();
    manager_.Update(hWnd_);
    EXPECT_EQ(g_events.front(), "B.update");
}

TEST_F(ManagerTest, UninitReleasesEverythingButTheMode) {
    dinputtest::AttachController();
    Init();
    CManager::SetMode(new ProbeMode("mode"));
    new ProbeScene(4, "p4");
    // Device objects of the particle pool, the texture cache and the model cache.
    const std::string pool =
        "Release(" + rec::Args(d3d9rec::CallsNamed("CreateVertexBuffer").at(0)).at(4) + ")";
    const std::string texture =
        "Release(" + rec::Args(d3d9rec::CallsNamed("CreateTexture").at(0)).at(6) + ")";
    ASSERT_TRUE(CManager::GetModelManager()->Load("data/MODEL/car/Stire.x"));
    const std::string mesh =
        "Release(" + rec::Args(d3d9rec::CallsNamed("CreateVertexBuffer").back()).at(4) + ")";
    Frame();
    g_events.clear();
    LogInputCalls(dinputtest::Call::Unacquire);
    soundtest::SetCallObserver([](const std::string& call) { d3d9rec::Log("sound." + call); });
    d3d9rec::ClearCalls();
    manager_.Uninit();
    initialised_ = false;
    soundtest::SetCallObserver(nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"p4.uninit", "p4.deleted"}))
        << "scenes go while the device lives; the mode is neither uninitialised nor deleted";
    // Scenes, particles, the debug rows' fonts (each gives back its device
    // reference), the input devices, the sound engine, the model cache (the
    // mesh and its device reference), the texture cache, then the device.
    EXPECT_EQ(Landmarks({"p4.uninit", pool, "Release(device)", "input.keyboard", "input.joystick",
                         "input.mouse", "sound.", mesh, texture, "Release(d3d)"}),
              (std::vector<std::string>{"p4.uninit", pool, "Release(device)", "input.keyboard",
                                        "input.joystick", "input.mouse", "sound.", mesh, "Release(device)",
                                        texture, "Release(device)", "Release(d3d)"}));
    EXPECT_NE(CManagerTest::Mode(), nullptr);
    EXPECT_TRUE(umapDebugStr.empty());
    EXPECT_EQ(CManager::GetRenderer(), nullptr);
    EXPECT_EQ(CRenderer::GetDevice(), nullptr);
    EXPECT_EQ(CManager::GetInputKeyboard(), nullptr);
    EXPECT_EQ(CManagerTest::JoyStick(), nullptr);
    EXPECT_EQ(CManagerTest::Mouse(), nullptr);
    EXPECT_EQ(CManager::GetCamera(), nullptr);
    EXPECT_EQ(CManager::GetWwise(), nullptr);
    EXPECT_EQ(CManager::GetModelManager(), nullptr);
    EXPECT_EQ(CManager::GetTexManager(), nullptr);
    EXPECT_EQ(CManagerTest::Light(), nullptr);
    EXPECT_EQ(CInputTest::Shared(), nullptr);
    for (int p = 0; p < MAX_SCENE_PRIORITY; ++p) EXPECT_TRUE(CScene::GetList(p)->empty());
}

// Follow mode needs a player and its car; made last, since the player's name
// then stays set for the rest of the process.
TEST_F(ManagerTest, FollowModeKeepsTheEyeBehindTheCar) {
    Init();
    CManager::SetMode(new ProbeMode("mode"));
    CPlayer* player = CPlayer::Create(D3DXVECTOR3(0.0f, 1.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                      "data/MODEL/car/body.x");
    ASSERT_NE(player, nullptr);
    CCar* car = CCar::GetCar(CPlayer::GetName());
    ASSERT_NE(car, nullptr);
    CCamera* camera = CManager::GetCamera();
    camera->SetFollowMode(1);
    for (float yaw : {0.0f, 0.5f, 1.5707964f, -2.0f, 3.0f}) {
        car->GetRot()->y = yaw;
        *car->GetLookAt() = D3DXVECTOR3(3.0f, 1.0f, -4.0f);
        camera->Update();
        const D3DXVECTOR3 d = *camera->GetEye() - D3DXVECTOR3(3.0f, 1.0f, -4.0f);
        EXPECT_NEAR(d.x, 5.0f * std::sin(yaw), 1e-4) << yaw;
        EXPECT_NEAR(d.y, 2.0f, 1e-6);
        EXPECT_NEAR(d.z, 5.0f * std::cos(yaw), 1e-4) << yaw;
        EXPECT_EQ(CCameraTest::At(*camera), D3DXVECTOR3(3.0f, 3.0f, -4.0f));
    }
    CCar::ReleaseAll();
    camera->Update();  // a name whose car is gone: the camera stays put
    delete player;
}

}  // namespace
