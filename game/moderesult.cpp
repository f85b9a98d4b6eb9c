/*
 * The result screen hands its fields and class-wide counters to screenmode for init, the frame
 * step and clean-up, and goes to the title on Enter.
 */
#include "game/moderesult.h"

#include "game/bgcylinder.h"
#include "game/modetitle.h"
#include "game/screenmode.h"

uint64_t CModeResult::s_colorFrame = 0;
uint64_t CModeResult::s_spawnFrame = 0;

// Red starts rising while green and blue start falling; an interval of 1 spawns a particle every
// frame.
CModeResult::CModeResult()
    : m_interval(1), m_r(0), m_g(0), m_b(0), m_riseR(true), m_riseG(false), m_riseB(false), m_pBg(nullptr) {}

CModeResult::~CModeResult() {}

void CModeResult::Init() { screenmode::Init(*this, EVENT_RESULT); }

void CModeResult::CreateScene() {
    // Unlike the title's, this backdrop stands at height 0.
    m_pBg = screenmode::CreateBackdrop(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

void CModeResult::Update() {
    screenmode::Update<CModeTitle>(*this, s_colorFrame, s_spawnFrame, m_interval, {m_pBg});
}

void CModeResult::CycleColor(int step) { screenmode::CycleColor(*this, m_riseR, m_riseG, m_riseB, step); }

void CModeResult::SetColor(const int& r, const int& g, const int& b) {
    m_r = r;
    m_g = g;
    m_b = b;
}

int* CModeResult::GetR() { return &m_r; }
int* CModeResult::GetG() { return &m_g; }
int* CModeResult::GetB() { return &m_b; }

void CModeResult::Uninit() {
    screenmode::Uninit();
    // The pointer is cleared once every scene has been released.
    m_pBg = nullptr;
}

void CModeResult::Draw() {}
