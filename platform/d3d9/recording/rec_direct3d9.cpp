/*
 * Implements the recording Direct3D object. It reports a fixed desktop mode and creates RecDevice
 * objects without needing a real window. CreateDevice builds its log line before doing any work
 * and appends the outcome afterwards, so failed creations are logged as well.
 */
#include "platform/d3d9/recording/rec_direct3d9.h"

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/recording/rec_device.h"
#include "platform/d3d9/recording/rec_log.h"

namespace d3d9 {

namespace {

// Width, height, refresh rate and format of the desktop that is reported.
const D3DDISPLAYMODE kDesktop = {1920, 1080, 60, D3DFMT_X8R8G8B8};

}  // namespace

ULONG RecDirect3D9::Release() {
    d3d9rec::Log("Release(d3d)");
    return Direct3D9Base::Release();
}

HRESULT RecDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    // The armed failure is checked before argument validation, so it fires even when the arguments
    // are bad.
    if (d3d9rec::internal::TakeFailure("GetAdapterDisplayMode")) return D3DERR_NOTAVAILABLE;
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    *mode = kDesktop;
    return D3D_OK;
}

HRESULT RecDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                   D3DPRESENT_PARAMETERS* presentationParameters,
                                   IDirect3DDevice9** returnedDeviceInterface) {
    std::string window =
        focusWindow ? std::to_string(reinterpret_cast<uintptr_t>(focusWindow)) : std::string("null");
    std::string line =
        d3d9rec::Line("CreateDevice", adapter, deviceType, window, behaviorFlags, presentationParameters);
    // Cleared first so that every failing path leaves the caller's pointer null.
    if (returnedDeviceInterface) *returnedDeviceInterface = nullptr;
    HRESULT hr = D3D_OK;
    // Only device types from HAL through NULLREF are accepted.
    if (!returnedDeviceInterface || deviceType < D3DDEVTYPE_HAL || deviceType > D3DDEVTYPE_NULLREF) {
        hr = D3DERR_INVALIDCALL;
    } else if (d3d9rec::internal::TakeFailure("CreateDevice")) {
        hr = D3DERR_NOTAVAILABLE;
    } else {
        // No window here: a size left to the runtime falls back to 800 × 600.
        hr = ResolveCreateArguments(adapter, behaviorFlags, presentationParameters, kDesktop, 800, 600);
    }
    if (SUCCEEDED(hr)) *returnedDeviceInterface = new RecDevice(this, *presentationParameters);
    // Replaces the prepared line's closing parenthesis with a last argument: ",device)" on
    // success, ",null)" otherwise.
    d3d9rec::Log(line.substr(0, line.size() - 1) + (SUCCEEDED(hr) ? ",device)" : ",null)"));
    return hr;
}

}  // namespace d3d9
