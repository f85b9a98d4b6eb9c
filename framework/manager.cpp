// The application manager: creation, per-frame order, mode changes, release.
#include "framework/manager.h"

#include <vector>

#include "framework/camera.h"
#include "framework/debugstr.h"
#include "framework/input.h"
#include "framework/light.h"
#include "framework/main.h"
#include "framework/modelmanager.h"
#include "framework/renderer.h"
#include "framework/texmanager.h"
#include "game/mode.h"
#include "scene/effect3dpoly.h"
#include "scene/scene.h"
#include "sound/wwise.h"

// The renderer comes first because every service after it uses the device. The input devices' Init
// results are not checked, so a missing keyboard, mouse or controller does not stop start-up.
HRESULT CManager::Init(HINSTANCE hInstance, HWND hWnd, bool bWindow) {
    s_renderer = new CRenderer;
    // Every later service and every frame use the device; without one the
    // program cannot run, so start-up ends here and the entry point gives up.
    const HRESULT hrRenderer = s_renderer->Init(hWnd, bWindow);
    if (FAILED(hrRenderer) || CRenderer::GetDevice() == NULL) {
        return FAILED(hrRenderer) ? hrRenderer : E_FAIL;
    }

    s_inputKeyboard = new CInputKeyboard;
    s_inputKeyboard->Init(hInstance, hWnd);

    s_inputJoyStick = new CInputJoyStick;
    s_inputJoyStick->Init(hInstance, hWnd);

    s_inputMouse = new CInputMouse;
    s_inputMouse->Init(hInstance, hWnd);

    s_wwise = new CWwise;
    s_wwise->Init();

    s_modelManager = new CModelManager;
    s_modelManager->Init();

    s_texManager = new CTexManager;
    s_texManager->Init();

    s_camera = new CCamera;
    s_camera->Init();

    s_light = new CLight;
    s_light->Init();

    CEffect3DPoly::Init(512, "data/TEXTURE/BG/WtoBline.png");

    CDebugStr::Add(0, "FPS", std::vector<float>{static_cast<float>(GetFPS())});

    return S_OK;
}

void CManager::Update(HWND hWnd) {
    if (s_inputKeyboard) {
        // Input is read first so the mode and every scene see this frame's keys and buttons.
        s_inputKeyboard->Update();
    }
    if (s_inputJoyStick) {
        s_inputJoyStick->Update();
    }
    if (s_inputMouse) {
        s_inputMouse->Update(hWnd);
    }

    // Rows are rebuilt before the FPS value is set at the end of this method, so the drawn rate is
    // the one set in the previous frame.
    CDebugStr::UpdateAll();

    // A mode is always current while the loop runs; the test only spares a
    // caller that drives frames before setting one.
    if (s_mode) {
        s_mode->Update();
    }

    // Priorities 0 and 1 step before the effect polygons and 2 to 7 after them; Draw keeps the
    // same order.
    CScene::UpdatePriority(0);
    CScene::UpdatePriority(1);

    CEffect3DPoly::Update();

    for (int nCntPriority = 2; nCntPriority < 8; nCntPriority++) {
        CScene::UpdatePriority(nCntPriority);
    }

    if (s_camera) {
        s_camera->Update();
    }

    s_wwise->Update();

    CDebugStr::Set("FPS", std::vector<float>{static_cast<float>(GetFPS())});
}

void CManager::Draw() {
    // When drawing cannot begin, the whole frame is skipped, DrawEnd included.
    if (!s_renderer->DrawBegin()) {
        return;
    }

    s_camera->SetCamera();

    if (s_mode) {
        s_mode->Draw();
    }

    CScene::DrawPriority(0);
    CScene::DrawPriority(1);

    CEffect3DPoly::Draw();

    for (int nCntPriority = 2; nCntPriority < 8; nCntPriority++) {
        CScene::DrawPriority(nCntPriority);
    }

    // Debug text is drawn after every scene so it lies on top.
    CDebugStr::DrawAll();

    s_camera->Draw();

    s_renderer->DrawEnd();
}

void CManager::Uninit() {
    // Scenes, effects and debug rows go before the services, and the renderer is released last, so
    // each release above runs while the device still exists.
    CScene::ReleaseAll();
    CEffect3DPoly::Uninit();
    CDebugStr::ReleaseAll();

    if (s_camera) {
        s_camera->Uninit();
        delete s_camera;
        s_camera = NULL;
    }

    if (s_inputKeyboard) {
        s_inputKeyboard->Uninit();
        delete s_inputKeyboard;
        s_inputKeyboard = NULL;
    }

    if (s_inputJoyStick) {
        s_inputJoyStick->Uninit();
        delete s_inputJoyStick;
        s_inputJoyStick = NULL;
    }

    if (s_inputMouse) {
        s_inputMouse->Uninit();
        delete s_inputMouse;
        s_inputMouse = NULL;
    }

    if (s_wwise) {
        s_wwise->Uninit();
        delete s_wwise;
        s_wwise = NULL;
    }

    if (s_modelManager) {
        s_modelManager->Uninit();
        delete s_modelManager;
        s_modelManager = NULL;
    }

    if (s_texManager) {
        s_texManager->Uninit();
        delete s_texManager;
        s_texManager = NULL;
    }

    // The light holds nothing on the device of its own.
    delete s_light;
    s_light = NULL;

    if (s_renderer) {
        s_renderer->Uninit();
        delete s_renderer;
        s_renderer = NULL;
    }
}

void CManager::SetMode(CMode* mode) {
    // The old mode is ended and deleted before the new one is stored and started. The manager owns
    // the mode it is given, and null leaves no mode.
    if (s_mode) {
        s_mode->Uninit();
        delete s_mode;
    }

    s_mode = mode;

    if (s_mode) {
        s_mode->Init();
    }
}
