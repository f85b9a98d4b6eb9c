// The particle pool: fixed slots of camera-facing quads drawn additively.
#pragma once

#include <string>
#include <vector>

#include "scene/scene3d.h"

// One particle slot; the static members hold the whole pool.
class CEffect3DPoly {
public:
    CEffect3DPoly();
    CEffect3DPoly(const CEffect3DPoly& other) = default;
    CEffect3DPoly& operator=(const CEffect3DPoly& other) = default;
    ~CEffect3DPoly() = default;

    static void Init(int max, std::string texFile);
    static void Uninit();
    static void Create(D3DXVECTOR3 pos, D3DXVECTOR3 rot, D3DXVECTOR3 move, float size, int r, int g, int b,
                       int a, int life, std::string texFile);
    static void Update();
    static void Draw();
    static void Reset();
    static HRESULT MakeVertex();

    void SetDefault();
    void SetVertex(VERTEX_3D* vertices, int index);
    void Release();

private:
    // Half width of the quad, shrunk each Update and never below 0.
    float m_size;
    // Amount taken from m_size each frame; half the starting size divided by life.
    float m_sizeStep;
    float m_alphaStep;
    // True from Create until the life runs out or Reset.
    bool m_use;
    // Frames left; Update decrements it before testing it.
    int m_life;
    D3DXVECTOR3 m_pos;
    D3DXVECTOR3 m_move;
    D3DXVECTOR3 m_scale;
    D3DXVECTOR3 m_rot;
    int m_r;
    int m_g;
    int m_b;
    int m_a;
    std::string m_texFile;
    D3DXMATRIX m_world;

    // Four vertices per slot, shared by every slot.
    static LPDIRECT3DVERTEXBUFFER9 s_vtxBuff;
    // Slot count set by Init; every loop runs to it.
    static int s_numMax;
    static std::vector<CEffect3DPoly> s_effects;

    friend struct SceneTestAccess;
};
