// D3DXCreateTextureFromFileA: one A8R8G8B8 level in the managed pool, filled
// through LockRect so it works on every device backend.
#include <cstring>

#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/d3dx9_file.h"
#include "platform/d3dx9/d3dx9_image.h"

namespace {
constexpr size_t kMaxImageFileBytes = 128u << 20;
}

HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, LPDIRECT3DTEXTURE9* texture) {
    if (texture) *texture = nullptr;
    if (!device || !srcFile || !texture) return D3DERR_INVALIDCALL;

    std::vector<unsigned char> bytes;
    std::string error;
    if (!d3dx9::ReadWholeFile(srcFile, kMaxImageFileBytes, bytes, error)) {
        d3dx9::ReportLoadFailure("D3DXCreateTextureFromFileA", srcFile, error);
        return E_FAIL;
    }
    d3dx9::DecodedImage image;
    if (!d3dx9::DecodeImage(bytes.data(), bytes.size(), image, error)) {
        d3dx9::ReportLoadFailure("D3DXCreateTextureFromFileA", srcFile, error);
        return D3DXERR_INVALIDDATA;
    }
    bytes.clear();

    IDirect3DTexture9* tex = nullptr;
    HRESULT hr = device->CreateTexture((UINT)image.width, (UINT)image.height, 1, 0, D3DFMT_A8R8G8B8,
                                       D3DPOOL_MANAGED, &tex, nullptr);
    if (FAILED(hr) || !tex) {
        d3dx9::ReportLoadFailure("D3DXCreateTextureFromFileA", srcFile, "cannot create the texture");
        return FAILED(hr) ? hr : E_FAIL;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(hr = tex->LockRect(0, &locked, nullptr, 0))) {
        tex->Release();
        return hr;
    }
    const size_t rowBytes = (size_t)image.width * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch,
                    &image.argb[(size_t)y * image.width], rowBytes);
    tex->UnlockRect(0);
    *texture = tex;
    return D3D_OK;
}
