// The recording backend's Direct3D object: a fixed 1920×1080 desktop, and
// devices that need no window.
#pragma once

#include "platform/d3d9/d3d9_direct3d_base.h"

namespace d3d9 {

class RecDirect3D9 final : public Direct3D9Base {
public:
    ULONG Release() override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters,
                         IDirect3DDevice9** returnedDeviceInterface) override;

private:
    ~RecDirect3D9() override = default;
};

}  // namespace d3d9
