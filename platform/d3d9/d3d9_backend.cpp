/*
 * Builds the Direct3D entry object for whichever backend the process-wide setting names, and tells
 * recording devices from others by their dynamic type.
 */
#include "platform/d3d9/d3d9_backend.h"

#include "platform/d3d9/d3d9_device_base.h"
#include "platform/d3d9/gl/gl_direct3d9.h"
#include "platform/d3d9/recording/rec_device.h"
#include "platform/d3d9/recording/rec_direct3d9.h"
#include "platform/d3d9/recording/rec_log.h"

namespace {

// GL unless a test switches it with SetBackend.
d3d9::Backend g_backend = d3d9::Backend::GL;

}  // namespace

namespace d3d9 {

void SetBackend(Backend backend) {
    g_backend = backend;
}
Backend GetBackend() {
    return g_backend;
}

}  // namespace d3d9

namespace d3d9rec {

// A null device also gives false, since dynamic_cast of null yields null.
bool IsRecording(IDirect3DDevice9* device) {
    return dynamic_cast<d3d9::RecDevice*>(device) != nullptr;
}

}  // namespace d3d9rec

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // The debug runtime's flag (the top bit) is accepted with the version.
    bool versionOk = (sdkVersion & 0x7fffffffu) == D3D_SDK_VERSION;
    if (g_backend == d3d9::Backend::Recording) {
        d3d9rec::LogCall("Direct3DCreate9", sdkVersion);
        // TakeFailure runs first, so an armed failure is used up even when the version is also
        // wrong.
        if (d3d9rec::internal::TakeFailure("Direct3DCreate9") || !versionOk) return nullptr;
        return new d3d9::RecDirect3D9();
    }
    if (!versionOk) return nullptr;
    return d3d9::GlDirect3D9::Create();
}
