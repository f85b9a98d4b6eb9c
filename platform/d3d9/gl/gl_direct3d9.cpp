#include "platform/d3d9/gl/gl_direct3d9.h"

#include <cstdio>

#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_include.h"

namespace d3d9 {

namespace {

// Keeps the video subsystem and the GL driver loaded for the rest of the
// process once a Direct3D object has used them. Reloading the driver for
// every device is slow, and an unloaded driver leaves its own allocations
// unattributed in the sanitizer's leak report.
void PinVideoAndGl() {
    static bool pinned = false;
    if (pinned) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_LoadLibrary(nullptr);
    pinned = true;
}

}  // namespace

// What the system's GL driver and the desktop bus allocate for good is theirs,
// not a leak of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n";
}

GlDirect3D9* GlDirect3D9::Create() {
    // Each Direct3D object holds the video subsystem (SDL counts the holds).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Direct3DCreate9: no display for OpenGL drawing (%s)\n", SDL_GetError());
        return nullptr;
    }
    PinVideoAndGl();
    return new GlDirect3D9();
}

GlDirect3D9::~GlDirect3D9() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HRESULT GlDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return D3DERR_NOTAVAILABLE;
    mode->Width = static_cast<UINT>(desktop.w);
    mode->Height = static_cast<UINT>(desktop.h);
    mode->RefreshRate = static_cast<UINT>(desktop.refresh_rate);
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT GlDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                  D3DPRESENT_PARAMETERS* presentationParameters,
                                  IDirect3DDevice9** returnedDeviceInterface) {
    if (!returnedDeviceInterface) return D3DERR_INVALIDCALL;
    *returnedDeviceInterface = nullptr;
    // HAL, REF and software devices all draw through OpenGL here.
    if (deviceType < D3DDEVTYPE_HAL || deviceType > D3DDEVTYPE_NULLREF || !presentationParameters)
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE desktop;
    HRESULT hr = GetAdapterDisplayMode(adapter, &desktop);
    if (FAILED(hr)) return hr;
    HWND target = presentationParameters->hDeviceWindow ? presentationParameters->hDeviceWindow : focusWindow;
    SDL_Window* window = GlDevice::WindowOf(target);
    int width = 0, height = 0;
    if (window) SDL_GetWindowSize(window, &width, &height);
    hr = ResolveCreateArguments(adapter, behaviorFlags, presentationParameters, desktop,
                                width > 0 ? static_cast<UINT>(width) : 800,
                                height > 0 ? static_cast<UINT>(height) : 600);
    if (FAILED(hr)) return hr;
    GlDevice* device = nullptr;
    hr = GlDevice::Create(this, target, *presentationParameters, &device);
    if (FAILED(hr)) return hr;
    *returnedDeviceInterface = device;
    return D3D_OK;
}

}  // namespace d3d9
