// A model that wanders the field on random pushes and hops near the player's car.
#pragma once

#include <string>

#include "platform/d3dx9/d3dx9_math.h"
#include "scene/scenemodel.h"

class CEnemy : public CSceneModel {
public:
    CEnemy();
    ~CEnemy() override;

    static CEnemy* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                          const std::string& file);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

    int LineSide(float ax, float az, float bx, float bz, float px, float pz);

private:
    D3DXVECTOR3 m_move;
    float m_friction;

    friend struct GameTestAccess;
};
