// Shared set-up for the game tests: a manager on a headless window with the
// recording device and injected keys, stepped one frame at a time, and a
// window into the private state of the game classes.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "framework/camera.h"
#include "framework/debugstr.h"
#include "framework/input.h"
#include "framework/manager.h"
#include "framework/renderer.h"
#include "game/bgcylinder.h"
#include "game/car.h"
#include "game/enemy.h"
#include "game/gravityobj.h"
#include "game/modegame.h"
#include "game/moderesult.h"
#include "game/modetitle.h"
#include "game/player.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"
#include "scene/effect3dpoly.h"
#include "scene/scene.h"
#include "scene/scene3d.h"

struct GameTestAccess {
    // CCar
    static D3DXVECTOR3& Move(CCar* car) { return car->m_move; }
    static float& YawSpeed(CCar* car) { return car->m_yawSpeed; }
    static float& Steer(CCar* car) { return car->m_steer; }
    static CSceneModel* Body(CCar* car) { return car->m_pBody; }
    static CSceneModel* Tire(CCar* car, int i) { return car->m_pTire[i]; }
    static size_t CarCount() { return CCar::umapCar.size(); }

    // CPlayer
    static CSceneModel* Part(CPlayer* player, int i) { return player->m_pPart[i]; }

    // CModeGame
    static CPlayer* Player(CModeGame* mode) { return mode->m_pPlayer; }

    // CModeTitle / CModeResult
    static uint64_t TitleColorFrame() { return CModeTitle::s_colorFrame; }
    static uint64_t ResultColorFrame() { return CModeResult::s_colorFrame; }
    static bool RiseR(CModeTitle* m) { return m->m_riseR; }
    static bool RiseG(CModeTitle* m) { return m->m_riseG; }
    static bool RiseB(CModeTitle* m) { return m->m_riseB; }

    // CBgCylinder
    static LPDIRECT3DVERTEXBUFFER9 VertexBuffer(CBgCylinder* bg) { return bg->m_vtxBuff; }
    static LPDIRECT3DINDEXBUFFER9 IndexBuffer(CBgCylinder* bg) { return bg->m_idxBuff; }
    static int NumVertex(CBgCylinder* bg) { return bg->m_numVertex; }
    static std::string TexFile(CBgCylinder* bg) { return bg->m_strTexFile; }

    // CEnemy / CGravityObj
    static D3DXVECTOR3& Move(CEnemy* enemy) { return enemy->m_move; }
    static float Friction(CEnemy* enemy) { return enemy->m_friction; }
    static D3DXVECTOR3& Move(CGravityObj* obj) { return obj->m_move; }
    static float& RestHeight(CGravityObj* obj) { return obj->m_restHeight; }
    static bool& Fall(CGravityObj* obj) { return obj->m_fall; }
};

// Which screen the scene lists show.
enum class Screen { None, Title, Game, Result, Unknown };

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame step as the frame loop runs it: update, then draw.
    void Frame();
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Holds or releases a key from the next keyboard read on.
    static void Key(int dik, bool down) { dinputtest::SetKey(dik, down); }
    // Reads the keyboard now, as the manager's update does first of all.
    static void ReadKeys() { CManager::GetInputKeyboard()->Update(); }

    // Ends the current mode as a hand-over would, without a successor.
    static void EndMode() { CManager::SetMode(nullptr); }

    HWND hwnd_ = nullptr;
    CManager manager_;
    // Engine steps made to fail at start-up, for runs with the engine down.
    std::vector<std::string> soundFailures_;
};

// Scene-list helpers.
size_t SceneCount();
size_t SceneCount(int priority);
template <typename T>
std::vector<T*> ScenesOf(int priority) {
    std::vector<T*> found;
    for (CScene* scene : *CScene::GetList(priority)) {
        if (T* typed = dynamic_cast<T*>(scene)) found.push_back(typed);
    }
    return found;
}
template <typename T>
std::vector<T*> ScenesOf() {
    std::vector<T*> found;
    for (int p = 0; p < MAX_SCENE_PRIORITY; ++p) {
        std::vector<T*> more = ScenesOf<T>(p);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}
Screen CurrentScreen();
const char* ScreenName(Screen screen);

// The numbers of a debug row as its text shows them after CDebugStr::UpdateAll.
std::vector<float> DebugRowValues(const std::string& name);

// Recorded device calls since the last clear whose name is `name`, with their
// argument lists split at top-level commas.
std::vector<std::vector<std::string>> RecordedArgs(const std::string& name);

// Events playing on the registered sound object of that name.
std::vector<AkUniqueID> EventsOn(const std::string& objectName);
// Registered sound objects of that name.
int ObjectsNamed(const std::string& name);
