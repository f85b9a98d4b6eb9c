// Open tube around the vertical axis, one indexed triangle strip, seen from inside.
#pragma once

#include <string>

#include "scene/scene3d.h"

// Its geometry comes from MakeVertex's arguments and from the size at the time of that call.
class CSceneCylinder : public CScene3D {
public:
    explicit CSceneCylinder(int priority);
    ~CSceneCylinder() override;

    static CSceneCylinder* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                                  const std::string& texFile);

    HRESULT MakeVertex(LPDIRECT3DDEVICE9 device, int divAround, int divUp);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

    // These setters only store numbers. They neither rebuild the buffers nor feed MakeVertex,
    // which takes its divisions as arguments and overwrites both fields.
    void SetDivAround(int divAround) { m_divAround = divAround; }
    void SetDivUp(int divUp) { m_divUp = divUp; }
    int* GetDivAround() { return &m_divAround; }
    int* GetDivUp() { return &m_divUp; }

protected:
    int m_divAround;
    int m_divUp;
};
