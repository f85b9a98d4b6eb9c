// Model cache: each .x file is loaded once, with its materials, and handed
// out by its path.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/d3dx9/d3dx9_api.h"

class CModelManager {
public:
    struct MODEL {
        LPD3DXMESH m_pMesh;              // always has normals
        LPD3DXBUFFER m_pMaterialBuffer;  // as returned by the mesh loader
        DWORD m_numMaterials;            // one per subset
        D3DXMATERIAL* m_pMaterials;      // inside m_pMaterialBuffer
    };

    void Init();
    void Uninit();

    // True when the model is cached afterwards; an empty name is false.
    bool Load(const std::string& name);
    // Getters return NULL (or -1 for the count) for an empty or uncached name.
    LPD3DXMESH GetMesh(const std::string& name);
    D3DXMATERIAL* GetMaterials(const std::string& name);
    int GetNumMaterials(const std::string& name);
    LPD3DXBUFFER GetMaterialBuffer(const std::string& name);
    bool Release(const std::string& name);
    void ReleaseAll();

private:
    std::unordered_map<std::string, MODEL*> m_umapModel;
};
