// Owner of the Direct3D object and the program's one device: creates the
// device with the default states, and opens and closes every frame.
#pragma once

#include "platform/d3d9/d3d9_api.h"
#include "platform/d3dx9/d3dx9_math.h"

class CRenderer {
public:
    CRenderer();
    ~CRenderer();

    HRESULT Init(HWND hWnd, bool bWindow);
    void Uninit();
    bool DrawBegin();
    void DrawEnd();

    // Wireframe while `key` is held on the keyboard, solid otherwise.
    static void DrawFillMode(int key);
    static LPDIRECT3DDEVICE9 GetDevice() { return s_device; }
    D3DXVECTOR2* GetScreenSize() { return &m_screenSize; }

private:
    friend class CRendererTest;

    LPDIRECT3D9 m_pD3D;
    D3DXVECTOR2 m_screenSize;

    inline static LPDIRECT3DDEVICE9 s_device = nullptr;
};
