/*
 * Draws a mesh from the model cache with its materials and cached textures, placed by a transform
 * that can follow a chain of parent models. Create resets the model, sets its pose, copies
 * position and rotation into the offsets, then loads the mesh and its textures. Each Draw rebuilds
 * its scale, rotation and translation matrices; CalcTranslation and CalcRotation walk the parent
 * links that SetParent sets, and CalcWorld gives a parent's full scale-rotate-translate chain.
 * Find looks a model up by name across every priority list.
 */
#include "scene/scenemodel.h"

#include "framework/manager.h"
#include "framework/modelmanager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_assert.h"

namespace {

// D3DX takes yaw, pitch, roll in that order, so y is yaw, x pitch and z roll.
D3DXMATRIX YawPitchRoll(const D3DXVECTOR3& rot) {
    D3DXMATRIX mtx;
    D3DXMatrixRotationYawPitchRoll(&mtx, rot.y, rot.x, rot.z);
    return mtx;
}

D3DXMATRIX Translation(const D3DXVECTOR3& pos) {
    D3DXMATRIX mtx;
    D3DXMatrixTranslation(&mtx, pos.x, pos.y, pos.z);
    return mtx;
}

D3DXMATRIX Scaling(const D3DXVECTOR3& scale) {
    D3DXMATRIX mtx;
    D3DXMatrixScaling(&mtx, scale.x, scale.y, scale.z);
    return mtx;
}

D3DXMATRIX Multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

}  // namespace

CSceneModel::CSceneModel(int priority) : CScene(priority) {
    m_strFileName.clear();
    m_strName.clear();
    m_pParent = NULL;
    // Kind 3 is what Find tests before casting a scene to a model.
    m_kind = 3;
    // Factories that set no offsets still draw the model at its own position.
    m_offsetPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_offsetRot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXMatrixIdentity(&m_mtxWorld);
    D3DXMatrixIdentity(&m_mtxRot);
    D3DXMatrixIdentity(&m_mtxTrans);
    D3DXMatrixIdentity(&m_mtxScale);
}

CSceneModel::~CSceneModel() {}

CSceneModel* CSceneModel::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                                 const std::string& file) {
    return Create(pos, rot, scale, file, file);
}

CSceneModel* CSceneModel::Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& scale,
                                 const std::string& file, std::string name) {
    // Init runs first because it resets position, rotation and scale to 0, 0 and 1; the setters
    // after it give the real values.
    CSceneModel* model = new CSceneModel(4);
    model->Init();
    model->SetPos(pos);
    model->SetRot(rot);
    // The offsets start as copies of the position and rotation passed in.
    model->SetOffsetPos(pos);
    model->SetOffsetRot(rot);
    model->SetScale(scale);
    model->m_strFileName = file;
    model->m_strName = name;
    model->Load(model->m_strFileName);
    return model;
}

// Scans priorities from 0 upward and returns the first model with that name, or NULL; with
// duplicate names the lowest-numbered list, then the earliest entry in it, wins.
CSceneModel* CSceneModel::Find(std::string name) {
    for (int priority = 0; priority < MAX_SCENE_PRIORITY; priority++) {
        for (CScene* scene : *CScene::GetList(priority)) {
            if (scene->GetKind() != 3) continue;
            CSceneModel* model = static_cast<CSceneModel*>(scene);
            if (model->GetName() == name) return model;
        }
    }
    return NULL;
}

CSceneModel* CSceneModel::GetParent(CSceneModel* model) {
    if (model == NULL) return NULL;
    return model->m_pParent;
}

void CSceneModel::SetParent(CSceneModel* parent) {
    // The transforms walk the chain to its root; a loop would never end.
    for (CSceneModel* ancestor = parent; ancestor != NULL; ancestor = ancestor->m_pParent) {
        if (ancestor == this) {
            ASSERT_MSG(false, "親子関係がループしています");
            return;
        }
    }
    // A NULL parent passes the walk and detaches the model; naming the model as its own parent is
    // refused on the first step.
    m_pParent = parent;
}

void CSceneModel::Load(std::string file) {
    CModelManager* modelManager = CManager::GetModelManager();
    // Without a model manager, or on a failed load, no material is touched and no texture is
    // loaded.
    if (modelManager == nullptr || !modelManager->Load(file)) return;

    D3DXMATERIAL* materials = modelManager->GetMaterials(file);
    CTexManager* texManager = CManager::GetTexManager();
    for (int i = 0; i < modelManager->GetNumMaterials(file); i++) {
        if (materials[i].pTextureFilename == NULL) continue;
        if (lstrlenA(materials[i].pTextureFilename) <= 0) {
            // Cleared in the cached array itself, so every model of this file sees no texture.
            materials[i].pTextureFilename = NULL;
            continue;
        }
        if (texManager != nullptr) texManager->Load(materials[i].pTextureFilename);
    }
}

D3DXMATRIX CSceneModel::CalcWorld(CSceneModel* model) {
    // The model's own scale, rotation and translation, then each ancestor's in turn from nearest
    // to root; with D3DX row vectors this carries a point out through each parent's frame. Offsets
    // are not used here.
    D3DXMATRIX world =
        Multiply(Multiply(Scaling(model->m_scale), YawPitchRoll(model->m_rot)), Translation(model->m_pos));
    for (CSceneModel* parent = model->m_pParent; parent != NULL; parent = parent->m_pParent) {
        world = Multiply(world, Multiply(Multiply(Scaling(parent->m_scale), YawPitchRoll(parent->m_rot)),
                                         Translation(parent->m_pos)));
    }
    return world;
}

D3DXMATRIX CSceneModel::CalcTranslation(CSceneModel* model) {
    if (model->m_pParent != NULL) {
        // A child's offset is a point in its parent's frame, so the parents' scales and rotations
        // move it too.
        return Multiply(Translation(model->m_offsetPos), CalcWorld(model->m_pParent));
    }
    // A root is moved by offset plus position: offset (2,0,0) with position (1,0,0) gives (3,0,0).
    return Translation(model->m_offsetPos + model->m_pos);
}

D3DXMATRIX CSceneModel::CalcRotation(CSceneModel* model) {
    // Offsets of the model and each ancestor below the root, then the drawn model's own
    // rotation (not the root's).
    D3DXMATRIX rotation;
    D3DXMatrixIdentity(&rotation);
    // The loop stops before the root, so the root's offset rotation is never applied; for a root
    // model the result is its own rotation alone.
    for (CSceneModel* link = model; link != NULL && link->m_pParent != NULL; link = link->m_pParent) {
        rotation = Multiply(rotation, YawPitchRoll(link->m_offsetRot));
    }
    return Multiply(rotation, YawPitchRoll(m_rot));
}

void CSceneModel::Init() {
    m_pos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_rot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
}

void CSceneModel::Uninit() {}

void CSceneModel::Update() {}

void CSceneModel::Draw() {
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (device == NULL) return;

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_mtxScale = Scaling(m_scale);
    m_mtxRot = CalcRotation(this);
    m_mtxTrans = CalcTranslation(this);
    // Scale, then rotation, then translation; the rotation holds no ancestor's own rotation, while
    // the translation carries the parent's full world matrix.
    m_mtxWorld = Multiply(Multiply(Multiply(identity, m_mtxScale), m_mtxRot), m_mtxTrans);
    device->SetTransform(D3DTS_WORLD, &m_mtxWorld);

    CModelManager* modelManager = CManager::GetModelManager();
    if (modelManager == nullptr) return;
    D3DXMATERIAL* materials = modelManager->GetMaterials(m_strFileName);
    D3DMATERIAL9 saved;
    // The device material is saved and put back after each subset so later draws do not inherit
    // this model's material.
    device->GetMaterial(&saved);
    CTexManager* texManager = CManager::GetTexManager();
    for (int i = 0; i < modelManager->GetNumMaterials(m_strFileName); i++) {
        device->SetMaterial(&materials[i].MatD3D);
        // Material i is drawn as mesh subset i; materials with no texture name, or whose empty
        // name Load cleared, draw untextured.
        if (materials[i].pTextureFilename != NULL && texManager != nullptr) {
            device->SetTexture(0, texManager->Get(materials[i].pTextureFilename));
        } else {
            device->SetTexture(0, NULL);
        }
        LPD3DXMESH mesh = modelManager->GetMesh(m_strFileName);
        if (mesh != NULL) mesh->DrawSubset(i);
        device->SetMaterial(&saved);
    }
}
