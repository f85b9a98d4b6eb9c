/*
 * The player is a driving controller plus a ten-part figure. Create stores the class-wide name,
 * makes the car under it, builds the figure from a parent-linked table and registers a debug line
 * with the car's position. Update looks the car up by that name each frame, steps its physics,
 * maps W/S and A/D to car calls and refreshes the debug line.
 */
#include "game/player.h"

#include <vector>

#include "framework/debugstr.h"
#include "framework/input.h"
#include "framework/manager.h"
#include "game/car.h"
#include "scene/scenemodel.h"

std::string CPlayer::s_name;

namespace {

const int DEBUG_LINE = 3;
const char DEBUG_NAME[] = "PLAYER_POS";

struct PART {
    const char* file;
    D3DXVECTOR3 pos;  // world place of part 0; offset from the parent otherwise
    D3DXVECTOR3 rot;
    int parent;  // -1: none
};

// Every parent index is lower than its own part's index, so Create finds each parent already
// built.
const PART FIGURE[CPlayer::NUM_PART] = {
    {"data/MODEL/siro/00_body.x", D3DXVECTOR3(0.0f, 3.0f, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), -1},
    {"data/MODEL/siro/01_head.x", D3DXVECTOR3(0.0f, 2.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0},
    {"data/MODEL/siro/02_Lude.x", D3DXVECTOR3(1.8f, 1.5f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0},
    {"data/MODEL/siro/03_Lte.x", D3DXVECTOR3(1.5f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 2},
    {"data/MODEL/siro/04_Rude.x", D3DXVECTOR3(-1.8f, 1.5f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0},
    {"data/MODEL/siro/05_Rte.x", D3DXVECTOR3(-1.5f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 4},
    {"data/MODEL/siro/06_Lmomo.x", D3DXVECTOR3(0.5f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0},
    {"data/MODEL/siro/07_Lasi.x", D3DXVECTOR3(0.0f, -1.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 6},
    {"data/MODEL/siro/08_Rmomo.x", D3DXVECTOR3(-0.5f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0},
    {"data/MODEL/siro/09_Rasi.x", D3DXVECTOR3(0.0f, -1.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 8},
};

std::vector<float> PositionValues(const D3DXVECTOR3& pos) { return {pos.x, pos.y, pos.z}; }

}  // namespace

// Making a player clears the shared name, so GetName gives an empty string until Create sets it.
CPlayer::CPlayer() : m_pPart{} { s_name.clear(); }

CPlayer::~CPlayer() {}

CPlayer* CPlayer::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const std::string& name) {
    CPlayer* player = new CPlayer;
    player->Init();
    // The name is set before the car is made, so the car's key and GetName agree.
    s_name = name;

    CCar* car = CCar::Create(pos, rot, s_name);

    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < NUM_PART; ++i) {
        const PART& part = FIGURE[i];
        CSceneModel* model = CSceneModel::Create(part.pos, part.rot, one, part.file);
        player->m_pPart[i] = model;
        if (i == 0) {
            // The root stands at its position, not at position plus an equal offset.
            model->SetOffsetPos(zero);
            model->SetOffsetRot(zero);
        }
        model->SetParent(part.parent >= 0 ? player->m_pPart[part.parent] : nullptr);
    }

    CDebugStr::Add(DEBUG_LINE, DEBUG_NAME, PositionValues(*car->GetPos()));
    return player;
}

std::string CPlayer::GetName() { return s_name; }

void CPlayer::Init() {}

void CPlayer::Uninit() {}

void CPlayer::Draw() {}

void CPlayer::Update() {
    CCar* car = CCar::GetCar(s_name);
    if (!car) return;  // the car has gone with its mode; nothing left to drive

    // Physics first: this frame's keys move the car from the next frame on.
    car->Update();

    const CInputKeyboard* source = CManager::GetInputKeyboard();
    if (source) {
        CInputKeyboard keyboard = *source;
        // W wins over S and A over D: with W and S both held only Accelerate runs, and with no
        // steering key no steering call is made.
        if (keyboard.GetKeyPress(DIK_W)) {
            car->Accelerate();
        } else if (keyboard.GetKeyPress(DIK_S)) {
            car->Reverse();
        } else {
            car->Coast();
        }

        if (keyboard.GetKeyPress(DIK_A)) {
            car->SteerLeft();
        } else if (keyboard.GetKeyPress(DIK_D)) {
            car->SteerRight();
        }
    } else {
        // Without a keyboard the car coasts and gets no steering call.
        car->Coast();
    }

    // The values go in x, y, z order, as they were registered in Create.
    CDebugStr::Set(DEBUG_NAME, PositionValues(*car->GetPos()));
}
