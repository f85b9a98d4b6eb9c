// The player's car: a body and four tyres that move together over the field.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/d3dx9/d3dx9_math.h"

class CSceneModel;

const char CAR_BODY_MODEL[] = "data/MODEL/car/Sbody.x";
const char CAR_TIRE_MODEL[] = "data/MODEL/car/Stire.x";

// Tyre positions on the +x side, relative to the car's position; the -x tyre
// mirrors x.
extern const D3DXVECTOR3 TIRE_OFFSET_FRONT;
extern const D3DXVECTOR3 TIRE_OFFSET_REAR;

class CCar {
public:
    CCar();
    ~CCar();

    static CCar* Create(D3DXVECTOR3 pos, D3DXVECTOR3 rot, std::string name);
    static CCar* GetCar(std::string name);
    static void ReleaseAll();

    void Update();
    void Accelerate();
    void Reverse();
    void Coast();
    void SteerLeft();
    void SteerRight();

    D3DXVECTOR3* GetPos() { return &m_pos; }
    D3DXVECTOR3* GetRot() { return &m_rot; }
    D3DXVECTOR3* GetLookAt() { return &m_lookAt; }

private:
    CSceneModel* m_pBody;
    CSceneModel* m_pTire[4];
    D3DXVECTOR3 m_pos;
    D3DXVECTOR3 m_move;
    D3DXVECTOR3 m_rot;
    float m_yawSpeed;
    float m_steer;
    float m_grip;
    D3DXVECTOR3 m_lookAt;

    static std::unordered_map<std::string, CCar*> umapCar;

    friend struct GameTestAccess;
};
