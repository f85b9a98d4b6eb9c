/*
 * Builds and draws an open tube as one indexed triangle strip. Create fixes priority 4, resets the
 * scene through Init and sets position, rotation and size. It then calls MakeVertex with 32
 * divisions around and 1 up, which reads m_size and fills both buffers. Update does nothing, so
 * the geometry changes only when MakeVertex is called again. Draw applies the world matrix and
 * draws the strip with the counts MakeVertex stored.
 */
#include "scene/scenecylinder.h"

#include <cmath>

#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"

CSceneCylinder::CSceneCylinder(int priority) : CScene3D(priority) {
    m_divAround = 0;
    m_divUp = 0;
    m_kind = 4;
}

CSceneCylinder::~CSceneCylinder() {
    if (m_idxBuff != NULL) {
        m_idxBuff->Release();
        m_idxBuff = NULL;
    }
}

CSceneCylinder* CSceneCylinder::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot,
                                       const D3DXVECTOR3& size, const std::string& texFile) {
    CSceneCylinder* cylinder = new CSceneCylinder(4);
    cylinder->Init();
    cylinder->SetPos(pos);
    cylinder->SetRot(rot);
    cylinder->SetSize(size);
    cylinder->m_strTexFile = texFile;
    // With 32 around and 1 up there are 33 x 2 = 66 vertices and 66 indices, drawn as 64
    // triangles.
    cylinder->MakeVertex(CRenderer::GetDevice(), 32, 1);
    if (CManager::GetTexManager() != nullptr) CManager::GetTexManager()->Load(texFile);
    return cylinder;
}

void CSceneCylinder::Init() {
    SetPos(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetRot(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    SetSize(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    m_strTexFile.clear();
}

HRESULT CSceneCylinder::MakeVertex(LPDIRECT3DDEVICE9 device, int divAround, int divUp) {
    const int a = divAround;
    const int b = divUp;
    // Zero or negative divisions would give negative counts; more than 16-bit indices reach is unusable.
    if (device == NULL || a <= 0 || b <= 0 || (long long)(a + 1) * (b + 1) > 65536) return E_FAIL;

    // One full turn is split into a steps; the seam column j = a returns to the start position so
    // its u can reach 1.
    const float step = 6.2831855f / (float)a;
    m_divUp = b;
    m_divAround = a;
    const int numVertex = (b + 1) * (a + 1);
    // Each band has 2a + 2 indices, and the b - 1 joins add 2 each: a = 32 and b = 1 give 66.
    const int numIndex = (2 * a + 2) * b + 2 * b - 2;
    // The counts are stored even if a buffer step below fails; Draw checks both buffers before
    // using them.
    SetNumVertex(numVertex);
    SetNumIndex(numIndex);

    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
    if (FAILED(device->CreateVertexBuffer(sizeof(VERTEX_3D) * numVertex, D3DUSAGE_WRITEONLY, FVF_VERTEX_3D,
                                          D3DPOOL_MANAGED, &m_vtxBuff, NULL))) {
        m_vtxBuff = NULL;
        return E_FAIL;
    }
    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return E_FAIL;
    const D3DXVECTOR3 size = m_size;
    for (int i = 0; i <= b; i++) {
        for (int j = 0; j <= a; j++) {
            const float angle = (float)j * step;
            // Row 0 stands at the plain height b, each further row one row height lower.
            vtx->pos = D3DXVECTOR3(cosf(angle) * size.x, (float)b - (float)i * size.y, sinf(angle) * size.z);
            vtx->normal = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
            vtx->diffuse = D3DCOLOR_ARGB(255, 255, 255, 255);
            // u runs 0..1 around the tube, and v runs 0..1 from the top row to the bottom row.
            vtx->tex = D3DXVECTOR2((1.0f / (float)a) * (float)j, (1.0f / (float)b) * (float)i);
            vtx++;
        }
    }
    m_vtxBuff->Unlock();

    if (m_idxBuff != NULL) {
        m_idxBuff->Release();
        m_idxBuff = NULL;
    }
    if (FAILED(device->CreateIndexBuffer(sizeof(WORD) * numIndex, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, &m_idxBuff, NULL))) {
        m_idxBuff = NULL;
        return E_FAIL;
    }
    WORD* idx = nullptr;
    if (FAILED(m_idxBuff->Lock(0, 0, (void**)&idx, 0)) || idx == nullptr) return E_FAIL;
    // c is the width of one row, in vertices.
    const int c = a + 1;
    for (int g = 0; g < b; g++) {
        // Degenerate joins keep every band on an even strip position, so all bands face one way.
        if (g > 0) *idx++ = (WORD)(c * g);
        for (int m = 0; m <= a; m++) {
            *idx++ = (WORD)(c * g + m);
            *idx++ = (WORD)(c * (g + 1) + m);
        }
        // Repeats the band's last lower vertex, which with the next band's repeated first index
        // forms the zero-area join triangles.
        if (g < b - 1) *idx++ = (WORD)(c * (g + 1) + a);
    }
    m_idxBuff->Unlock();
    return S_OK;
}

// The vertex buffer stays until the CScene3D destructor releases it; CScene3D::Uninit does
// nothing.
void CSceneCylinder::Uninit() {
    if (m_idxBuff != NULL) {
        m_idxBuff->Release();
        m_idxBuff = NULL;
    }
    CScene3D::Uninit();
}

void CSceneCylinder::Update() {}

void CSceneCylinder::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL || m_vtxBuff == NULL || m_idxBuff == NULL) return;
    CalcWorldMatrix();
    device->SetTransform(D3DTS_WORLD, &m_mtxWorld);
    device->SetFVF(FVF_VERTEX_3D);
    device->SetIndices(m_idxBuff);
    // An empty file name binds no texture, without asking the manager.
    if (m_strTexFile.empty()) {
        device->SetTexture(0, NULL);
    } else {
        device->SetTexture(
            0, CManager::GetTexManager() != nullptr ? CManager::GetTexManager()->Get(m_strTexFile) : NULL);
    }
    device->SetStreamSource(0, m_vtxBuff, 0, sizeof(VERTEX_3D));
    // A strip of n indices makes n - 2 triangles, joins included.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, m_numVertex, 0, *GetNumIndex() - 2);
}
