// A 2D texture whose texels live in memory, level by level; backends add the
// upload (OpenGL) or the log (recording).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_resource.h"

namespace d3d9 {

// Bytes per texel of the formats textures support here; 0 for any other.
UINT TexelSize(D3DFORMAT format);

// Levels of a full mip chain down to 1×1.
UINT FullMipCount(UINT width, UINT height);

// Bytes of the first `levels` levels of a texture.
uint64_t TextureBytes(UINT width, UINT height, UINT levels, D3DFORMAT format);

class TextureBase : public Resource<IDirect3DTexture9> {
public:
    struct Level {
        UINT width = 0, height = 0, pitch = 0;
        std::vector<uint8_t> texels;
        UINT lockCount = 0;
        bool writing = false;  // a lock without READONLY is open
        bool dirty = true;     // written since the last upload (new levels count as written)
    };

    // `levels` is already resolved (never 0).
    TextureBase(DeviceBase* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool);

    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    D3DFORMAT Format() const { return m_format; }
    std::vector<Level>& Levels() { return m_levels; }
    const std::vector<Level>& Levels() const { return m_levels; }
    bool AnyDirty() const { return m_anyDirty; }
    uint64_t Bytes() const;
    void MarkClean();

protected:
    ~TextureBase() override;

private:
    std::vector<Level> m_levels;
    D3DFORMAT m_format;
    DWORD m_usage;
    D3DPOOL m_pool;
    bool m_anyDirty = true;
};

}  // namespace d3d9
