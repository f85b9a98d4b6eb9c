/*
 * Draws a pre-transformed screen-space quad. Create registers the quad and lets Init reset its
 * transform and texture window. It then sets position, rotation and size before MakeVertex, which
 * reads them to build the vertex buffer. The texture is loaded into the manager under its file
 * name and fetched by that name on each Draw. Every Update rewrites the corners, the texture
 * window and the colour from the fields, so setters take effect at the next Update.
 */
#include "scene/scene2d.h"

#include <cmath>

#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"
#include "platform/win32/win_assert.h"

namespace {

const float PI_F = 3.1415927f;

CTexManager* TexManager() { return CManager::GetTexManager(); }

}  // namespace

CScene2D::CScene2D(int priority) : CScene(priority) {
    m_texPos = D3DXVECTOR2(0.0f, 0.0f);
    m_texWidth = 1.0f;
    m_texHeight = 1.0f;
    m_kind = 1;
}

CScene2D::~CScene2D() {
    // Normally gone through Uninit; a quad deleted without it must not leak its buffer.
    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
}

CScene2D* CScene2D::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                           const std::string& texFile, int priority) {
    CScene2D* scene = new CScene2D(priority);
    // Init must come first: it resets position, size and rotation, which the setters below then
    // overwrite.
    scene->Init();
    scene->SetPos(pos);
    scene->SetRot(rot);
    scene->SetSize(size);
    scene->MakeVertex();
    scene->m_strTexFile = texFile;
    if (TexManager() != nullptr) TexManager()->Load(texFile);
    return scene;
}

void CScene2D::Init() {
    SetPos(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetSize(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    SetRot(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    m_texPos = D3DXVECTOR2(0.0f, 0.0f);
    m_texWidth = 1.0f;
    m_texHeight = 1.0f;
}

void CScene2D::Uninit() {
    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
}

// Corners are turned about the centre by the z rotation, then scaled along the screen axes.
void CScene2D::WriteCorners(VERTEX_2D* vtx) {
    const float w = m_size.x;
    const float h = m_size.y;
    // m_size is a half extent. With w = h = 50 and no rotation, r ≈ 70.7 and a = 45°, so the
    // angles 225°, -45°, 135° and 45° give (-50,-50), (50,-50), (-50,50) and (50,50) about m_pos:
    // a 100 x 100 quad in strip order.
    const float r = sqrtf(w * w + h * h);
    const float a = atan2f(h, w);
    const float z = m_rot.z;
    const float angle[4] = {a + PI_F + z, z - a, PI_F - a + z, a + z};
    for (int i = 0; i < 4; i++) {
        vtx[i].pos = D3DXVECTOR3(cosf(angle[i]) * r * m_scale.x + m_pos.x,
                                 sinf(angle[i]) * r * m_scale.y + m_pos.y, 0.0f);
    }
}

void CScene2D::MakeVertex() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    HRESULT hr = E_FAIL;
    if (device != NULL) {
        hr = device->CreateVertexBuffer(sizeof(VERTEX_2D) * 4, D3DUSAGE_WRITEONLY, FVF_VERTEX_2D,
                                        D3DPOOL_MANAGED, &m_vtxBuff, NULL);
    }
    // On failure the buffer stays NULL, and Update and Draw then do nothing.
    if (FAILED(hr)) {
        ASSERT_MSG(false, "VtxBufferの作成失敗");
        m_vtxBuff = NULL;
        return;
    }

    VERTEX_2D* vtx = nullptr;
    // A failed lock leaves the buffer unwritten and needs no Unlock.
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return;
    WriteCorners(vtx);
    const D3DXVECTOR2 tex[4] = {D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(1.0f, 0.0f), D3DXVECTOR2(0.0f, 1.0f),
                                D3DXVECTOR2(1.0f, 1.0f)};
    for (int i = 0; i < 4; i++) {
        vtx[i].rhw = 1.0f;
        vtx[i].diffuse = D3DCOLOR_ARGB(255, 255, 255, 255);
        vtx[i].tex = tex[i];
    }
    m_vtxBuff->Unlock();
}

// Offsets and spans are in texture coordinates and are applied at the next Update; on a sheet of
// four columns, (0.25, 0, 0.25, 1) shows the second column.
void CScene2D::SetTexRect(float u, float v, float w, float h) {
    m_texPos = D3DXVECTOR2(u, v);
    m_texWidth = w;
    m_texHeight = h;
}

void CScene2D::Update() {
    // Without a buffer (its creation was reported) there is nothing to rewrite.
    if (m_vtxBuff == NULL) return;
    VERTEX_2D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return;
    WriteCorners(vtx);
    const float u = m_texPos.x;
    const float v = m_texPos.y;
    vtx[0].tex = D3DXVECTOR2(u, v);
    vtx[1].tex = D3DXVECTOR2(u + m_texWidth, v);
    vtx[2].tex = D3DXVECTOR2(u, v + m_texHeight);
    vtx[3].tex = D3DXVECTOR2(u + m_texWidth, v + m_texHeight);
    // D3DCOLOR_ARGB keeps only the low 8 bits of each component, so values outside 0..255 wrap
    // rather than clamp.
    const D3DCOLOR color = D3DCOLOR_ARGB((DWORD)m_a, (DWORD)m_r, (DWORD)m_g, (DWORD)m_b);
    for (int i = 0; i < 4; i++) vtx[i].diffuse = color;
    m_vtxBuff->Unlock();
}

void CScene2D::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL || m_vtxBuff == NULL) return;
    device->SetStreamSource(0, m_vtxBuff, 0, sizeof(VERTEX_2D));
    device->SetFVF(FVF_VERTEX_2D);
    // Without a texture manager the quad is drawn untextured.
    device->SetTexture(0, TexManager() != nullptr ? TexManager()->Get(m_strTexFile) : NULL);
    // Four vertices drawn as a strip make two triangles.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
