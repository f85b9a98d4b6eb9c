// The application manager: creates every service in a fixed order, steps and
// draws them once per frame, swaps the current mode, and releases them.
#pragma once

#include "platform/win32/win_types.h"

// Named only, so files that include the manager need not include each service's header.
class CRenderer;
class CInputKeyboard;
class CInputJoyStick;
class CInputMouse;
class CModelManager;
class CTexManager;
class CCamera;
class CLight;
class CWwise;
class CMode;

// All state is static, so the services are reached through the getters without a manager object.
// Every pointer but the mode's is null before Init and set back to null by Uninit.
class CManager {
public:
    CManager() {}
    ~CManager() {}

    HRESULT Init(HINSTANCE hInstance, HWND hWnd, bool bWindow);
    void Update(HWND hWnd);
    void Draw();
    void Uninit();

    // Takes ownership of mode, and the previous mode is ended and deleted first.
    static void SetMode(CMode* mode);

    static CRenderer* GetRenderer() { return s_renderer; }
    static CInputKeyboard* GetInputKeyboard() { return s_inputKeyboard; }
    static CCamera* GetCamera() { return s_camera; }
    static CWwise* GetWwise() { return s_wwise; }
    static CTexManager* GetTexManager() { return s_texManager; }
    static CModelManager* GetModelManager() { return s_modelManager; }

private:
    friend class CManagerTest;

    inline static CRenderer* s_renderer = nullptr;
    inline static CInputKeyboard* s_inputKeyboard = nullptr;
    // The controller, mouse and light have no getter; only the manager uses them.
    inline static CInputJoyStick* s_inputJoyStick = nullptr;
    inline static CInputMouse* s_inputMouse = nullptr;
    inline static CModelManager* s_modelManager = nullptr;
    inline static CTexManager* s_texManager = nullptr;
    inline static CCamera* s_camera = nullptr;
    inline static CLight* s_light = nullptr;
    inline static CWwise* s_wwise = nullptr;
    inline static CMode* s_mode = nullptr;
};
