// The Direct3D object and device, their default states, and the frame.
#include "framework/renderer.h"

#include <cstring>

#include "framework/input.h"
#include "framework/main.h"
#include "framework/manager.h"

// The device pointer is static and shared through GetDevice, so constructing a renderer resets it
// for everyone.
CRenderer::CRenderer() : m_pD3D(NULL), m_screenSize(SCREEN_WIDTH, SCREEN_HEIGHT) { s_device = NULL; }

CRenderer::~CRenderer() {}

// Fails with E_FAIL when neither the Direct3D object, the display mode nor any device can be had.
HRESULT CRenderer::Init(HWND hWnd, bool bWindow) {
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (m_pD3D == NULL) {
        return E_FAIL;
    }

    D3DDISPLAYMODE d3ddm;
    if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &d3ddm))) {
        return E_FAIL;
    }

    D3DPRESENT_PARAMETERS d3dpp;
    std::memset(&d3dpp, 0, sizeof(d3dpp));
    d3dpp.BackBufferWidth = SCREEN_WIDTH;
    d3dpp.BackBufferHeight = SCREEN_HEIGHT;
    // The back buffer takes the desktop's current format, at the fixed screen size, with a 16-bit
    // depth buffer.
    d3dpp.BackBufferFormat = d3ddm.Format;
    d3dpp.BackBufferCount = 1;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    d3dpp.Windowed = bWindow;
    d3dpp.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
    d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    // Tries hardware vertex processing, then software vertex processing on the HAL, then the
    // reference rasteriser; only when all three fail does Init give up.
    if (FAILED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp, &s_device))) {
        if (FAILED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &s_device))) {
            if (FAILED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &s_device))) {
                // m_pD3D is kept here, and Uninit still releases it because it tests each pointer.
                return E_FAIL;
            }
        }
    }

    // Default states: counter-clockwise faces culled, depth test on, and standard alpha blending
    // by source alpha.
    s_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    s_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    s_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    s_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    s_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    s_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    s_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    s_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    s_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    // Output alpha comes from the texture alone.
    s_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    s_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    s_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);

    return S_OK;
}

// Releases the device before the Direct3D object that created it, and may be called after a failed
// Init.
void CRenderer::Uninit() {
    if (s_device != NULL) {
        s_device->Release();
        s_device = NULL;
    }
    if (m_pD3D != NULL) {
        m_pD3D->Release();
        m_pD3D = NULL;
    }
}

bool CRenderer::DrawBegin() {
    // Colour cleared to opaque black and depth to 1.0 before the scene opens.
    s_device->Clear(0, NULL, (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3DCOLOR_RGBA(0, 0, 0, 255), 1.0f, 0);

    // Fill mode is chosen afresh every frame, so releasing key 1 returns to solid drawing.
    DrawFillMode(DIK_1);

    // False when the scene could not begin.
    return SUCCEEDED(s_device->BeginScene());
}

void CRenderer::DrawEnd() {
    s_device->EndScene();
    s_device->Present(NULL, NULL, NULL, NULL);
}

void CRenderer::DrawFillMode(int key) {
    CInputKeyboard* pKeyboard = CManager::GetInputKeyboard();
    // Without the manager's keyboard there is nothing to copy: draw solid.
    if (pKeyboard == NULL) {
        s_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        return;
    }
    CInputKeyboard keyboard = *pKeyboard;
    if (keyboard.GetKeyPress(key)) {
        s_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    } else {
        s_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
}
