// The camera: free or following the player's car, with a damped swing.
#include "framework/camera.h"

#include <cmath>

#include "framework/debugstr.h"
#include "framework/manager.h"
#include "framework/renderer.h"
#include "game/car.h"
#include "game/player.h"

// Starts with zero vectors and identity matrices, so SetCamera before Init would build a view from
// a zero up vector.
CCamera::CCamera()
    : m_distance(0.0f),
      m_followMode(0),
      m_rot(0.0f, 0.0f, 0.0f),
      m_eye(0.0f, 0.0f, 0.0f),
      m_at(0.0f, 0.0f, 0.0f),
      m_up(0.0f, 0.0f, 0.0f) {
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_projection);
}

void CCamera::Init() {
    m_followMode = 0;
    m_rot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // m_at is still whatever was set before, (0,0,0) after construction. With the eye at (0,2,-5),
    // the horizontal distance is sqrt(0 + 25) = 5.
    m_eye = CAMERA_OFFSET;
    const float dx = m_at.x - m_eye.x;
    const float dz = m_at.z - m_eye.z;
    m_distance = sqrtf(dx * dx + dz * dz);
    m_up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);

    CDebugStr::Add(2, "CAMERA_POS", {m_eye.x, m_eye.y, m_eye.z});
}

void CCamera::SetLookAt(D3DXVECTOR3 point) {
    m_at = D3DXVECTOR3(point.x, point.y + CAMERA_OFFSET.y, point.z);
}

// In free mode the look point is the origin. In follow mode, a missing player name or car returns
// early and keeps last frame's eye and look-at.
void CCamera::Update() {
    float carRotY = 0.0f;
    D3DXVECTOR3 lookAt(0.0f, 0.0f, 0.0f);

    if (m_followMode == 1) {
        const std::string name = CPlayer::GetName();
        if (name.empty()) {
            return;
        }
        CCar* pCar = CCar::GetCar(name);
        // A name without a car: nothing to follow this frame.
        if (pCar == NULL) {
            return;
        }
        carRotY = pCar->GetRot()->y;
        lookAt = *pCar->GetLookAt();
    }

    SetLookAt(lookAt);

    // With carRotY = 0 and m_rot.y = 0, the angle is π/2, so cos is 0 and sin is 1. The eye
    // becomes lookAt - (0, -2, -5) = lookAt + (0, 2, 5).
    const float angle = D3DX_PI * 0.5f - carRotY + m_rot.y;
    m_eye =
        lookAt - D3DXVECTOR3(cosf(angle) * CAMERA_OFFSET.z, -CAMERA_OFFSET.y, sinf(angle) * CAMERA_OFFSET.z);

    // The swing flips sign and shrinks by 2% each frame: 0.5, -0.49, 0.4802, and so on.
    m_rot.y = (0.0f - m_rot.y) * 0.98f;

    CDebugStr::Set("CAMERA_POS", {m_eye.x, m_eye.y, m_eye.z});
}

// Puts the eye on the circle of radius m_distance around m_at at absolute angle m_rot.y, keeping
// its height. In follow mode the next Update recomputes the eye from m_rot.y.
void CCamera::AddRotY(float* delta) {
    m_rot.y += *delta;
    m_eye.x = cosf(m_rot.y) * m_distance + m_at.x;
    m_eye.z = sinf(m_rot.y) * m_distance + m_at.z;
}

void CCamera::SetCamera() {
    LPDIRECT3DDEVICE9 pDevice = CRenderer::GetDevice();

    D3DXMatrixLookAtLH(&m_view, &m_eye, &m_at, &m_up);
    pDevice->SetTransform(D3DTS_VIEW, &m_view);

    const D3DXVECTOR2* screen = CManager::GetRenderer()->GetScreenSize();
    // Uses a 45° field of view, the aspect from the renderer's screen size (800 x 600 gives
    // 1.333), and depth from 1 to 2000.
    D3DXMatrixPerspectiveFovLH(&m_projection, D3DX_PI / 4.0f, screen->x / screen->y, 1.0f, 2000.0f);
    pDevice->SetTransform(D3DTS_PROJECTION, &m_projection);
}

D3DXVECTOR3* CCamera::CalcScreenToWorld(D3DXVECTOR3* out, int x, int y, float z, int width, int height,
                                        const D3DXMATRIX* view, const D3DXMATRIX* projection) {
    // A singular matrix leaves its inverse at the identity rather than unset.
    D3DXMATRIX invView, invProjection, viewport, invViewport;
    D3DXMatrixIdentity(&invView);
    D3DXMatrixIdentity(&invProjection);
    D3DXMatrixIdentity(&invViewport);
    D3DXMatrixInverse(&invView, NULL, view);
    D3DXMatrixInverse(&invProjection, NULL, projection);

    D3DXMatrixIdentity(&viewport);
    // This viewport maps normalised x -1..1 to pixels 0..width and y 1..-1 to 0..height. For
    // example, the centre pixel (width/2, height/2) maps back to (0, 0).
    viewport._11 = width / 2.0f;
    viewport._22 = -height / 2.0f;
    viewport._41 = width / 2.0f;
    viewport._42 = height / 2.0f;
    D3DXMatrixInverse(&invViewport, NULL, &viewport);

    // Inverts pixel to normalised device coordinates, then to view space, then to world.
    // TransformCoord divides by w, which gives the perspective-correct point.
    const D3DXMATRIX tmp = invViewport * invProjection * invView;
    const D3DXVECTOR3 screen(static_cast<float>(x), static_cast<float>(y), z);
    D3DXVec3TransformCoord(out, &screen, &tmp);
    return out;
}

// The rows are right, up and forward: forward runs from position to target, right = up × forward,
// and up is rebuilt as forward × right. The position sets only the direction, never a translation.
D3DXMATRIX* CalcLookAtMatrix(D3DXMATRIX* out, const D3DXVECTOR3* position, const D3DXVECTOR3* target,
                             const D3DXVECTOR3* up) {
    D3DXVECTOR3 x, y, z, upN;
    z = *target - *position;
    D3DXVec3Normalize(&z, &z);
    D3DXVec3Normalize(&upN, up);
    D3DXVec3Cross(&x, &upN, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&y, &z, &x);
    D3DXVec3Normalize(&y, &y);

    out->_11 = x.x;
    out->_12 = x.y;
    out->_13 = x.z;
    out->_14 = 0.0f;
    out->_21 = y.x;
    out->_22 = y.y;
    out->_23 = y.z;
    out->_24 = 0.0f;
    out->_31 = z.x;
    out->_32 = z.y;
    out->_33 = z.z;
    out->_34 = 0.0f;
    out->_41 = 0.0f;
    out->_42 = 0.0f;
    out->_43 = 0.0f;
    out->_44 = 1.0f;
    return out;
}
