/*
 * The driving mode sets the camera to follow the car, builds the sky, field and player, and starts
 * music on a sound object at the origin. Each frame it steps the player, keeps the sound object at
 * the origin, updates the 2D bars and hands over to the result screen on Enter; Uninit tears
 * everything down and returns the camera to free mode.
 */
#include "game/modegame.h"

#include <optional>

#include "framework/camera.h"
#include "framework/input.h"
#include "framework/manager.h"
#include "game/car.h"
#include "game/moderesult.h"
#include "game/player.h"
#include "scene/bar.h"
#include "scene/effect3dpoly.h"
#include "scene/scene.h"
#include "scene/scenefield.h"
#include "scene/sceneskydome.h"
#include "sound/wwise.h"

namespace {

const char SKY_TEXTURE[] = "data/TEXTURE/sky000.jpg";
const char FIELD_TEXTURE[] = "data/TEXTURE/kusa.jpg";
// Only the key of the player's car; no file is read under it.
const char PLAYER_NAME[] = "data/MODEL/car/body.x";
const char MUSIC_OBJECT[] = "BGM_YURUMU2";

// These are the follow modes handed to the camera: free outside this mode, following the car
// inside it.
const int FOLLOW_FREE = 0;
const int FOLLOW_CAR = 1;

}  // namespace

CModeGame::CModeGame() : m_pPlayer(nullptr) {}

CModeGame::~CModeGame() {}

void CModeGame::Init() {
    CCamera* camera = CManager::GetCamera();
    if (camera) {
        camera->Init();
        camera->SetFollowMode(FOLLOW_CAR);
    }

    CreateScene();

    if (CWwise* wwise = CManager::GetWwise()) {
        wwise->CreateGameObj(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), MUSIC_OBJECT);
        wwise->PostEventOnObj(EVENT_GAME, MUSIC_OBJECT);
    }
}

void CModeGame::CreateScene() {
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    // The sky sits 500 below the origin and the 1000 by 1000 field lies at 0; the player's car
    // starts 1 above it.
    CSceneSkydome::Create(D3DXVECTOR3(0.0f, -500.0f, 0.0f), zero, D3DXVECTOR3(1000.0f, 1500.0f, 1000.0f),
                          SKY_TEXTURE);
    CSceneField::Create(zero, zero, D3DXVECTOR3(1000.0f, 1.0f, 1000.0f), FIELD_TEXTURE);
    m_pPlayer = CPlayer::Create(D3DXVECTOR3(0.0f, 1.0f, 0.0f), zero, PLAYER_NAME);
}

void CModeGame::Update() {
    std::optional<CInputKeyboard> keyboard;
    // This is a copy of the keyboard state; with no keyboard the optional stays empty and Enter is
    // never seen.
    if (const CInputKeyboard* source = CManager::GetInputKeyboard()) keyboard.emplace(*source);

    if (m_pPlayer) m_pPlayer->Update();

    if (CWwise* wwise = CManager::GetWwise()) {
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        wwise->SetObjPos(MUSIC_OBJECT, &origin);
    }

    CBar2D::UpdateAll();

    // The manager deletes this mode inside SetMode: nothing of it may be
    // touched after the call.
    if (keyboard && keyboard->GetKeyTrigger(DIK_RETURN)) CManager::SetMode(new CModeResult);
}

void CModeGame::Uninit() {
    CBar2D::UninitAll();
    CCar::ReleaseAll();
    CScene::ReleaseAll();
    CEffect3DPoly::Reset();

    if (CCamera* camera = CManager::GetCamera()) {
        camera->Init();
        camera->SetFollowMode(FOLLOW_FREE);
    }

    // Only the music object's events are stopped here.
    if (CWwise* wwise = CManager::GetWwise()) wwise->StopAllOnObj(MUSIC_OBJECT);

    // The controller's parts went with the scenes and its car with the cars.
    delete m_pPlayer;
    m_pPlayer = nullptr;
}

void CModeGame::Draw() {}
