/*
 * Keeps a 2D texture's mip levels as texel arrays in memory and tracks which levels were written.
 * Each level halves width and height, stopping at 1. The device is charged the texture's bytes on
 * construction and refunded in the destructor. LockRect and UnlockRect count nested locks per
 * level, and a level turns dirty when its last lock closes after a write lock. AnyDirty reports
 * any dirty level, and MarkClean clears them all.
 */
#include "platform/d3d9/d3d9_texture.h"

#include "platform/d3d9/d3d9_device_base.h"

namespace d3d9 {

UINT TexelSize(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8: return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8L8: return 2;
        case D3DFMT_A8:
        case D3DFMT_L8: return 1;
        // An unsupported format gives 0, so its levels get pitch 0 and no texel bytes.
        default: return 0;
    }
}

// Example: 256×64 steps through 128×32, 64×16, 32×8, 16×4, 8×2, 4×1, 2×1 and 1×1, giving 9 levels.
UINT FullMipCount(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

uint64_t TextureBytes(UINT width, UINT height, UINT levels, D3DFORMAT format) {
    uint64_t bytes = 0;
    for (UINT i = 0; i < levels; ++i) {
        // The cast comes before the multiply so large sizes do not wrap. Example: a 4×4 A8R8G8B8
        // texture with 3 levels takes 64+16+4 = 84 bytes.
        bytes += (uint64_t)width * height * TexelSize(format);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return bytes;
}

TextureBase::TextureBase(DeviceBase* device, UINT width, UINT height, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool)
    : Resource(device, D3DRTYPE_TEXTURE), m_format(format), m_usage(usage), m_pool(pool) {
    UINT texel = TexelSize(format);
    m_levels.resize(levels);
    for (Level& level : m_levels) {
        level.width = width;
        level.height = height;
        level.pitch = width * texel;
        level.texels.assign(static_cast<size_t>(level.pitch) * height, 0);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    // Charges the bytes actually allocated; the destructor refunds Bytes() again, so the two match
    // while the level vectors keep their sizes.
    Owner()->ChargeTextureMemory(Bytes());
}

TextureBase::~TextureBase() { Owner()->RefundTextureMemory(Bytes()); }

uint64_t TextureBase::Bytes() const {
    uint64_t bytes = 0;
    for (const Level& level : m_levels) bytes += level.texels.size();
    return bytes;
}

DWORD TextureBase::GetLevelCount() {
    return static_cast<DWORD>(m_levels.size());
}

HRESULT TextureBase::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= m_levels.size()) return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = m_levels[level].width;
    desc->Height = m_levels[level].height;
    return D3D_OK;
}

HRESULT TextureBase::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect || level >= m_levels.size()) return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    UINT x = 0, y = 0;
    if (rect) {
        // The rect must be non-empty and inside the level, with right and bottom exclusive. For
        // example, right == width is allowed.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > l.width || static_cast<UINT>(rect->bottom) > l.height)
            return D3DERR_INVALIDCALL;
        x = static_cast<UINT>(rect->left);
        y = static_cast<UINT>(rect->top);
    }
    // Locks nest, and any lock without READONLY marks the level as being written until its last
    // unlock.
    ++l.lockCount;
    if (!(flags & D3DLOCK_READONLY)) l.writing = true;
    lockedRect->Pitch = static_cast<INT>(l.pitch);
    // pBits points at the rect's top-left texel, while rows still step by the level's full pitch.
    lockedRect->pBits =
        l.texels.data() + static_cast<size_t>(y) * l.pitch + static_cast<size_t>(x) * TexelSize(m_format);
    return D3D_OK;
}

HRESULT TextureBase::UnlockRect(UINT level) {
    if (level >= m_levels.size() || m_levels[level].lockCount == 0) return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    // Only the final unlock of a level that had a write lock sets dirty, so read-only locks never
    // mark it.
    if (--l.lockCount == 0 && l.writing) {
        l.writing = false;
        l.dirty = true;
        m_anyDirty = true;
    }
    return D3D_OK;
}

void TextureBase::MarkClean() {
    for (Level& level : m_levels) level.dirty = false;
    m_anyDirty = false;
}

}  // namespace d3d9
