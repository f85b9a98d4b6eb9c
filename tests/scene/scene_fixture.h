// Shared set-up for the scene tests: a device (recording unless a test asks for
// gl), the texture and model caches and a camera, reached through the
// manager's and renderer's getters exactly as the game reaches them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/camera.h"
#include "framework/manager.h"
#include "framework/modelmanager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "scene/bar.h"
#include "scene/effect3dpoly.h"
#include "scene/motionmanager.h"
#include "scene/scene.h"
#include "scene/scene2d.h"
#include "scene/scene3d.h"
#include "scene/scene3dpoly.h"
#include "scene/scenecylinder.h"
#include "scene/scenefield.h"
#include "scene/scenemodel.h"
#include "scene/sceneskydome.h"

// Places the services that the manager's and renderer's getters hand out, and the camera's eye and view.
void SetServices(CTexManager* tex, CModelManager* model, CCamera* camera);
void SetDevice(LPDIRECT3DDEVICE9 device);
void SetCameraEye(CCamera* camera, const D3DXVECTOR3& eye);
void SetCameraView(CCamera* camera, const D3DXMATRIX& view);

// Reads the internals that the scene classes keep to themselves.
struct SceneTestAccess {
    static LPDIRECT3DVERTEXBUFFER9 VtxBuff(CScene* scene) { return scene->m_vtxBuff; }
    static LPDIRECT3DINDEXBUFFER9 IdxBuff(CScene3D* scene) { return scene->m_idxBuff; }
    static LPDIRECT3DINDEXBUFFER9 FieldIdxBuff(CSceneField* field) { return field->m_fieldIdxBuff; }
    static int FieldVertexCount(CSceneField* field) { return field->m_numFieldVertex; }
    static int FieldIndexCount(CSceneField* field) { return field->m_numFieldIndex; }
    static const std::vector<D3DXVECTOR3>& FieldPositions(CSceneField* field) { return field->m_vecPos; }
    static LPDIRECT3DINDEXBUFFER9 DomeIdxBuff(CSceneSkydome* dome) { return dome->m_domeIdxBuff; }
    static int DomeVertexCount(CSceneSkydome* dome) { return dome->m_numDomeVertex; }
    static int DomeIndexCount(CSceneSkydome* dome) { return dome->m_numDomeIndex; }
    static const D3DXMATRIX& ModelWorld(CSceneModel* model) { return model->m_mtxWorld; }
    static CSceneModel* Parent(CSceneModel* model) { return model->m_pParent; }
    static LPDIRECT3DVERTEXBUFFER9 EffectVtxBuff() { return CEffect3DPoly::s_vtxBuff; }
    static int EffectNumMax() { return CEffect3DPoly::s_numMax; }
    static size_t EffectSlots() { return CEffect3DPoly::s_effects.size(); }
    static bool EffectUse(int i) { return CEffect3DPoly::s_effects[i].m_use; }
    static float EffectSize(int i) { return CEffect3DPoly::s_effects[i].m_size; }
    static int EffectAlpha(int i) { return CEffect3DPoly::s_effects[i].m_a; }
    static int EffectLife(int i) { return CEffect3DPoly::s_effects[i].m_life; }
    static D3DXVECTOR3 EffectPos(int i) { return CEffect3DPoly::s_effects[i].m_pos; }
    static CScene2D* BarQuad(CBar2D* bar, int i) { return bar->m_pScene[i]; }
    static size_t BarCount() { return CBar2D::umapBar2D.size(); }
    static D3DXVECTOR2 TexPos(CScene2D* quad) { return quad->m_texPos; }
    static int MotionNumModel(CMotionManager* m) { return m->m_numModel; }
    static int MotionNumParts(CMotionManager* m) { return m->m_numParts; }
    static float MotionMove(CMotionManager* m) { return m->m_move; }
    static float MotionJump(CMotionManager* m) { return m->m_jump; }
    static float MotionRadius(CMotionManager* m) { return m->m_radius; }
    static const std::vector<CSceneModel*>& MotionModels(CMotionManager* m) { return m->m_vecModel; }
    static size_t MotionCount(CMotionManager* m) { return m->m_listMotion.size(); }
    static size_t RegistryCount() { return CMotionManager::s_mapMotion.size(); }
    static const char* Script() { return CMotionManager::s_script; }
    // Sets the reader's text directly, for the token readers alone.
    static void SetScript(char* text, int size) {
        CMotionManager::s_script = text;
        CMotionManager::s_size = size;
        CMotionManager::s_cursor = 0;
    }
    static int Cursor() { return CMotionManager::s_cursor; }
};

// Copies `count` elements of a buffer's contents (buffers keep their bytes, so a lock reads back).
template <typename T>
std::vector<T> ReadVertices(IDirect3DVertexBuffer9* buffer, size_t count) {
    std::vector<T> out;
    void* data = nullptr;
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &data, 0)) || data == nullptr) return out;
    const T* first = static_cast<const T*>(data);
    out.assign(first, first + count);
    buffer->Unlock();
    return out;
}
std::vector<WORD> ReadIndices(IDirect3DIndexBuffer9* buffer, size_t count);

// A test of scene code on the recording device, with empty caches and a camera at the origin.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a PNG of one colour, width x height, and returns its path.
    std::string WritePng(const std::string& name, D3DCOLOR argb, int width = 4, int height = 4);
    // A path inside this test's scratch folder.
    std::string TempPath(const std::string& name);

    // Device calls of one kind recorded since the last ClearCalls.
    static std::vector<std::string> Calls(const std::string& name) { return d3d9rec::CallsNamed(name); }

    virtual d3d9::Backend Backend() const { return d3d9::Backend::Recording; }
    virtual UINT Width() const { return 64; }
    virtual UINT Height() const { return 64; }

    IDirect3DDevice9* m_device = nullptr;
    CTexManager* m_tex = nullptr;
    CModelManager* m_model = nullptr;
    CCamera* m_camera = nullptr;
    std::string m_dir;
};

std::string FormatMatrix(const D3DXMATRIX& m);
// Reads the matrix of a logged "SetTransform(state,[...])" line; false when the line has none.
bool ParseTransform(const std::string& line, D3DXMATRIX* out);
// Element-wise comparison within eps.
::testing::AssertionResult MatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = 1e-4f);
bool NearVec(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-4f);
