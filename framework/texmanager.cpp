/*
 * Caches Direct3D textures loaded from image files, keyed by the exact path string. Load creates
 * each texture once on the renderer's device, Get and IsLoaded only look it up, and Release,
 * ReleaseAll and Uninit release the textures and drop their entries.
 */
#include "framework/texmanager.h"

#include "framework/renderer.h"
#include "platform/win32/win_assert.h"

void CTexManager::Init() { m_umapTexture.clear(); }

void CTexManager::Uninit() { ReleaseAll(); }

bool CTexManager::Load(const std::string& name) {
    if (name.empty()) return false;
    if (m_umapTexture.find(name) != m_umapTexture.end()) return true;

    LPDIRECT3DTEXTURE9 texture = nullptr;
    // On failure nothing is cached, so a later Load of the same name tries the file again.
    if (FAILED(D3DXCreateTextureFromFileA(CRenderer::GetDevice(), name.c_str(), &texture))) {
        ASSERT_MSG(false, "テクスチャの読み込みに失敗しました");
        return false;
    }
    m_umapTexture[name] = texture;
    return true;
}

IDirect3DTexture9* CTexManager::Get(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = m_umapTexture.find(name);
    return it == m_umapTexture.end() ? nullptr : it->second;
}

bool CTexManager::IsLoaded(const std::string& name) {
    if (name.empty()) {
        // Unlike the other lookups, an empty name here also raises an assertion.
        ASSERT_MSG(false, "テクスチャのファイルの指定がされていません");
        return false;
    }
    return m_umapTexture.find(name) != m_umapTexture.end();
}

bool CTexManager::Release(const std::string& name) {
    if (name.empty()) return false;
    auto it = m_umapTexture.find(name);
    if (it == m_umapTexture.end()) return false;
    if (it->second) it->second->Release();
    m_umapTexture.erase(it);
    return true;
}

void CTexManager::ReleaseAll() {
    for (auto it = m_umapTexture.begin(); it != m_umapTexture.end();) {
        if (it->second) it->second->Release();
        it = m_umapTexture.erase(it);
    }
}
