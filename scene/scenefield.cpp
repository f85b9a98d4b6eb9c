/*
 * Builds a height-mapped ground grid from g_fieldHeight and answers height queries on it. Create
 * resets the field through Init, sets position, rotation and size, and then calls MakeVertex.
 * MakeVertex reads position and size, writes world-space positions into the vertex buffer and
 * keeps copies in m_vecPos, with per-vertex normals in m_vecNormal. It then fills a strip index
 * buffer. Update copies the kept normals into the buffer each frame, Draw binds the buffers under
 * the world matrix, and GetHeight finds the triangle under a point in the kept positions and
 * solves its plane.
 */
#include "scene/scenefield.h"

#include <algorithm>

#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"

// clang-format off
const float g_fieldHeight[17][17] = {
    {-100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100},
    {-100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  100, -100},
    {-100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100,  100, -100},
    {-100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100},
};
// clang-format on

namespace {

// The table covers exactly the 17 x 17 vertices of a 16 x 16 grid.
constexpr int FIELD_DIV = 16;

}  // namespace

// The priority comes from the caller (Create uses 4); m_type 8 lets ReleaseType(8) flag fields.
CSceneField::CSceneField(int priority) : CScene3D(priority) {
    m_numFieldVertex = 0;
    m_numFieldIndex = 0;
    m_divX = FIELD_DIV;
    m_divZ = FIELD_DIV;
    m_cellSize = D3DXVECTOR2(0.0f, 0.0f);
    m_fieldIdxBuff = NULL;
    m_type = 8;
    m_kind = 5;
}

// The vertex buffer is released by the CScene3D destructor, which runs after this one.
CSceneField::~CSceneField() {
    if (m_fieldIdxBuff != NULL) {
        m_fieldIdxBuff->Release();
        m_fieldIdxBuff = NULL;
    }
}

CSceneField* CSceneField::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                                 const std::string& texFile) {
    CSceneField* field = new CSceneField(4);
    field->Init();
    field->SetPos(pos);
    field->SetRot(rot);
    field->SetSize(size);
    field->m_strTexFile = texFile;
    // This must follow SetPos and SetSize, because the position and size are read here and baked
    // into the vertices.
    field->MakeVertex(CRenderer::GetDevice());
    if (CManager::GetTexManager() != nullptr) CManager::GetTexManager()->Load(texFile);
    return field;
}

void CSceneField::Init() {
    m_divX = FIELD_DIV;
    m_divZ = FIELD_DIV;
    SetPos(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetRot(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    SetScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    SetSize(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    m_vecNormal.clear();
    m_numFieldVertex = 0;
    m_numFieldIndex = 0;
    // Init runs on a fresh field only; anything held here would be lost, so give it back first.
    if (m_fieldIdxBuff != NULL) m_fieldIdxBuff->Release();
    if (m_vtxBuff != NULL) m_vtxBuff->Release();
    m_fieldIdxBuff = NULL;
    m_vtxBuff = NULL;
    m_strTexFile.clear();
}

HRESULT CSceneField::MakeVertex(LPDIRECT3DDEVICE9 device) {
    // For 16 x 16 this gives 17 x 17 = 289 vertices and 34 x 16 + 30 = 574 indices, drawn as 572
    // triangles.
    m_numFieldVertex = (m_divX + 1) * (m_divZ + 1);
    m_numFieldIndex = (2 * m_divX + 2) * m_divZ + 2 * m_divZ - 2;
    // Without a device the counts are still set, but the positions and normals kept from an
    // earlier build stay untouched.
    if (device == NULL) return E_FAIL;

    // A rebuild starts from nothing, so the kept positions always describe one grid.
    m_vecPos.clear();
    m_vecNormal.clear();
    if (m_vtxBuff != NULL) {
        m_vtxBuff->Release();
        m_vtxBuff = NULL;
    }
    if (FAILED(device->CreateVertexBuffer(sizeof(VERTEX_3D) * m_numFieldVertex, D3DUSAGE_WRITEONLY,
                                          FVF_VERTEX_3D, D3DPOOL_MANAGED, &m_vtxBuff, NULL))) {
        m_vtxBuff = NULL;
        return E_FAIL;
    }
    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return E_FAIL;

    const D3DXVECTOR3 size = *GetSize();
    const D3DXVECTOR3 pos = m_pos;
    // Example: size.x = 1600 over 16 divisions gives cells 100 wide, with x running from pos.x -
    // 800 to pos.x + 800.
    m_cellSize = D3DXVECTOR2(size.x / (float)m_divX, size.z / (float)m_divZ);
    const int width = m_divX + 1;

    // Row i = 0 lies on the +z edge (z = pos.z + size.z / 2), each later row is one cell toward
    // -z, and the buffer index is width * i + j.
    for (int i = 0; i <= m_divZ; i++) {
        for (int j = 0; j <= m_divX; j++) {
            // The table is read with both indices reversed, so m_divX and m_divZ must not exceed
            // 16 or the read leaves the 17 x 17 array.
            const float h = g_fieldHeight[m_divX - j][m_divZ - i];
            // Table heights are multiplied by size.y and offset by pos.y.
            const D3DXVECTOR3 p((float)j * m_cellSize.x - size.x * 0.5f + pos.x, h * size.y + pos.y,
                                (float)(m_divZ - i) * m_cellSize.y - size.z * 0.5f + pos.z);
            m_vecPos.push_back(p);
            VERTEX_3D& v = vtx[width * i + j];
            v.pos = p;
            v.diffuse = D3DCOLOR_ARGB(255, 255, 255, 255);
            // Texture coordinates grow by 1 per cell, so the texture repeats once per cell under
            // wrap addressing.
            v.tex = D3DXVECTOR2((float)j, (float)i);
        }
    }

    // A second pass is needed because an interior normal uses the positions of its four
    // neighbours, including those in the next row.
    for (int i = 0; i <= m_divZ; i++) {
        for (int j = 0; j <= m_divX; j++) {
            if (i == 0 || i == m_divZ || j == 0 || j == m_divX) {
                // Written into the buffer by Update, which runs before the first draw.
                m_vecNormal.push_back(D3DXVECTOR3(0.0f, 1.0f, 0.0f));
                continue;
            }
            const D3DXVECTOR3& left = m_vecPos[width * i + j - 1];
            const D3DXVECTOR3& right = m_vecPos[width * i + j + 1];
            const D3DXVECTOR3& prev = m_vecPos[width * (i - 1) + j];
            const D3DXVECTOR3& next = m_vecPos[width * (i + 1) + j];
            const D3DXVECTOR3 dx = right - left;
            const D3DXVECTOR3 dz = prev - next;
            // Built from central differences across the vertex: on flat ground, dx = (2cx, 0, 0)
            // and dz = (0, 0, 2cz) give (0, 2cx + 2cz, 0), which normalises to (0, 1, 0). A rise
            // dx.y along x tilts the normal toward -x.
            D3DXVECTOR3 normal(-dx.y, dx.x + dz.z, -dz.y);
            D3DXVec3Normalize(&normal, &normal);
            m_vecNormal.push_back(normal);
            vtx[width * i + j].normal = normal;
        }
    }
    m_vtxBuff->Unlock();

    if (m_fieldIdxBuff != NULL) {
        m_fieldIdxBuff->Release();
        m_fieldIdxBuff = NULL;
    }
    if (FAILED(device->CreateIndexBuffer(sizeof(WORD) * m_numFieldIndex, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, &m_fieldIdxBuff, NULL))) {
        m_fieldIdxBuff = NULL;
        return E_FAIL;
    }
    WORD* idx = nullptr;
    if (FAILED(m_fieldIdxBuff->Lock(0, 0, (void**)&idx, 0)) || idx == nullptr) return E_FAIL;
    // For w = 17, band 0 reads 17, 0, 18, 1, ..., 33, 16; the join repeats 16, and band 1 opens
    // with 34, 34, 17.
    const int w = width;
    for (int n = 0; n < m_divZ; n++) {
        // Each band starts on its lower row; the repeated indices join bands with degenerate triangles.
        if (n > 0) *idx++ = (WORD)(w * (n + 1));
        *idx++ = (WORD)(w * (n + 1));
        *idx++ = (WORD)(w * n);
        for (int c = 0; c < m_divX; c++) {
            *idx++ = (WORD)(w * (n + 1) + c + 1);
            *idx++ = (WORD)(w * n + c + 1);
        }
        if (n < m_divZ - 1) *idx++ = (WORD)(w * n + m_divX);
    }
    m_fieldIdxBuff->Unlock();
    return S_OK;
}

void CSceneField::Uninit() {
    if (m_fieldIdxBuff != NULL) {
        m_fieldIdxBuff->Release();
        m_fieldIdxBuff = NULL;
    }
    CScene3D::Uninit();
}

void CSceneField::Update() {
    if (m_vtxBuff == NULL) return;
    VERTEX_3D* vtx = nullptr;
    if (FAILED(m_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return;
    // Capped by both the kept normals and the vertex count, so a grid with no kept normals writes
    // nothing and the buffer is never overrun.
    const size_t count = std::min(m_vecNormal.size(), (size_t)std::max(m_numFieldVertex, 0));
    for (size_t k = 0; k < count; k++) {
        vtx[k].normal = m_vecNormal[k];
    }
    m_vtxBuff->Unlock();
}

void CSceneField::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL || m_vtxBuff == NULL || m_fieldIdxBuff == NULL) return;
    CalcWorldMatrix();
    device->SetTransform(D3DTS_WORLD, &m_mtxWorld);
    device->SetFVF(FVF_VERTEX_3D);
    device->SetIndices(m_fieldIdxBuff);
    if (m_strTexFile.empty()) {
        device->SetTexture(0, NULL);
    } else {
        device->SetTexture(
            0, CManager::GetTexManager() != nullptr ? CManager::GetTexManager()->Get(m_strTexFile) : NULL);
    }
    device->SetStreamSource(0, m_vtxBuff, 0, sizeof(VERTEX_3D));
    // n indices in one strip give n - 2 triangles, join triangles included.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, m_numFieldVertex, 0, m_numFieldIndex - 2);
}

// Works in world space against the positions kept by MakeVertex, so the field's rotation and scale
// are not applied. It scans every cell in order, two triangles each, which is up to 512 triangle
// tests for 16 x 16.
float CSceneField::GetHeight(D3DXVECTOR3 pos, bool* onField) {
    const int width = m_divX + 1;
    // With no built grid, or fewer kept positions than the grid needs, the point counts as off the
    // field.
    if (m_divX > 0 && m_divZ > 0 && m_vecPos.size() >= (size_t)(width * (m_divZ + 1))) {
        D3DXVECTOR3 normal(0.0f, 1.0f, 0.0f);
        for (int r = 0; r < m_divZ; r++) {
            for (int c = 0; c < m_divX; c++) {
                const D3DXVECTOR3& a = m_vecPos[width * r + c];
                const D3DXVECTOR3& b = m_vecPos[width * r + c + 1];
                const D3DXVECTOR3& cc = m_vecPos[width * (r + 1) + c];
                const D3DXVECTOR3& d = m_vecPos[width * (r + 1) + c + 1];
                // Each cell is split along its a-d diagonal; the first triangle that contains the
                // point wins, so a point on a shared edge takes the earlier triangle.
                if (IsInTriangle(pos, a, cc, d, &normal) || IsInTriangle(pos, a, d, b, &normal)) {
                    if (onField != NULL) *onField = true;
                    // Solves n · (p - a) = 0 for y on the plane through a. Example: n = (0, 1, 0)
                    // returns a.y, while a tilt along x adds -(pos.x - a.x) * n.x / n.y.
                    return a.y - ((pos.x - a.x) * normal.x + (pos.z - a.z) * normal.z) / normal.y;
                }
            }
        }
    }
    // Off the field the result is 0, and onField, if given, is set to false.
    if (onField != NULL) *onField = false;
    return 0.0f;
}

// Tests the triangle as projected onto the XZ plane; normal must point to writable storage and is
// written only when the point is inside.
bool CSceneField::IsInTriangle(D3DXVECTOR3 point, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c,
                               D3DXVECTOR3* normal) {
    const D3DXVECTOR3 e0 = a - b;
    const D3DXVECTOR3 e1 = b - c;
    const D3DXVECTOR3 e2 = c - a;
    // Only the y of each cross product matters: the test is made seen from above.
    auto crossY = [](const D3DXVECTOR3& u, const D3DXVECTOR3& v) { return u.z * v.x - u.x * v.z; };
    // All three edge tests must be non-negative, and a zero (a point exactly on an edge) counts as
    // inside.
    if (crossY(e0, point - a) < 0.0f) return false;
    if (crossY(e1, point - b) < 0.0f) return false;
    if (crossY(e2, point - c) < 0.0f) return false;

    // The normal comes from two edge combinations of the same triangle and is normalised into
    // *normal for GetHeight's plane solve.
    const D3DXVECTOR3 u = e1 - e2;
    const D3DXVECTOR3 v = e0 - e1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &u, &v);
    D3DXVec3Normalize(normal, &n);
    return true;
}
