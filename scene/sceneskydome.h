// The arena's sky: a unit dome stretched by the scale, unlit, turning slowly.
#pragma once

#include <string>

#include "scene/scene3d.h"

class CSceneSkydome : public CScene3D {
public:
    explicit CSceneSkydome(int priority);
    ~CSceneSkydome() override;

    static CSceneSkydome* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                                 const std::string& texFile);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

    // Rebuilds both buffers; fails with no device, divLat below 2, divLon below 1, or more than
    // 65536 vertices.
    HRESULT MakeVertex(LPDIRECT3DDEVICE9 device, int divLat, int divLon);

protected:
    // Radians added to the yaw per Update.
    float m_spin;
    int m_numDomeVertex;
    int m_numDomeIndex;
    // Released in both Uninit and the destructor.
    LPDIRECT3DINDEXBUFFER9 m_domeIdxBuff;

    friend struct SceneTestAccess;
};
