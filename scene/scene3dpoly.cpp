/*
 * Draws a flat textured quad on the XZ plane, placed by the world matrix. Init creates a
 * four-vertex buffer sized from the defaults it has just set. The size passed to Create therefore
 * reaches the buffer only when Update rewrites the corners. Each Update also packs the CScene3D
 * colour into every vertex. Draw rebuilds the world matrix from position, rotation and scale
 * before drawing two strip triangles.
 */
#include "scene/scene3dpoly.h"

#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"

namespace {

// Positions and texture coordinates of the four corners for a full extent of size.
void WriteQuad(VERTEX_3D* vtx, const D3DXVECTOR3& size) {
    // size is the full extent: size.x = 200 gives corners at x = -100 and 100 about the local
    // origin, and size.y is not used.
    const float sx = size.x * 0.5f;
    const float sz = size.z * 0.5f;
    // The +z edge comes first, then the -z edge, each from -x to +x, matching the strip's texture
    // corners below.
    vtx[0].pos = D3DXVECTOR3(-sx, 0.0f, sz);
    vtx[1].pos = D3DXVECTOR3(sx, 0.0f, sz);
    vtx[2].pos = D3DXVECTOR3(-sx, 0.0f, -sz);
    vtx[3].pos = D3DXVECTOR3(sx, 0.0f, -sz);
    vtx[0].tex = D3DXVECTOR2(0.0f, 0.0f);
    vtx[1].tex = D3DXVECTOR2(1.0f, 0.0f);
    vtx[2].tex = D3DXVECTOR2(0.0f, 1.0f);
    vtx[3].tex = D3DXVECTOR2(1.0f, 1.0f);
}

}  // namespace

CScene3DPoly::CScene3DPoly(int priority) : CScene3D(priority) {}

CScene3DPoly* CScene3DPoly::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                                   const std::string& texFile, int priority) {
    CScene3DPoly* poly = new CScene3DPoly(priority);
    poly->Init();
    poly->SetPos(pos);
    poly->SetRot(rot);
    poly->SetSize(size);
    poly->m_strTexFile = texFile;
    // Loaded by file name; Draw later fetches the texture by that same name.
    if (CManager::GetTexManager() != nullptr) CManager::GetTexManager()->Load(texFile);
    return poly;
}

void CScene3DPoly::Init() {
    SetPos(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetSize(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    SetRot(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));

    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    // Without a device there is no buffer, and Update and Draw skip the quad.
    if (device == NULL) return;
    // If Init runs on a quad that already has a buffer, the old buffer is released before its
    // handle is overwritten.
    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
    if (FAILED(device->CreateVertexBuffer(sizeof(VERTEX_3D) * 4, D3DUSAGE_WRITEONLY, FVF_VERTEX_3D,
                                          D3DPOOL_MANAGED, &m_vtxBuff, NULL))) {
        m_vtxBuff = NULL;
        return;
    }

    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return;
    WriteQuad(vtx, m_size);
    for (int i = 0; i < 4; i++) {
        // +z rather than the plane's +y: where the quad is used it is drawn unlit.
        vtx[i].normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        vtx[i].diffuse = D3DCOLOR_ARGB(255, 255, 255, 255);
    }
    m_vtxBuff->Unlock();
}

void CScene3DPoly::Uninit() {
    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
}

void CScene3DPoly::Update() {
    if (m_vtxBuff == NULL) return;
    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return;
    WriteQuad(vtx, m_size);
    // This uses the colour set through CScene3D::SetColor, not CScene's m_r..m_a.
    const D3DCOLOR color =
        D3DCOLOR_ARGB((DWORD)*GetColorA(), (DWORD)*GetColorR(), (DWORD)*GetColorG(), (DWORD)*GetColorB());
    for (int i = 0; i < 4; i++) vtx[i].diffuse = color;
    m_vtxBuff->Unlock();
}

void CScene3DPoly::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL || m_vtxBuff == NULL) return;
    CalcWorldMatrix();
    device->SetTransform(D3DTS_WORLD, &m_mtxWorld);
    device->SetFVF(FVF_VERTEX_3D);
    device->SetStreamSource(0, m_vtxBuff, 0, sizeof(VERTEX_3D));
    device->SetTexture(
        0, CManager::GetTexManager() != nullptr ? CManager::GetTexManager()->Get(m_strTexFile) : NULL);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
