// Base of the 3D primitives whose vertices the game builds itself, with the
// vertex format, colour packing and world transform they share.
#pragma once

#include <string>

#include "scene/scene.h"

struct VERTEX_3D {
    D3DXVECTOR3 pos;
    D3DXVECTOR3 normal;
    D3DCOLOR diffuse;
    D3DXVECTOR2 tex;
};
static_assert(sizeof(VERTEX_3D) == 36, "VERTEX_3D must match its FVF stride");

#define FVF_VERTEX_3D (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1)

class CScene3D : public CScene {
public:
    explicit CScene3D(int priority);
    ~CScene3D() override;

    void SetColor(const int& r, const int& g, const int& b, const int& a);
    int* GetColorR() { return &m_colorR; }
    int* GetColorG() { return &m_colorG; }
    int* GetColorB() { return &m_colorB; }
    int* GetColorA() { return &m_colorA; }
    void SetNumVertex(const int& numVertex) { m_numVertex = numVertex; }
    void SetNumIndex(const int& numIndex) { m_numIndex = numIndex; }
    int* GetNumIndex() { return &m_numIndex; }

    void Init() override {}
    void Uninit() override {}
    void Update() override {}
    void Draw() override {}

protected:
    // m_mtxWorld = scale, then yaw-pitch-roll, then translation.
    void CalcWorldMatrix();

    std::string m_strTexFile;
    D3DXMATRIX m_mtxWorld;
    LPDIRECT3DINDEXBUFFER9 m_idxBuff;
    int m_numVertex;
    int m_numIndex;
    int m_colorR;
    int m_colorG;
    int m_colorB;
    int m_colorA;

    friend struct SceneTestAccess;
};
