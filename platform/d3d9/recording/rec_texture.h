/*
 * Declares the recording texture, a TextureBase that also carries a tag for TagOf, with Release,
 * LockRect and UnlockRect overridden to log and destruction left to Release.
 */
#pragma once

#include "platform/d3d9/recording/rec_resources.h"

namespace d3d9 {

class RecTexture final : public TextureBase, public RecTagged {
public:
    RecTexture(DeviceBase* device, std::string tag, UINT width, UINT height, UINT levels, DWORD usage,
               D3DFORMAT format, D3DPOOL pool)
        : TextureBase(device, width, height, levels, usage, format, pool), RecTagged(std::move(tag)) {}

    ULONG Release() override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

private:
    ~RecTexture() override = default;
};

}  // namespace d3d9
