// DirectInput devices: the shared DirectInput object, the keyboard, the mouse
// and the first game controller. Each keeps, per key or button, the state of
// the last read, the press and release edges and an auto-repeat state.
#pragma once

#include "platform/d3dx9/d3dx9_math.h"
#include "platform/dinput/dinput_api.h"

class CInput {
public:
    CInput() {}
    virtual ~CInput() {}

    virtual HRESULT Init(HINSTANCE hInstance);
    virtual void Uninit();
    virtual void Update() {}

protected:
    friend class CInputTest;

    inline static LPDIRECTINPUT8A s_input = nullptr;
};

// Users copy the manager's keyboard by value and ask the copy; a copy never
// touches the device.
class CInputKeyboard : public CInput {
public:
    CInputKeyboard() : m_pDevice(nullptr) {}
    CInputKeyboard(const CInputKeyboard& src) = default;
    ~CInputKeyboard() override {}

    using CInput::Init;
    HRESULT Init(HINSTANCE hInstance, HWND hWnd);
    void Uninit() override;
    void Update() override;

    bool GetKeyPress(int key) const { return (m_keyPress[key] & 0x80) != 0; }
    bool GetKeyTrigger(int key) const { return (m_keyTrigger[key] & 0x80) != 0; }
    void ClearKeyTrigger(int key) { m_keyTrigger[key] = 0; }

private:
    friend class CInputKeyboardTest;

    BYTE m_keyPress[256] = {};
    BYTE m_keyTrigger[256] = {};
    BYTE m_keyRelease[256] = {};
    BYTE m_keyRepeat[256] = {};
    DWORD m_repeatCount[256] = {};
    LPDIRECTINPUTDEVICE8A m_pDevice;
};

class CInputMouse : public CInput {
public:
    CInputMouse() : m_pDevice(nullptr) {}
    ~CInputMouse() override {}

    using CInput::Init;
    HRESULT Init(HINSTANCE hInstance, HWND hWnd);
    void Uninit() override;
    // The base's empty Update stays in the table; the manager calls this one.
    using CInput::Update;
    void Update(HWND hWnd);

private:
    friend class CInputMouseTest;

    static const int MAX_BUTTON = 8;
    static const int REPEAT_START = 20;

    BYTE m_buttonPress[MAX_BUTTON] = {};
    BYTE m_buttonTrigger[MAX_BUTTON] = {};
    BYTE m_buttonRelease[MAX_BUTTON] = {};
    BYTE m_buttonRepeat[MAX_BUTTON] = {};
    BYTE m_repeatCount[MAX_BUTTON] = {};
    POINT m_cursor = {0, 0};
    POINT m_cursorOld = {0, 0};
    D3DXVECTOR2 m_move = D3DXVECTOR2(0.0f, 0.0f);
    LPDIRECTINPUTDEVICE8A m_pDevice;
};

class CInputJoyStick : public CInput {
public:
    CInputJoyStick() : m_ready(false) {}
    ~CInputJoyStick() override {}

    using CInput::Init;
    HRESULT Init(HINSTANCE hInstance, HWND hWnd);
    void Uninit() override;
    void Update() override;

    static BOOL CALLBACK EnumJoyCallback(const DIDEVICEINSTANCEA* instance, void* context);
    static BOOL CALLBACK EnumAxesCallback(const DIDEVICEOBJECTINSTANCEA* object, void* context);

private:
    friend class CInputJoyStickTest;

    static const int MAX_BUTTON = 32;
    static const int REPEAT_START = 20;

    DIDEVCAPS m_caps = {};
    BYTE m_buttonPress[MAX_BUTTON] = {};
    BYTE m_buttonTrigger[MAX_BUTTON] = {};
    BYTE m_buttonRelease[MAX_BUTTON] = {};
    BYTE m_buttonRepeat[MAX_BUTTON] = {};
    DWORD m_repeatCount[MAX_BUTTON] = {};
    LONG m_lX = 0;
    LONG m_lY = 0;
    LONG m_lZ = 0;
    LONG m_lRz = 0;
    bool m_ready;

    inline static LPDIRECTINPUTDEVICE8A s_device = nullptr;
    inline static GUID s_guid = {};
};
