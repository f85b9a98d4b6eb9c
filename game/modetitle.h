// The title screen: a colour-cycling backdrop and circle with rising particles.
#pragma once

#include <cstdint>

#include "game/mode.h"

class CBgCylinder;
class CScene3DPoly;

// Sound event of the title screen.
const unsigned int EVENT_TITLE = 1801198963U;  // 0x6B5C1D73

class CModeTitle : public CMode {
public:
    CModeTitle();
    ~CModeTitle() override;

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

    void CreateScene();
    void CycleColor(int step);
    void SetColor(const int& r, const int& g, const int& b);
    int* GetR();
    int* GetG();
    int* GetB();

private:
    int m_interval;
    int m_r;
    int m_g;
    int m_b;
    bool m_riseR;
    bool m_riseG;
    bool m_riseB;
    CBgCylinder* m_pBg;
    CScene3DPoly* m_pCircle;

    // Shared by every title screen of the run, so a later visit continues the
    // colour step and spawn rhythm where the previous one stopped.
    static uint64_t s_colorFrame;
    static uint64_t s_spawnFrame;

    friend struct GameTestAccess;
};
