/*
 * Builds and draws a unit sky dome as one indexed triangle strip over a grid of latitude rows and
 * longitude columns, textured from the texture cache and turned a little about y on every Update.
 * Create runs Init, which builds the buffers on the current device with 32 by 32 divisions, before
 * it sets the pose and loads the texture. Draw switches lighting off for the dome and on again
 * afterwards.
 */
#include "scene/sceneskydome.h"

#include <cmath>

#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"

CSceneSkydome::CSceneSkydome(int priority) : CScene3D(priority) {
    // Radians of yaw added by each Update.
    m_spin = 0.0001f;
    m_numDomeVertex = 0;
    m_numDomeIndex = 0;
    m_domeIdxBuff = NULL;
    m_kind = 6;
}

CSceneSkydome::~CSceneSkydome() {
    if (m_domeIdxBuff != NULL) {
        m_domeIdxBuff->Release();
        m_domeIdxBuff = NULL;
    }
}

CSceneSkydome* CSceneSkydome::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                                     const std::string& texFile) {
    CSceneSkydome* dome = new CSceneSkydome(4);
    dome->Init();
    dome->SetPos(pos);
    dome->SetRot(rot);
    dome->SetScale(scale);
    dome->m_strTexFile = texFile;
    if (CManager::GetTexManager() != nullptr) CManager::GetTexManager()->Load(texFile);
    return dome;
}

void CSceneSkydome::Init() {
    SetPos(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetRot(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    m_spin = 0.0001f;
    m_numDomeVertex = 0;
    m_numDomeIndex = 0;
    m_strTexFile.clear();
    // With 32 and 32 this makes 16 rows, 17 x 33 = 561 vertices and 1086 indices.
    MakeVertex(CRenderer::GetDevice(), 32, 32);
}

HRESULT CSceneSkydome::MakeVertex(LPDIRECT3DDEVICE9 device, int divLat, int divLon) {
    const float lonStep = 6.2831855f / (float)divLon;
    const float latStep = 6.2831855f / (float)divLat;
    // The latitude step stays that of the full count: the rows sweep half a turn, apex in the middle.
    const int rows = divLat / 2;
    // Without a row or a column there is no strip; past 16-bit indices the mesh is unusable.
    if (device == NULL || rows <= 0 || divLon <= 0 || (long long)(rows + 1) * (divLon + 1) > 65536) {
        return E_FAIL;
    }
    m_numDomeVertex = (rows + 1) * (divLon + 1);
    // Each row takes 2 x (divLon + 1) indices, and each join between rows adds two repeated ones;
    // for 32 and 32: 66 x 16 + 30 = 1086.
    m_numDomeIndex = (2 * divLon + 2) * rows + 2 * rows - 2;

    // Releasing the old buffer first lets MakeVertex run again without leaking it.
    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
    if (FAILED(device->CreateVertexBuffer(sizeof(VERTEX_3D) * m_numDomeVertex, D3DUSAGE_WRITEONLY,
                                          FVF_VERTEX_3D, D3DPOOL_MANAGED, &m_vtxBuff, NULL))) {
        m_vtxBuff = NULL;
        return E_FAIL;
    }
    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return E_FAIL;
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= divLon; j++) {
            // Theta runs from rows x latStep, a half turn when divLat is even, down to 0: the
            // first and last rows lie at y = 0 on opposite sides, and the middle row is the apex
            // (0, 1, 0).
            const float theta = (float)(rows - i) * latStep;
            const float phi = (float)j * lonStep;
            vtx->pos = D3DXVECTOR3(cosf(theta) * sinf(phi), sinf(theta), cosf(theta) * cosf(phi));
            vtx->normal = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
            vtx->diffuse = D3DCOLOR_ARGB(255, 255, 255, 255);
            // u spans 0 to 0.5 across the columns and v spans 0 to 2 down the rows.
            vtx->tex = D3DXVECTOR2(0.5f / (float)divLon * (float)j, 2.0f / (float)rows * (float)i);
            vtx++;
        }
    }
    m_vtxBuff->Unlock();

    if (m_domeIdxBuff != NULL) {
        m_domeIdxBuff->Release();
        m_domeIdxBuff = NULL;
    }
    if (FAILED(device->CreateIndexBuffer(sizeof(WORD) * m_numDomeIndex, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, &m_domeIdxBuff, NULL))) {
        m_domeIdxBuff = NULL;
        return E_FAIL;
    }
    WORD* idx = nullptr;
    if (FAILED(m_domeIdxBuff->Lock(0, 0, (void**)&idx, 0)) || idx == nullptr) return E_FAIL;
    const int w = divLon + 1;
    for (int n = 0; n < rows; n++) {
        // Repeating the previous row's last index and this row's first adds zero-area triangles,
        // so a single strip covers every row.
        if (n > 0) *idx++ = (WORD)(w * (n + 1));
        *idx++ = (WORD)(w * (n + 1));
        *idx++ = (WORD)(w * n);
        for (int c = 0; c < divLon; c++) {
            *idx++ = (WORD)(w * (n + 1) + c + 1);
            *idx++ = (WORD)(w * n + c + 1);
        }
        // Repeats the row's final index to open the join; skipped after the last row so the count
        // matches m_numDomeIndex.
        if (n < rows - 1) *idx++ = (WORD)(w * n + divLon);
    }
    m_domeIdxBuff->Unlock();
    return S_OK;
}

void CSceneSkydome::Uninit() {
    if (m_domeIdxBuff != NULL) {
        m_domeIdxBuff->Release();
        m_domeIdxBuff = NULL;
    }
    CScene3D::Uninit();
}

void CSceneSkydome::Update() { AddRot(D3DXVECTOR3(0.0f, m_spin, 0.0f)); }

void CSceneSkydome::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL || m_vtxBuff == NULL || m_domeIdxBuff == NULL) return;
    CalcWorldMatrix();
    // Lighting is set back to TRUE at the end, not to whatever it was before.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTransform(D3DTS_WORLD, &m_mtxWorld);
    device->SetFVF(FVF_VERTEX_3D);
    device->SetIndices(m_domeIdxBuff);
    if (m_strTexFile.empty()) {
        device->SetTexture(0, NULL);
    } else {
        device->SetTexture(
            0, CManager::GetTexManager() != nullptr ? CManager::GetTexManager()->Get(m_strTexFile) : NULL);
    }
    device->SetStreamSource(0, m_vtxBuff, 0, sizeof(VERTEX_3D));
    // A strip of N indices gives N - 2 triangles, 1084 for 32 by 32.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, m_numDomeVertex, 0, m_numDomeIndex - 2);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
