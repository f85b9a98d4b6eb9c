#include "game/modetitle.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "framework/camera.h"
#include "framework/input.h"
#include "framework/manager.h"
#include "game/bgcylinder.h"
#include "game/modegame.h"
#include "scene/effect3dpoly.h"
#include "scene/scene.h"
#include "scene/scene3dpoly.h"
#include "sound/wwise.h"

uint64_t CModeTitle::s_colorFrame = 0;
uint64_t CModeTitle::s_spawnFrame = 0;

namespace {

const char BG_TEXTURE[] = "data/TEXTURE/BG/WtoB.png";
const char CIRCLE_TEXTURE[] = "data/TEXTURE/whiteCircle.png";
const char PARTICLE_TEXTURE[] = "data/TEXTURE/BG/WtoBline.png";

const int START_R = 255;
const int START_G = 192;
const int START_B = 64;
const uint64_t COLOR_PERIOD = 5;  // frames per colour step
const double SPAWN_RADIUS = 51.0;
const int PARTICLE_LIFE = 92;

// One step of a triangle wave between 0 and 255; an end is held for that step only.
void CycleChannel(int& value, bool& rising, int step) {
    if (rising) {
        value = value + step < 255 ? value + step : 255;
        if (value >= 255) rising = false;
    } else {
        value = value - step > 0 ? value - step : 0;
        if (value <= 0) rising = true;
    }
}

// A point on the spawn ring. Two draws every frame, spawn or not; only their
// direction counts.
D3DXVECTOR3 SpawnPoint() {
    const float r1 = static_cast<float>(rand() % 720 - 360) * 0.01f;
    const float r2 = static_cast<float>(rand() % 720 - 360) * 0.01f;
    const float angle = static_cast<float>(atan2(static_cast<double>(r2), static_cast<double>(r1)));
    return D3DXVECTOR3(static_cast<float>(cos(static_cast<double>(angle)) * SPAWN_RADIUS), 0.0f,
                       static_cast<float>(sin(static_cast<double>(angle)) * SPAWN_RADIUS));
}

void SpawnParticle(const D3DXVECTOR3& pos, int r, int g, int b) {
    CEffect3DPoly::Create(pos, D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.1f, 0.0f), 1.0f, r, g, b,
                          255, PARTICLE_LIFE, PARTICLE_TEXTURE);
}

}  // namespace

CModeTitle::CModeTitle()
    : m_interval(1),
      m_r(0),
      m_g(0),
      m_b(0),
      m_riseR(true),
      m_riseG(false),
      m_riseB(false),
      m_pBg(nullptr),
      m_pCircle(nullptr) {}

CModeTitle::~CModeTitle() {}

void CModeTitle::Init() {
    if (CCamera* camera = CManager::GetCamera()) camera->Init();
    CreateScene();
    SetColor(START_R, START_G, START_B);
    if (CWwise* wwise = CManager::GetWwise()) wwise->PostEvent(EVENT_TITLE);
}

void CModeTitle::CreateScene() {
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    m_pBg = CBgCylinder::Create(D3DXVECTOR3(0.0f, -42.0f, 0.0f), zero, D3DXVECTOR3(1000.0f, 500.0f, 1000.0f),
                                BG_TEXTURE, 2);
    m_pCircle = CScene3DPoly::Create(zero, zero, D3DXVECTOR3(100.0f, 1.0f, 100.0f), CIRCLE_TEXTURE, 1);
    m_pCircle->SetColor(START_R, START_G, START_B, 255);
    m_pCircle->SetLightOff(true);
}

void CModeTitle::Update() {
    std::optional<CInputKeyboard> keyboard;
    if (const CInputKeyboard* source = CManager::GetInputKeyboard()) keyboard.emplace(*source);

    ++s_colorFrame;
    if (s_colorFrame % COLOR_PERIOD == 0) CycleColor(1);

    m_pBg->SetColor(m_r, m_g, m_b, 255);
    m_pCircle->SetColor(m_r, m_g, m_b, 255);

    const D3DXVECTOR3 spawn = SpawnPoint();
    ++s_spawnFrame;
    if (m_interval > 0 && s_spawnFrame % static_cast<uint64_t>(m_interval) == 0)
        SpawnParticle(spawn, m_r, m_g, m_b);

    // The manager deletes this mode inside SetMode: nothing of it may be
    // touched after the call.
    if (keyboard && keyboard->GetKeyTrigger(DIK_RETURN)) CManager::SetMode(new CModeGame);
}

void CModeTitle::CycleColor(int step) {
    int r = *GetR();
    int g = *GetG();
    int b = *GetB();
    CycleChannel(r, m_riseR, step);
    CycleChannel(g, m_riseG, step);
    CycleChannel(b, m_riseB, step);
    SetColor(r, g, b);
}

void CModeTitle::SetColor(const int& r, const int& g, const int& b) {
    m_r = r;
    m_g = g;
    m_b = b;
}

int* CModeTitle::GetR() { return &m_r; }
int* CModeTitle::GetG() { return &m_g; }
int* CModeTitle::GetB() { return &m_b; }

void CModeTitle::Uninit() {
    CScene::ReleaseAll();
    CEffect3DPoly::Reset();
    if (CWwise* wwise = CManager::GetWwise()) wwise->StopAll();
    m_pBg = nullptr;
    m_pCircle = nullptr;
}

void CModeTitle::Draw() {}
