// Texture cache: each image file is loaded once and handed out by its path.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/d3dx9/d3dx9_api.h"

class CTexManager {
public:
    void Init();
    void Uninit();

    // True when the texture is cached afterwards; an empty name is false.
    bool Load(const std::string& name);
    // The cached texture, or NULL. Never loads. The caller does not release it.
    IDirect3DTexture9* Get(const std::string& name);
    bool IsLoaded(const std::string& name);
    bool Release(const std::string& name);
    void ReleaseAll();

private:
    std::unordered_map<std::string, IDirect3DTexture9*> m_umapTexture;
};
