// One white directional light shining down the diagonal, set once.
#include "framework/light.h"

#include <cstring>

#include "framework/renderer.h"
#include "platform/win32/win_assert.h"

namespace {
// With MAX_LIGHT at 1, only n = 0 passes; the n >= 0 test runs before the unsigned cast.
bool ValidIndex(int n) { return n >= 0 && static_cast<unsigned int>(n) < MAX_LIGHT; }
}  // namespace

CLight::CLight() { std::memset(m_light, 0, sizeof(m_light)); }

void CLight::Init() {
    LPDIRECT3DDEVICE9 pDevice = CRenderer::GetDevice();

    std::memset(&m_light[0], 0, sizeof(D3DLIGHT9));
    m_light[0].Type = D3DLIGHT_DIRECTIONAL;
    // A directional light ignores Position; here it is only the source of the direction and the
    // value the getters read.
    m_light[0].Position = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    m_light[0].Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    m_light[0].Ambient = D3DXCOLOR(0.2f, 0.2f, 0.2f, 1.0f);
    m_light[0].Specular = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    // Direction points from (1, 1, 1) to the origin; normalized, it is about (-0.577, -0.577,
    // -0.577).
    D3DXVECTOR3 vecDir(-m_light[0].Position.x, -m_light[0].Position.y, -m_light[0].Position.z);
    D3DXVec3Normalize(&vecDir, &vecDir);
    m_light[0].Direction = vecDir;

    pDevice->SetLight(0, &m_light[0]);
    pDevice->LightEnable(0, TRUE);

    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// A bad index has no light to read: after the report it gives the zero vector.
D3DXVECTOR3 CLight::GetPosition(int n) {
    ASSERT_MSG(ValidIndex(n), "引数の値が不正");
    if (!ValidIndex(n)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return m_light[n].Position;
}

D3DXVECTOR3 CLight::GetDirection(int n) {
    ASSERT_MSG(ValidIndex(n), "引数の値が不正");
    if (!ValidIndex(n)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return m_light[n].Direction;
}

// For light 0 this gives about (0.577, -0.577, 0.577): the position normalized with Y negated.
D3DXVECTOR3 CLight::GetNormalizedPosFlipY(int n) {
    ASSERT_MSG(ValidIndex(n), "引数の値が不正");
    if (!ValidIndex(n)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 pos = m_light[n].Position;
    D3DXVec3Normalize(&pos, &pos);
    pos.y = -pos.y;
    return pos;
}
