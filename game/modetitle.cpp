/*
 * The title screen works the same way as the result screen through screenmode, with a circle
 * painted along with the backdrop, and goes to the game mode on Enter.
 */
#include "game/modetitle.h"

#include "game/bgcylinder.h"
#include "game/modegame.h"
#include "game/screenmode.h"
#include "scene/scene3dpoly.h"

uint64_t CModeTitle::s_colorFrame = 0;
uint64_t CModeTitle::s_spawnFrame = 0;

namespace {

const char CIRCLE_TEXTURE[] = "data/TEXTURE/whiteCircle.png";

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

void CModeTitle::Init() { screenmode::Init(*this, EVENT_TITLE); }

void CModeTitle::CreateScene() {
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    // The title's backdrop stands 42 below the origin.
    m_pBg = screenmode::CreateBackdrop(D3DXVECTOR3(0.0f, -42.0f, 0.0f));
    m_pCircle = CScene3DPoly::Create(zero, zero, D3DXVECTOR3(100.0f, 1.0f, 100.0f), CIRCLE_TEXTURE, 1);
    // The circle shows the starting colour from creation; both it and the backdrop are repainted
    // on each Update.
    m_pCircle->SetColor(screenmode::START_R, screenmode::START_G, screenmode::START_B, 255);
    m_pCircle->SetLightOff(true);
}

void CModeTitle::Update() {
    // Both pointers must be live here, because Update paints each of them every frame.
    screenmode::Update<CModeGame>(*this, s_colorFrame, s_spawnFrame, m_interval, {m_pBg, m_pCircle});
}

void CModeTitle::CycleColor(int step) { screenmode::CycleColor(*this, m_riseR, m_riseG, m_riseB, step); }

void CModeTitle::SetColor(const int& r, const int& g, const int& b) {
    m_r = r;
    m_g = g;
    m_b = b;
}

int* CModeTitle::GetR() { return &m_r; }
int* CModeTitle::GetG() { return &m_g; }
int* CModeTitle::GetB() { return &m_b; }

void CModeTitle::Uninit() {
    screenmode::Uninit();
    m_pBg = nullptr;
    // Both pointers are cleared once every scene has been released.
    m_pCircle = nullptr;
}

void CModeTitle::Draw() {}
