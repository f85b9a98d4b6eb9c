// A model that falls onto the field and rests there until its height changes.
#pragma once

#include <string>

#include "platform/d3dx9/d3dx9_math.h"
#include "scene/scenemodel.h"

class CGravityObj : public CSceneModel {
public:
    CGravityObj();
    ~CGravityObj() override;

    static CGravityObj* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                               const std::string& file);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

private:
    D3DXVECTOR3 m_move;
    float m_restHeight;
    bool m_fall;

    friend struct GameTestAccess;
};
