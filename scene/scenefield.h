// The arena's ground: a 16 x 16 height field drawn as one strip, answering height queries.
#pragma once

#include <string>
#include <vector>

#include "scene/scene3d.h"

// Heights of the 17 x 17 grid vertices: -100 on the outer border, +100 on the
// ring inside it, 0 on the floor.
extern const float g_fieldHeight[17][17];

class CSceneField : public CScene3D {
public:
    explicit CSceneField(int priority);
    ~CSceneField() override;

    static CSceneField* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                               const std::string& texFile);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

    HRESULT MakeVertex(LPDIRECT3DDEVICE9 device);
    float GetHeight(D3DXVECTOR3 pos, bool* onField);
    bool IsInTriangle(D3DXVECTOR3 point, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, D3DXVECTOR3* normal);

protected:
    int m_numFieldVertex;
    int m_numFieldIndex;
    int m_divX;
    int m_divZ;
    D3DXVECTOR2 m_cellSize;
    std::vector<D3DXVECTOR3> m_vecPos;
    std::vector<D3DXVECTOR3> m_vecNormal;
    LPDIRECT3DINDEXBUFFER9 m_fieldIdxBuff;

    friend struct SceneTestAccess;
};
