// Turns the driving keys into car operations and keeps the figure in the arena.
#pragma once

#include <string>

#include "platform/d3dx9/d3dx9_math.h"

class CSceneModel;

class CPlayer {
public:
    static const int NUM_PART = 10;

    CPlayer();
    ~CPlayer();

    static CPlayer* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const std::string& name);
    static std::string GetName();

    void Init();
    void Uninit();
    void Update();
    void Draw();

private:
    CSceneModel* m_pPart[NUM_PART];

    // One name for the whole class: the key of the player's car.
    static std::string s_name;

    friend struct GameTestAccess;
};
