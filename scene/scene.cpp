/*
 * Keeps every live scene in one of MAX_SCENE_PRIORITY lists, and those lists own the scenes. A
 * scene joins the list for its priority in the CScene constructor. It leaves only when
 * SortAndPurge or ReleaseAll calls Uninit and deletes it. Each frame, UpdateAll (or
 * UpdatePriority) runs Update over a list, sorts it farthest-from-the-eye first and purges scenes
 * flagged by Release; DrawAll then draws the lists from priority 0 upward. Release and ReleaseType
 * only set a flag, so no Update call unlinks a node from the list being walked.
 */
#include "scene/scene.h"

#include <algorithm>

#include "framework/camera.h"
#include "framework/manager.h"
#include "framework/renderer.h"
#include "platform/win32/win_assert.h"

// Indexed by priority; after each sort, a list's order is also its draw order.
std::list<CScene*> CScene::s_list[MAX_SCENE_PRIORITY];

namespace {

const char* const PRIORITY_MESSAGE = "PRIORITYの指定が間違っています";

bool IsValidPriority(int priority) { return priority >= 0 && priority < MAX_SCENE_PRIORITY; }

// The eye the lists sort against; the origin while no camera exists (tests, tools).
D3DXVECTOR3 CameraEye() {
    CCamera* camera = CManager::GetCamera();
    if (camera == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return *camera->GetEye();
}

}  // namespace

CScene::CScene(int priority) {
    m_vtxBuff = NULL;
    m_r = 255;
    m_g = 255;
    m_b = 255;
    m_a = 255;
    // An out-of-range priority would index past the lists; keep the scene owned by the nearest one.
    if (!IsValidPriority(priority)) {
        ASSERT_MSG(false, PRIORITY_MESSAGE);
        // Example: 9 becomes MAX_SCENE_PRIORITY - 1 (7), and -2 becomes 0.
        priority = std::clamp(priority, 0, MAX_SCENE_PRIORITY - 1);
    }
    m_priority = priority;
    m_lightOff = false;
    // The scene is registered before the derived constructor body runs; from here the list owns it
    // and deletes it through the virtual destructor.
    s_list[priority].push_back(this);
    m_type = 0;
    m_kind = 0;
    m_pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_size = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_rot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    m_release = false;
}

CScene::~CScene() {}

void CScene::UpdatePriority(int priority) {
    if (!IsValidPriority(priority)) {
        ASSERT_MSG(false, PRIORITY_MESSAGE);
        return;
    }
    std::list<CScene*>& list = s_list[priority];
    // A scene constructed during this walk is appended and reached in the same pass.
    for (auto it = list.begin(); it != list.end(); ++it) {
        (*it)->Update();
    }
    SortAndPurge(list, CameraEye());
}

void CScene::SortAndPurge(std::list<CScene*>& list, const D3DXVECTOR3& eye) {
    // std::list::sort is a stable merge sort that relinks nodes: ties keep their order.
    list.sort([&eye](CScene* a, CScene* b) {
        D3DXVECTOR3 da = eye - a->m_pos;
        D3DXVECTOR3 db = eye - b->m_pos;
        // Greater squared distance sorts first, so farther scenes draw earlier: with the eye at
        // the origin, a scene at (0,0,10) (100) comes before one at (3,0,4) (25).
        return D3DXVec3LengthSq(&da) > D3DXVec3LengthSq(&db);
    });
    // Flagged scenes are uninitialised and deleted in the same pass that unlinks them, including
    // those flagged during this list's Update pass just before.
    list.remove_if([](CScene* scene) {
        if (!scene->m_release) return false;
        scene->Uninit();
        delete scene;
        return true;
    });
}

void CScene::DrawPriority(int priority) {
    if (!IsValidPriority(priority)) {
        ASSERT_MSG(false, PRIORITY_MESSAGE);
        return;
    }
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    for (CScene* scene : s_list[priority]) {
        // Lighting is switched off only around this one Draw and then set back to TRUE, whatever
        // it was before.
        if (scene->GetLightOff() && device != NULL) device->SetRenderState(D3DRS_LIGHTING, FALSE);
        scene->Draw();
        if (scene->GetLightOff() && device != NULL) device->SetRenderState(D3DRS_LIGHTING, TRUE);
    }
}

void CScene::UpdateAll() {
    const D3DXVECTOR3 eye = CameraEye();
    for (int priority = 0; priority < MAX_SCENE_PRIORITY; priority++) {
        std::list<CScene*>& list = s_list[priority];
        for (auto it = list.begin(); it != list.end(); ++it) {
            (*it)->Update();
        }
        SortAndPurge(list, eye);
    }
}

void CScene::DrawAll() {
    for (int priority = 0; priority < MAX_SCENE_PRIORITY; priority++) {
        DrawPriority(priority);
    }
}

// Ignores the release flag: every scene in every list is uninitialised and deleted, leaving all
// lists empty.
void CScene::ReleaseAll() {
    for (int priority = 0; priority < MAX_SCENE_PRIORITY; priority++) {
        std::list<CScene*>& list = s_list[priority];
        while (!list.empty()) {
            CScene* scene = list.front();
            scene->Uninit();
            delete scene;
            list.pop_front();
        }
    }
}

void CScene::ReleaseType(const int& type) {
    for (int priority = 0; priority < MAX_SCENE_PRIORITY; priority++) {
        for (CScene* scene : s_list[priority]) {
            // Only flags the scene; it stays in place until the next sort-and-purge of its list.
            if (scene->GetType() == type) scene->Release();
        }
    }
}

std::list<CScene*>* CScene::GetList(int priority) {
    // If the assertion returns, the result is nullptr; otherwise it points at the live list, which
    // later sorts reorder and purges shrink.
    ASSERT_MSG(IsValidPriority(priority), PRIORITY_MESSAGE);
    if (!IsValidPriority(priority)) return nullptr;
    return &s_list[priority];
}
