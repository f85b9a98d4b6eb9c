/*
 * Holds the colour, counts and buffers shared by the 3D scenes, and builds their world matrix from
 * scale, rotation and position.
 */
#include "scene/scene3d.h"

CScene3D::CScene3D(int priority) : CScene(priority) {
    m_strTexFile.clear();
    D3DXMatrixIdentity(&m_mtxWorld);
    m_colorR = 255;
    m_colorG = 255;
    m_colorB = 255;
    m_colorA = 255;
    m_kind = 2;
    m_vtxBuff = NULL;
    m_idxBuff = NULL;
    m_numVertex = 0;
    m_numIndex = 0;
}

// Only the vertex buffer is released here; CSceneCylinder releases m_idxBuff itself.
CScene3D::~CScene3D() {
    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
}

void CScene3D::SetColor(const int& r, const int& g, const int& b, const int& a) {
    m_colorR = r;
    m_colorG = g;
    m_colorB = b;
    m_colorA = a;
}

void CScene3D::CalcWorldMatrix() {
    D3DXMATRIX mtxScale;
    D3DXMATRIX mtxRot;
    D3DXMATRIX mtxTrans;
    D3DXMatrixIdentity(&m_mtxWorld);
    D3DXMatrixIdentity(&mtxScale);
    D3DXMatrixIdentity(&mtxRot);
    D3DXMatrixIdentity(&mtxTrans);
    // D3DX multiplies row vectors, so a vertex is scaled, then rotated, then moved: scale 2 and
    // position (10,0,0) take (1,0,0) to (12,0,0).
    D3DXMatrixScaling(&mtxScale, m_scale.x, m_scale.y, m_scale.z);
    D3DXMatrixRotationYawPitchRoll(&mtxRot, m_rot.y, m_rot.x, m_rot.z);
    D3DXMatrixTranslation(&mtxTrans, m_pos.x, m_pos.y, m_pos.z);
    D3DXMatrixMultiply(&m_mtxWorld, &m_mtxWorld, &mtxScale);
    D3DXMatrixMultiply(&m_mtxWorld, &m_mtxWorld, &mtxRot);
    D3DXMatrixMultiply(&m_mtxWorld, &m_mtxWorld, &mtxTrans);
}
