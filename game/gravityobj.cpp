/*
 * A falling model that sleeps once it has landed: Update adds gravity and tries every scene as
 * ground until a landing records its height, then skips all motion until its height differs from
 * that record.
 */
#include "game/gravityobj.h"

#include <list>
#include <optional>

#include "game/fieldmodel.h"
#include "scene/scene.h"

namespace {

const int GRAVITY_OBJ_PRIORITY = 4;
const int GRAVITY_OBJ_TYPE = 3;

}  // namespace

CGravityObj::CGravityObj()
    : CSceneModel(GRAVITY_OBJ_PRIORITY), m_move(0.0f, 0.0f, 0.0f), m_restHeight(0.0f), m_fall(true) {
    SetType(GRAVITY_OBJ_TYPE);
}

CGravityObj::~CGravityObj() {}

CGravityObj* CGravityObj::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                                 const std::string& file) {
    return fieldmodel::Create<CGravityObj>(pos, rot, scale, file);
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

    // Only y ever changes in m_move; from rest the drops are 0.1, 0.2 and 0.3 per frame.
    fieldmodel::Fall(*this, m_move);

    for (int priority = 0; priority < MAX_SCENE_PRIORITY; ++priority) {
        for (CScene* scene : *CScene::GetList(priority)) {
            const std::optional<float> height = fieldmodel::Land(*this, *scene, m_move);
            if (!height) continue;
            m_fall = false;
            m_restHeight = *height;
            break;  // a landing ends the scan of its own list only
        }
    }
}

void CGravityObj::Draw() { CSceneModel::Draw(); }
