// Test helpers for the Direct3D 9 layer: make a device quickly and read the
// OpenGL back buffer in Direct3D pixel coordinates.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9_api.h"
#include "platform/d3d9/d3d9_backend.h"

namespace d3d9test {

// True when an OpenGL device can be made here (a display is reachable).
// GL tests skip themselves when it is false.
bool GlAvailable();

// Makes a device of `backend` the way the game's renderer does (back buffer
// width × height in the desktop format, a D16 depth buffer, windowed,
// hardware vertex processing) for `window`, which may be NULL (the GL device
// then makes its own hidden window). The Direct3D object is released again;
// the device keeps it alive. Returns NULL on failure.
IDirect3DDevice9* CreateDevice(d3d9::Backend backend, UINT width = 64, UINT height = 64,
                               HWND window = nullptr);

// The back-buffer pixel at (x, y), y down, as 0xAARRGGBB; read it before
// Present. Back buffers without alpha (X8R8G8B8) read alpha 0xFF. Returns 0
// for a recording device or a point outside the back buffer.
D3DCOLOR ReadPixel(IDirect3DDevice9* device, int x, int y);

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<D3DCOLOR> pixels;  // rows top to bottom, 0xAARRGGBB
    D3DCOLOR At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// The whole back buffer (empty for a recording device).
Frame ReadFrame(IDirect3DDevice9* device);

// OpenGL errors raised since the last call (empty when all went well, and
// for a recording device).
std::vector<unsigned> TakeGlErrors(IDirect3DDevice9* device);

// Writes the back buffer to a PNG file, for looking at a failing test.
bool SavePng(IDirect3DDevice9* device, const std::string& path);

}  // namespace d3d9test
