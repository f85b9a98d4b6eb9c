/*
 * Test helpers that build a device through Direct3DCreate9 for a chosen backend and read pixels
 * back from an OpenGL device. Every reader downcasts to GlDevice and returns 0 or an empty result
 * for any other device. SavePng reuses ReadFrame and repacks the pixels as RGBA bytes for libpng.
 */
#include "platform/d3d9/d3d9_testing.h"

#include <png.h>

#include <cstdlib>

#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_include.h"

namespace d3d9test {

bool GlAvailable() {
    // -1 means not yet probed; after the first call it holds 0 or 1, so the probe runs once per
    // process.
    static int available = -1;
    if (available < 0) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        bool haveDisplay = (display && *display) || (wayland && *wayland);
        // SDL video is tried only when DISPLAY or WAYLAND_DISPLAY is non-empty. SDL_InitSubSystem
        // returns 0 on success, and the subsystem is quit again so that the probe keeps no hold on
        // it.
        available = haveDisplay && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
        if (available) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return available == 1;
}

IDirect3DDevice9* CreateDevice(d3d9::Backend backend, UINT width, UINT height, HWND window) {
    d3d9::Backend previous = d3d9::GetBackend();
    // The backend is switched only around Direct3DCreate9 and restored at once, so later creations
    // see the previous choice.
    d3d9::SetBackend(backend);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    d3d9::SetBackend(previous);
    if (!d3d) return nullptr;
    D3DDISPLAYMODE mode{};
    IDirect3DDevice9* device = nullptr;
    if (SUCCEEDED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = mode.Format;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
            device = nullptr;
    }
    // Released on every path, including failure.
    d3d->Release();
    return device;
}

D3DCOLOR ReadPixel(IDirect3DDevice9* device, int x, int y) {
    auto* gl = dynamic_cast<d3d9::GlDevice*>(device);
    if (!gl) return 0;
    const D3DPRESENT_PARAMETERS& pp = gl->PresentParameters();
    // Keeps reads inside the back buffer; any point outside returns 0.
    if (x < 0 || y < 0 || x >= static_cast<int>(pp.BackBufferWidth) ||
        y >= static_cast<int>(pp.BackBufferHeight))
        return 0;
    D3DCOLOR pixel = 0;
    gl->ReadBackBuffer(x, y, 1, 1, &pixel);
    return pixel;
}

Frame ReadFrame(IDirect3DDevice9* device) {
    Frame frame;
    auto* gl = dynamic_cast<d3d9::GlDevice*>(device);
    if (!gl) return frame;
    const D3DPRESENT_PARAMETERS& pp = gl->PresentParameters();
    frame.width = static_cast<int>(pp.BackBufferWidth);
    frame.height = static_cast<int>(pp.BackBufferHeight);
    // Widened to size_t before multiplying width by height.
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    gl->ReadBackBuffer(0, 0, frame.width, frame.height, frame.pixels.data());
    return frame;
}

std::vector<unsigned> TakeGlErrors(IDirect3DDevice9* device) {
    std::vector<unsigned> errors;
    auto* gl = dynamic_cast<d3d9::GlDevice*>(device);
    if (!gl) return errors;
    // Made current first, because glGetError reports on the current context.
    gl->MakeCurrent();
    // A lost context keeps reporting; a handful is enough to tell.
    for (GLenum error = glGetError(); error != GL_NO_ERROR && errors.size() < 16; error = glGetError())
        errors.push_back(error);
    return errors;
}

bool SavePng(IDirect3DDevice9* device, const std::string& path) {
    Frame frame = ReadFrame(device);
    if (frame.pixels.empty()) return false;
    std::vector<uint8_t> rgba(frame.pixels.size() * 4);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        D3DCOLOR c = frame.pixels[i];
        // 0xAARRGGBB puts red in bits 16–23, green in 8–15, blue in 0–7 and alpha in 24–31.
        // Example: 0x80FF0000 becomes the bytes FF 00 00 80.
        rgba[i * 4 + 0] = static_cast<uint8_t>(c >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(c);
        rgba[i * 4 + 3] = static_cast<uint8_t>(c >> 24);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are packed. A nonzero result means the file was
    // written.
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace d3d9test
