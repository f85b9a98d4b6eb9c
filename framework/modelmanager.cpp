/*
 * Caches meshes loaded from .x files, keyed by the exact path string given to Load. Load reads a
 * file once through the renderer's device, adds vertex normals when the file has none, and stores
 * the mesh, the material buffer, the material count and a pointer into that buffer in one
 * heap-allocated MODEL. The getters only look up the cache and never load. Release and ReleaseAll
 * free entries through ReleaseModel, and Uninit calls ReleaseAll.
 */
#include "framework/modelmanager.h"

#include "framework/renderer.h"
#include "platform/win32/win_assert.h"

namespace {

// Frees both COM objects and the MODEL itself; m_pMaterials points into the buffer, so it dies
// with it.
void ReleaseModel(CModelManager::MODEL* model) {
    if (model->m_pMesh) {
        model->m_pMesh->Release();
        model->m_pMesh = nullptr;
    }
    if (model->m_pMaterialBuffer) {
        model->m_pMaterialBuffer->Release();
        model->m_pMaterialBuffer = nullptr;
    }
    delete model;
}

}  // namespace

void CModelManager::Init() { m_umapModel.clear(); }

void CModelManager::Uninit() { ReleaseAll(); }

bool CModelManager::Load(const std::string& name) {
    if (name.empty()) return false;
    // A second Load of the same string is a cheap success, but two spellings of one file are
    // cached twice.
    if (m_umapModel.find(name) != m_umapModel.end()) return true;

    // Value-initialised, so every pointer and the count start at zero.
    MODEL* model = new MODEL();
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    if (FAILED(D3DXLoadMeshFromXA(name.c_str(), D3DXMESH_MANAGED, device, nullptr, &model->m_pMaterialBuffer,
                                  nullptr, &model->m_numMaterials, &model->m_pMesh))) {
        ASSERT_MSG(false, "モデルの読み込みに失敗しました");
        delete model;
        return false;
    }

    // Lighting needs normals, so a mesh without them is copied with D3DFVF_NORMAL added and the
    // normals computed.
    if (!(model->m_pMesh->GetFVF() & D3DFVF_NORMAL)) {
        LPD3DXMESH withNormals = nullptr;
        model->m_pMesh->CloneMeshFVF(model->m_pMesh->GetOptions(), model->m_pMesh->GetFVF() | D3DFVF_NORMAL,
                                     device, &withNormals);
        // A failed copy keeps the mesh as loaded, so the cached model still draws (unlit).
        if (withNormals) {
            D3DXComputeNormals(withNormals, nullptr);
            model->m_pMesh->Release();
            model->m_pMesh = withNormals;
        }
    }

    // Valid only while m_pMaterialBuffer is held.
    model->m_pMaterials = static_cast<D3DXMATERIAL*>(model->m_pMaterialBuffer->GetBufferPointer());
    m_umapModel[name] = model;
    return true;
}

LPD3DXMESH CModelManager::GetMesh(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = m_umapModel.find(name);
    return it == m_umapModel.end() ? nullptr : it->second->m_pMesh;
}

D3DXMATERIAL* CModelManager::GetMaterials(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = m_umapModel.find(name);
    return it == m_umapModel.end() ? nullptr : it->second->m_pMaterials;
}

int CModelManager::GetNumMaterials(const std::string& name) {
    if (name.empty()) return -1;
    auto it = m_umapModel.find(name);
    // -1 marks a missing entry, so it is not confused with a model that has zero materials.
    return it == m_umapModel.end() ? -1 : (int)it->second->m_numMaterials;
}

LPD3DXBUFFER CModelManager::GetMaterialBuffer(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = m_umapModel.find(name);
    return it == m_umapModel.end() ? nullptr : it->second->m_pMaterialBuffer;
}

bool CModelManager::Release(const std::string& name) {
    if (name.empty()) return false;
    auto it = m_umapModel.find(name);
    if (it == m_umapModel.end()) return false;
    // The entry is freed before the iterator that holds it is erased.
    ReleaseModel(it->second);
    m_umapModel.erase(it);
    return true;
}

void CModelManager::ReleaseAll() {
    for (auto it = m_umapModel.begin(); it != m_umapModel.end();) {
        ReleaseModel(it->second);
        // erase returns the next iterator, which keeps the loop valid while it empties the map.
        it = m_umapModel.erase(it);
    }
    m_umapModel.clear();
}
