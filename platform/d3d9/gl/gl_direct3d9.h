// The OpenGL backend's Direct3D object: the desktop mode from SDL, and
// devices that draw through an OpenGL context on the focus window.
#pragma once

#include "platform/d3d9/d3d9_direct3d_base.h"

namespace d3d9 {

class GlDirect3D9 final : public Direct3D9Base {
public:
    // NULL when there is no display to draw on (the reason goes to stderr).
    static GlDirect3D9* Create();

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters,
                         IDirect3DDevice9** returnedDeviceInterface) override;

private:
    GlDirect3D9() = default;
    ~GlDirect3D9() override;
};

}  // namespace d3d9
