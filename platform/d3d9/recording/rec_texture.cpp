/*
 * Logs recording texture calls with the texture's tag before forwarding to TextureBase. TagOf
 * prints any object by its recording tag.
 */
#include "platform/d3d9/recording/rec_texture.h"

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/recording/rec_log.h"

namespace d3d9 {

std::string TagOf(IUnknown* object) {
    if (!object) return "null";
    // The cross-cast works because recording objects inherit RecTagged alongside their Direct3D
    // base; any other object gives "?".
    auto* tagged = dynamic_cast<RecTagged*>(object);
    return tagged ? tagged->Tag() : std::string("?");
}

ULONG RecTexture::Release() {
    d3d9rec::LogCall("Release", Tag());
    return TextureBase::Release();
}

HRESULT RecTexture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    d3d9rec::LogCall("LockRect", Tag(), level, rect, flags);
    // Unlike buffer Lock, a failed LockRect leaves lockedRect untouched.
    if (d3d9rec::internal::TakeFailure("LockRect")) return D3DERR_INVALIDCALL;
    return TextureBase::LockRect(level, lockedRect, rect, flags);
}

HRESULT RecTexture::UnlockRect(UINT level) {
    d3d9rec::LogCall("UnlockRect", Tag(), level);
    return TextureBase::UnlockRect(level);
}

}  // namespace d3d9
