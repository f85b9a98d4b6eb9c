// The scene's lights: one white directional light set once on the device.
#pragma once

#include "platform/d3d9/d3d9_api.h"
#include "platform/d3dx9/d3dx9_math.h"

constexpr unsigned int MAX_LIGHT = 1;

class CLight {
public:
    CLight();
    ~CLight() {}

    void Init();

    // n must lie in 0 .. MAX_LIGHT - 1; any other n asserts and gives (0, 0, 0).
    D3DXVECTOR3 GetPosition(int n);
    D3DXVECTOR3 GetDirection(int n);
    D3DXVECTOR3 GetNormalizedPosFlipY(int n);

private:
    friend class CLightTest;

    D3DLIGHT9 m_light[MAX_LIGHT];
};
