// The program's one camera: eye, look-at and up, the view and projection it
// hands to the device every frame, and a follow mode that keeps the eye
// behind the player's car with a damped sideways swing.
#pragma once

#include "platform/d3dx9/d3dx9_math.h"

// Eye at Init; y is the height of eye and look-at above the look point, and
// -z the radius of the follow circle.
inline const D3DXVECTOR3 CAMERA_OFFSET(0.0f, 2.0f, -5.0f);

class CCamera {
public:
    CCamera();
    ~CCamera() {}

    void Init();
    void Uninit() {}
    void Update();
    void SetCamera();
    void Draw() {}

    // 1 follows the player's car; any other value is the free mode.
    void SetFollowMode(int mode) { m_followMode = mode; }
    void SetLookAt(D3DXVECTOR3 point);
    void AddRotY(float* delta);
    D3DXVECTOR3* GetEye() { return &m_eye; }
    D3DXMATRIX* GetView() { return &m_view; }

    // The world point under screen pixel (x, y) at depth z (0 near, 1 far).
    static D3DXVECTOR3* CalcScreenToWorld(D3DXVECTOR3* out, int x, int y, float z, int width, int height,
                                          const D3DXMATRIX* view, const D3DXMATRIX* projection);

private:
    friend class CCameraTest;

    float m_distance;
    int m_followMode;
    D3DXVECTOR3 m_rot;
    D3DXVECTOR3 m_eye;
    D3DXVECTOR3 m_at;
    D3DXVECTOR3 m_up;
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
};

// An orientation without translation that turns +z toward `target`.
D3DXMATRIX* CalcLookAtMatrix(D3DXMATRIX* out, const D3DXVECTOR3* position, const D3DXVECTOR3* target,
                             const D3DXVECTOR3* up);
