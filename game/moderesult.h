// The result screen: a colour-cycling backdrop with rising particles.
#pragma once

#include <cstdint>

#include "game/mode.h"

class CBgCylinder;

// Sound event of the result screen.
const unsigned int EVENT_RESULT = 4239768699U;  // 0xFCB5BC7B

class CModeResult : public CMode {
public:
    CModeResult();
    ~CModeResult() override;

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

    // The result screen's own rhythm, separate from the title's.
    static uint64_t s_colorFrame;
    static uint64_t s_spawnFrame;

    friend struct GameTestAccess;
};
