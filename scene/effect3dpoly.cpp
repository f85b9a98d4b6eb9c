/*
 * Pool of particle quads. Init loads the texture, fills s_effects with max default copies, and
 * builds one vertex buffer holding four vertices per slot. Create claims the first unused slot.
 * Update ages, shrinks and moves every live slot, writing its corners and colour into the buffer.
 * Draw renders each live slot with a camera-facing world matrix and additive blending, then resets
 * render states. Init must run before Create, Update or Draw, since they index s_effects up to
 * s_numMax; Reset frees every slot, and Uninit drops the pool and the buffer.
 */
#include "scene/effect3dpoly.h"

#include "framework/camera.h"
#include "framework/manager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"

LPDIRECT3DVERTEXBUFFER9 CEffect3DPoly::s_vtxBuff = NULL;
int CEffect3DPoly::s_numMax = 0;
std::vector<CEffect3DPoly> CEffect3DPoly::s_effects;

namespace {

// D3DCOLOR_ARGB keeps only the low 8 bits of each channel, so 256 packs as 0.
D3DCOLOR PackColor(int r, int g, int b, int a) {
    return D3DCOLOR_ARGB((DWORD)a, (DWORD)r, (DWORD)g, (DWORD)b);
}

// Without a texture manager the texture is simply not loaded; Draw then binds no texture.
void LoadTexture(const std::string& texFile) {
    CTexManager* texManager = CManager::GetTexManager();
    if (texManager != nullptr) texManager->Load(texFile);
}

}  // namespace

CEffect3DPoly::CEffect3DPoly() : m_texFile() {}

void CEffect3DPoly::SetDefault() {
    m_size = 0.0f;
    m_sizeStep = 0.0f;
    m_alphaStep = 0.0f;
    m_use = false;
    m_life = 0;
    m_pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_move = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    m_rot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_r = 0;
    m_g = 0;
    m_b = 0;
    m_a = 255;
    D3DXMatrixIdentity(&m_world);
}

void CEffect3DPoly::Init(int max, std::string texFile) {
    LoadTexture(texFile);

    CEffect3DPoly templ;
    templ.SetDefault();
    templ.m_texFile = texFile;

    // A negative count would size nothing sensible; the pool is then empty.
    if (max < 0) max = 0;
    s_numMax = max;
    s_effects.reserve(max);
    // Each slot starts as a copy of the template, so it is unused, has alpha 255 and carries the
    // texture name.
    s_effects.insert(s_effects.end(), max, templ);

    // Runs after s_numMax is set, since the buffer is sized from it; with no device or zero slots
    // it returns E_FAIL and leaves no buffer.
    MakeVertex();
}

HRESULT CEffect3DPoly::MakeVertex() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL || s_numMax <= 0) return E_FAIL;
    if (s_vtxBuff != NULL) {
        s_vtxBuff->Release();
        s_vtxBuff = NULL;
    }
    if (FAILED(device->CreateVertexBuffer(sizeof(VERTEX_3D) * 4 * s_numMax, D3DUSAGE_WRITEONLY, FVF_VERTEX_3D,
                                          D3DPOOL_MANAGED, &s_vtxBuff, NULL))) {
        s_vtxBuff = NULL;
        return E_FAIL;
    }
    VERTEX_3D* vtx = nullptr;
    if (FAILED(s_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr) return E_FAIL;
    // UVs in strip order: top-left, top-right, bottom-left, bottom-right, matching the corners
    // SetVertex writes.
    const D3DXVECTOR2 tex[4] = {D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(1.0f, 0.0f), D3DXVECTOR2(0.0f, 1.0f),
                                D3DXVECTOR2(1.0f, 1.0f)};
    for (int i = 0; i < s_numMax; i++) {
        const CEffect3DPoly& slot = s_effects[i];
        const D3DCOLOR color = PackColor(slot.m_r, slot.m_g, slot.m_b, slot.m_a);
        for (int k = 0; k < 4; k++) {
            // Slot i owns vertices 4i to 4i+3; 100 slots make a 400-vertex buffer.
            VERTEX_3D& v = vtx[4 * i + k];
            v.pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            v.normal = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
            v.diffuse = color;
            v.tex = tex[k];
        }
    }
    s_vtxBuff->Unlock();
    return S_OK;
}

void CEffect3DPoly::Uninit() {
    s_effects.clear();
    if (s_vtxBuff != NULL) {
        s_vtxBuff->Release();
        s_vtxBuff = NULL;
    }
    s_numMax = 0;
}

void CEffect3DPoly::Release() { Uninit(); }

// When every slot is in use the request is dropped without a report; the texture is still loaded.
void CEffect3DPoly::Create(D3DXVECTOR3 pos, D3DXVECTOR3 rot, D3DXVECTOR3 move, float size, int r, int g,
                           int b, int a, int life, std::string texFile) {
    LoadTexture(texFile);

    for (int i = 0; i < s_numMax; i++) {
        CEffect3DPoly& slot = s_effects[i];
        if (slot.m_use) continue;
        slot.m_texFile = texFile;
        slot.m_pos = pos;
        slot.m_move = move;
        slot.m_rot = rot;
        slot.m_size = size;
        slot.m_r = r;
        slot.m_g = g;
        slot.m_b = b;
        slot.m_a = a;
        slot.m_life = life;
        slot.m_use = true;
        // Size falls by half over the life: size 8 and life 16 give 0.25 a frame, ending at 4.
        slot.m_sizeStep = size * 0.5f / (float)life;
        slot.m_alphaStep = 1.0f / (float)life;
        return;
    }
}

void CEffect3DPoly::Update() {
    VERTEX_3D* vtx = nullptr;
    // If the buffer exists but cannot be locked, the whole frame is skipped and no particle ages.
    if (s_vtxBuff != NULL && (FAILED(s_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr)) return;

    for (int i = 0; i < s_numMax; i++) {
        CEffect3DPoly& slot = s_effects[i];
        if (!slot.m_use) continue;
        // A slot whose life runs out is freed this frame but still shrinks, moves and writes its
        // vertices once more; Draw skips it.
        slot.m_life--;
        if (slot.m_life > 0) {
            // The step is a fraction of full opacity; cut to a whole channel step it is 0, so a
            // particle keeps its alpha for its whole life.
            slot.m_a -= (int)slot.m_alphaStep;
            if (slot.m_a < 0) slot.m_a = 0;
        } else {
            slot.m_use = false;
        }
        slot.m_size -= slot.m_sizeStep;
        if (slot.m_size < 0.0f) slot.m_size = 0.0f;
        slot.m_pos += slot.m_move;
        if (vtx != nullptr) slot.SetVertex(vtx, i);
    }

    if (s_vtxBuff != NULL) s_vtxBuff->Unlock();
}

void CEffect3DPoly::SetVertex(VERTEX_3D* vertices, int index) {
    VERTEX_3D* v = &vertices[4 * index];
    const float s = m_size;
    // m_size is a half width: the quad spans -s to s on both axes, so size 8 draws 16 units
    // across.
    v[0].pos = D3DXVECTOR3(-s, s, 0.0f);
    v[1].pos = D3DXVECTOR3(s, s, 0.0f);
    v[2].pos = D3DXVECTOR3(-s, -s, 0.0f);
    v[3].pos = D3DXVECTOR3(s, -s, 0.0f);
    const D3DCOLOR color = PackColor(m_r, m_g, m_b, m_a);
    for (int k = 0; k < 4; k++) v[k].diffuse = color;
}

void CEffect3DPoly::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL) return;

    // Destination blend ONE adds each particle onto the frame; depth testing is off, so particles
    // never hide behind geometry.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);

    // The inverse of the view's rotation turns each quad's plane to face the camera.
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    CCamera* camera = CManager::GetCamera();
    if (camera != nullptr) view = *camera->GetView();
    // Clearing the translation leaves only the camera rotation to invert.
    view._41 = 0.0f;
    view._42 = 0.0f;
    view._43 = 0.0f;
    D3DXMATRIX facing;
    // A view that cannot be inverted leaves the quads unturned.
    if (D3DXMatrixInverse(&facing, NULL, &view) == NULL) D3DXMatrixIdentity(&facing);

    CTexManager* texManager = CManager::GetTexManager();
    if (s_vtxBuff != NULL) {
        for (int i = 0; i < s_numMax; i++) {
            CEffect3DPoly& slot = s_effects[i];
            if (!slot.m_use) continue;
            D3DXMATRIX scale;
            D3DXMATRIX rot;
            D3DXMATRIX trans;
            D3DXMatrixIdentity(&slot.m_world);
            D3DXMatrixScaling(&scale, slot.m_scale.x, slot.m_scale.y, slot.m_scale.z);
            D3DXMatrixRotationYawPitchRoll(&rot, slot.m_rot.y, slot.m_rot.x, slot.m_rot.z);
            D3DXMatrixTranslation(&trans, slot.m_pos.x, slot.m_pos.y, slot.m_pos.z);
            // With row vectors, the quad is first turned to the camera, then scaled, rotated by
            // its own m_rot, and moved to m_pos.
            D3DXMatrixMultiply(&slot.m_world, &slot.m_world, &facing);
            D3DXMatrixMultiply(&slot.m_world, &slot.m_world, &scale);
            D3DXMatrixMultiply(&slot.m_world, &slot.m_world, &rot);
            D3DXMatrixMultiply(&slot.m_world, &slot.m_world, &trans);
            device->SetTransform(D3DTS_WORLD, &slot.m_world);
            device->SetFVF(FVF_VERTEX_3D);
            device->SetStreamSource(0, s_vtxBuff, 0, sizeof(VERTEX_3D));
            device->SetTexture(0, texManager != nullptr ? texManager->Get(slot.m_texFile) : NULL);
            // Two triangles from the slot's first vertex, 4i.
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * i, 2);
        }
    }

    // States are set back to fixed values (lighting and depth on, alpha blending), not to whatever
    // they were before Draw.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void CEffect3DPoly::Reset() {
    VERTEX_3D* vtx = nullptr;
    // A lock failure still frees the slots; only the colour clearing is skipped.
    if (s_vtxBuff != NULL && (FAILED(s_vtxBuff->Lock(0, 0, (void**)&vtx, 0)) || vtx == nullptr))
        vtx = nullptr;
    for (int i = 0; i < s_numMax; i++) {
        CEffect3DPoly& slot = s_effects[i];
        if (!slot.m_use) continue;
        if (vtx != nullptr) {
            // Colour 0 is transparent black, so a freed slot's vertices add nothing if drawn.
            for (int k = 0; k < 4; k++) vtx[4 * i + k].diffuse = 0;
        }
        slot.m_use = false;
    }
    if (vtx != nullptr) s_vtxBuff->Unlock();
}
