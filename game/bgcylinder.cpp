/*
 * Builds and draws a textured, open cylinder as a background scene object on top of
 * CSceneCylinder. Create runs Init, then sets position, rotation, size and colour, and only then
 * calls MakeVertex, because the vertex positions are computed from the size at build time.
 * MakeVertex fills a managed vertex buffer with a grid of rings and an index buffer with one
 * triangle strip. Update repaints every vertex with the object's colour each frame, and Draw turns
 * lighting off and clamps texture addressing around the base draw, then restores wrap and
 * lighting.
 */
#include "game/bgcylinder.h"

#include <cmath>

#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"
#include "platform/d3d9/d3d9_api.h"
#include "platform/win32/win_assert.h"
#include "scene/scene3d.h"

namespace {

// 32 columns around and one band up: 66 vertices and 66 indices.
const int DIV_AROUND = 32;
const int DIV_UP = 1;
const int BG_PRIORITY = 1;
const float TWO_PI = 6.2831855f;
// The limit on vertices that 16-bit indices can reach.
const int MAX_INDEXED_VERTEX = 65536;  // 16-bit indices

// Packs into D3DCOLOR's ARGB order, keeping only each value's low 8 bits, so 256 becomes 0.
D3DCOLOR PackColor(int r, int g, int b, int a) {
    return (static_cast<D3DCOLOR>(a & 0xFF) << 24) | (static_cast<D3DCOLOR>(r & 0xFF) << 16) |
           (static_cast<D3DCOLOR>(g & 0xFF) << 8) | static_cast<D3DCOLOR>(b & 0xFF);
}

}  // namespace

CBgCylinder::CBgCylinder(int priority) : CSceneCylinder(priority) {}

CBgCylinder::~CBgCylinder() {}

CBgCylinder* CBgCylinder::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                                 const std::string& texFile, int createBoxFlame) {
    ASSERT_MSG(createBoxFlame > 0, "createBoxFlameの値が0以下です");

    // Priority 1 decides which scene list the object joins.
    CBgCylinder* bg = new CBgCylinder(BG_PRIORITY);
    // Init resets size and colour, so it must come before the values set below.
    bg->Init();
    bg->SetPos(pos);
    bg->SetRot(rot);
    bg->SetSize(size);
    bg->m_strTexFile = texFile;
    bg->CScene3D::SetColor(255, 255, 255, 255);
    bg->MakeVertex(DIV_AROUND, DIV_UP);
    // The texture is only loaded when a texture manager exists.
    if (CTexManager* tex = CManager::GetTexManager()) tex->Load(texFile);
    return bg;
}

void CBgCylinder::Init() {
    SetPos(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetRot(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    SetSize(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    CScene3D::SetColor(0, 0, 0, 255);
    m_strTexFile.clear();
}

HRESULT CBgCylinder::MakeVertex(int around, int vertical) {
    // A tube needs at least one column and one row, and every vertex must be
    // reachable through a 16-bit index.
    if (around < 1 || vertical < 1) return E_FAIL;
    // Checked in 64 bits before the int product below is formed.
    if (static_cast<long long>(vertical + 1) * (around + 1) > MAX_INDEXED_VERTEX) return E_FAIL;

    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    const float step = TWO_PI / static_cast<float>(around);
    // The last column repeats the first position at angle 2π with u = 1, so the texture closes the
    // seam.
    const int numVertex = (vertical + 1) * (around + 1);
    // Each band takes 2 × (around + 1) indices, plus one joining index on each side of every inner
    // seam; with around = 1 and vertical = 2 that gives 4 × 2 + 2 = 10.
    const int numIndex = (2 * around + 2) * vertical + 2 * vertical - 2;

    // The divisions and counts are stored before any buffer exists, so they stay set even if
    // building fails later.
    SetDivAround(around);
    SetDivUp(vertical);
    SetNumVertex(numVertex);
    SetNumIndex(numIndex);

    // A rebuild replaces the buffers of the previous build.
    if (m_vtxBuff) {
        m_vtxBuff->Release();
        m_vtxBuff = nullptr;
    }
    if (m_idxBuff) {
        m_idxBuff->Release();
        m_idxBuff = nullptr;
    }

    if (!device) return E_FAIL;
    if (FAILED(device->CreateVertexBuffer(sizeof(VERTEX_3D) * numVertex, D3DUSAGE_WRITEONLY, FVF_VERTEX_3D,
                                          D3DPOOL_MANAGED, &m_vtxBuff, nullptr))) {
        m_vtxBuff = nullptr;
        return E_FAIL;
    }

    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, reinterpret_cast<void**>(&vtx), 0)) || !vtx) return E_FAIL;
    const D3DXVECTOR3 size = m_size;
    const float du = 1.0f / static_cast<float>(around);
    const float dv = 1.0f / static_cast<float>(vertical);
    // Vertices are stored row by row: row i, column j sits at i × (around + 1) + j.
    for (int i = 0; i <= vertical; ++i) {
        for (int j = 0; j <= around; ++j) {
            // Rows rise from the position and v runs from 1 at the bottom to
            // 0 at the top, so the image stands upright.
            const float angle = static_cast<float>(j) * step;
            vtx->pos =
                D3DXVECTOR3(cosf(angle) * size.x, static_cast<float>(i) * size.y, sinf(angle) * size.z);
            // The normal is a constant up vector; Draw turns lighting off anyway.
            vtx->normal = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
            // Starts black; Update overwrites the colour each frame.
            vtx->diffuse = PackColor(0, 0, 0, 255);
            vtx->tex = D3DXVECTOR2(du * static_cast<float>(j), 1.0f - dv * static_cast<float>(i));
            ++vtx;
        }
    }
    m_vtxBuff->Unlock();

    if (FAILED(device->CreateIndexBuffer(sizeof(WORD) * numIndex, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, &m_idxBuff, nullptr))) {
        m_idxBuff = nullptr;
        return E_FAIL;
    }

    WORD* idx = nullptr;
    if (FAILED(m_idxBuff->Lock(0, 0, reinterpret_cast<void**>(&idx), 0)) || !idx) return E_FAIL;
    const int columns = around + 1;
    // With around = 1 and vertical = 2 the strip is 2,0,3,1,1,4,4,2,5,3: the repeats form only
    // zero-area triangles.
    for (int band = 0; band < vertical; ++band) {
        const int lower = columns * band;
        const int upper = columns * (band + 1);
        // Upper row first; the repeated indices join the bands with
        // degenerate triangles and keep every band on an even strip position.
        if (band > 0) *idx++ = static_cast<WORD>(upper);
        for (int m = 0; m <= around; ++m) {
            *idx++ = static_cast<WORD>(upper + m);
            *idx++ = static_cast<WORD>(lower + m);
        }
        // The last band ends the strip with no trailing index, matching the count in numIndex.
        if (band < vertical - 1) *idx++ = static_cast<WORD>(lower + around);
    }
    m_idxBuff->Unlock();
    return S_OK;
}

void CBgCylinder::Uninit() { CSceneCylinder::Uninit(); }

void CBgCylinder::Update() {
    if (!m_vtxBuff) return;  // no mesh was built: nothing to colour

    // Uses the stored divisions, which equal the ones the vertex buffer was built with.
    const int around = *GetDivAround();
    const int vertical = *GetDivUp();
    const D3DCOLOR color = PackColor(*GetColorR(), *GetColorG(), *GetColorB(), *GetColorA());

    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, reinterpret_cast<void**>(&vtx), 0)) || !vtx) return;
    const int count = (vertical + 1) * (around + 1);
    // All vertices take the same colour from the object's stored RGBA.
    for (int i = 0; i < count; ++i) vtx[i].diffuse = color;
    m_vtxBuff->Unlock();
}

void CBgCylinder::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (!device) return;

    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    // Draws only when both buffers exist; the state changes around it happen either way.
    if (m_vtxBuff && m_idxBuff) CSceneCylinder::Draw();

    // Fixed values afterwards, whatever they were before.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
