#include "game/gravityobj.h"

#include <list>

#include "framework/manager.h"
#include "framework/modelmanager.h"
#include "framework/texmanager.h"
#include "platform/win32/win_api.h"
#include "scene/scene.h"
#include "scene/scenefield.h"

namespace {

const int GRAVITY_OBJ_PRIORITY = 4;
const int GRAVITY_OBJ_TYPE = 3;
const int FIELD_TYPE = 8;
const float GRAVITY = 0.1f;

}  // namespace

CGravityObj::CGravityObj()
    : CSceneModel(GRAVITY_OBJ_PRIORITY), m_move(0.0f, 0.0f, 0.0f), m_restHeight(0.0f), m_fall(true) {
    SetType(GRAVITY_OBJ_TYPE);
}

CGravityObj::~CGravityObj() {}

CGravityObj* CGravityObj::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                                 const std::string& file) {
    CGravityObj* obj = new CGravityObj;
    obj->Init();
    obj->SetPos(pos);
    obj->SetRot(rot);
    obj->SetScale(scale);
    obj->SetFileName(file);

    CModelManager* models = CManager::GetModelManager();
    CTexManager* textures = CManager::GetTexManager();
    if (!models) return obj;
    models->Load(file);

    // A model that is not cached has no materials (count -1) and nothing to do.
    D3DXMATERIAL* materials = models->GetMaterials(file);
    const int count = models->GetNumMaterials(file);
    for (int i = 0; materials && i < count; ++i) {
        LPSTR name = materials[i].pTextureFilename;
        if (name && lstrlenA(name) >= 1) {
            if (textures) textures->Load(name);
        } else {
            materials[i].pTextureFilename = nullptr;
        }
    }
    return obj;
}

void CGravityObj::Init() {
    CSceneModel::Init();
    m_move = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_restHeight = 0.0f;
    m_fall = true;
}

void CGravityObj::Uninit() { CSceneModel::Uninit(); }

void CGravityObj::Update() {
    CSceneModel::Update();

    // Any change of height since the landing, from outside, wakes the object.
    if (m_restHeight != GetPos()->y) m_fall = true;
    if (!m_fall) return;

    m_move.y -= GRAVITY;
    AddPos(m_move);

    for (int priority = 0; priority < MAX_SCENE_PRIORITY; ++priority) {
        for (CScene* scene : *CScene::GetList(priority)) {
            if (scene->GetType() != FIELD_TYPE) continue;
            CSceneField* field = dynamic_cast<CSceneField*>(scene);
            if (!field) continue;
            const D3DXVECTOR3 pos = *GetPos();
            const float height = field->GetHeight(pos, nullptr);
            if (height > pos.y) {
                SetPos(D3DXVECTOR3(pos.x, height, pos.z));
                m_move.y = 0.0f;
                m_fall = false;
                m_restHeight = height;
                break;  // a landing ends the scan of its own list only
            }
        }
    }
}

void CGravityObj::Draw() { CSceneModel::Draw(); }
