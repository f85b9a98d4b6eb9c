// DirectInput devices of the game: keyboard, mouse and first game controller.
#include "framework/input.h"

#include <cstring>

#include "platform/win32/win_api.h"

namespace {

const char* const WARNING_CAPTION = "警告！";

// Shows a warning box over the game window; the device Inits call it before returning failure.
void Warn(HWND hWnd, const char* text) { MessageBoxA(hWnd, text, WARNING_CAPTION, MB_ICONWARNING); }

// Joystick Init retries Acquire while the device reports lost input; a
// device that never stops doing so must not hang the start-up.
const int MAX_ACQUIRE_RETRY = 100;

}  // namespace

//=============================================================================
// CInput
//=============================================================================
HRESULT CInput::Init(HINSTANCE hInstance) {
    // Each device's Init calls this. The first call creates the shared DirectInput object, and
    // later calls find it made and return S_FALSE without making another.
    if (s_input) {
        return S_FALSE;
    }
    return DirectInput8Create(hInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                              reinterpret_cast<void**>(&s_input), NULL);
}

void CInput::Uninit() {
    // The first device Uninit to run frees the shared object for every device; later calls find it
    // null and do nothing.
    if (s_input) {
        s_input->Release();
        s_input = NULL;
    }
}

//=============================================================================
// CInputKeyboard
//=============================================================================
HRESULT CInputKeyboard::Init(HINSTANCE hInstance, HWND hWnd) {
    // The result is not checked: S_FALSE for an object already made is fine, and the test below
    // covers a failed creation.
    CInput::Init(hInstance);

    // Without the shared object there is nothing to create the device with.
    if (!s_input) {
        Warn(hWnd, "キーボードがねぇ！");
        return E_FAIL;
    }

    HRESULT hr = s_input->CreateDevice(GUID_SysKeyboard, &m_pDevice, NULL);
    // A call that reports success but leaves the pointer null is treated as failure, and E_FAIL is
    // returned since hr holds no error.
    if (FAILED(hr) || m_pDevice == NULL) {
        Warn(hWnd, "キーボードがねぇ！");
        return FAILED(hr) ? hr : E_FAIL;
    }

    hr = m_pDevice->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(hr)) {
        Warn(hWnd, "キーボードのデータフォーマットを設定できませんでした。");
        return hr;
    }

    hr = m_pDevice->SetCooperativeLevel(hWnd, (DISCL_FOREGROUND | DISCL_NONEXCLUSIVE));
    if (FAILED(hr)) {
        Warn(hWnd, "キーボードの協調モードを設定できませんでした。");
        return hr;
    }

    // The window need not have the focus yet.
    m_pDevice->Acquire();

    // Start with no key read as freshly pressed.
    for (int nCntKey = 0; nCntKey < 256; nCntKey++) {
        ClearKeyTrigger(nCntKey);
    }

    // hr here is the success code of SetCooperativeLevel; the Acquire result is not part of it.
    return hr;
}

void CInputKeyboard::Uninit() {
    if (m_pDevice) {
        m_pDevice->Unacquire();
        m_pDevice->Release();
        m_pDevice = NULL;
    }
    CInput::Uninit();
}

void CInputKeyboard::Update() {
    if (m_pDevice == NULL) {
        return;
    }

    BYTE aKeyState[256];
    std::memset(aKeyState, 0, sizeof(aKeyState));
    // A failed read, as when the window has lost focus, tries to reacquire and leaves every key
    // state as it was after the last good read.
    if (FAILED(m_pDevice->GetDeviceState(sizeof(aKeyState), aKeyState))) {
        m_pDevice->Acquire();
        return;
    }

    for (int nCntKey = 0; nCntKey < 256; nCntKey++) {
        const BYTE old = m_keyPress[nCntKey];
        const BYTE now = aKeyState[nCntKey];
        // DirectInput sets bit 0x80 for a held key. Trigger keeps bits that turned on and release
        // keeps bits that turned off: old 0x00 and now 0x80 give trigger 0x80; old 0x80 and now
        // 0x00 give release 0x80; held or idle in both frames gives 0 for both.
        m_keyTrigger[nCntKey] = (old ^ now) & now;
        m_keyRelease[nCntKey] = (old ^ now) & ~now;
        // Repeat fires on the press frame through the trigger and is 0 on held frames 2 to 19.
        // From the 20th straight frame held it is set every frame, and releasing resets the count.
        m_keyRepeat[nCntKey] = m_keyTrigger[nCntKey];
        if (now != 0) {
            m_repeatCount[nCntKey]++;
            if (m_repeatCount[nCntKey] >= 20u) {
                m_keyRepeat[nCntKey] = now;
            }
        } else {
            m_repeatCount[nCntKey] = 0;
            m_keyRepeat[nCntKey] = 0;
        }
        m_keyPress[nCntKey] = now;
    }
}

//=============================================================================
// CInputMouse
//=============================================================================
HRESULT CInputMouse::Init(HINSTANCE hInstance, HWND hWnd) {
    CInput::Init(hInstance);

    if (!s_input || FAILED(s_input->CreateDevice(GUID_SysMouse, &m_pDevice, NULL)) || m_pDevice == NULL) {
        Warn(hWnd, "マウスがねぇ！");
        return E_FAIL;
    }

    if (FAILED(m_pDevice->SetDataFormat(&c_dfDIMouse2))) {
        Warn(hWnd, "マウスのデータフォーマットを設定できませんでした。");
        return E_FAIL;
    }

    if (FAILED(m_pDevice->SetCooperativeLevel(hWnd, (DISCL_FOREGROUND | DISCL_NONEXCLUSIVE)))) {
        Warn(hWnd, "マウスの協調モードを設定できませんでした。");
        return E_FAIL;
    }

    m_pDevice->Acquire();

    return S_OK;
}

void CInputMouse::Uninit() {
    if (m_pDevice) {
        m_pDevice->Unacquire();
        m_pDevice->Release();
        m_pDevice = NULL;
    }
    CInput::Uninit();
}

void CInputMouse::Update(HWND hWnd) {
    m_cursorOld = m_cursor;
    // The cursor is read before the device test, so its client-area position stays current even
    // without a mouse device; m_cursorOld keeps last frame's position.
    GetCursorPos(&m_cursor);
    ScreenToClient(hWnd, &m_cursor);

    if (m_pDevice == NULL) {
        return;
    }

    DIMOUSESTATE2 mouseState;
    std::memset(&mouseState, 0, sizeof(mouseState));
    // On a failed read the device is reacquired, and movement and buttons keep last frame's
    // values.
    if (FAILED(m_pDevice->GetDeviceState(sizeof(DIMOUSESTATE2), &mouseState))) {
        m_pDevice->Acquire();
        return;
    }

    // The X and Y axis values of this read, as the device reports them.
    m_move = D3DXVECTOR2(static_cast<float>(mouseState.lX), static_cast<float>(mouseState.lY));

    for (int nCntButton = 0; nCntButton < MAX_BUTTON; nCntButton++) {
        const BYTE old = m_buttonPress[nCntButton];
        const BYTE now = mouseState.rgbButtons[nCntButton];
        m_buttonTrigger[nCntButton] = (old ^ now) & now;
        m_buttonRelease[nCntButton] = (old ^ now) & ~now;
        // Unlike the keyboard, the counter stops at REPEAT_START. The press frame (count 1) sets
        // repeat, counts 2 to 19 clear it and count 20 sets it; after that the block is skipped,
        // so repeat stays set while the button is held. Stopping also keeps the byte counter from
        // wrapping.
        if (now & 0x80) {
            if (m_repeatCount[nCntButton] < REPEAT_START) {
                m_repeatCount[nCntButton]++;
                if (m_repeatCount[nCntButton] == 1 || m_repeatCount[nCntButton] >= REPEAT_START) {
                    m_buttonRepeat[nCntButton] = now;
                } else {
                    m_buttonRepeat[nCntButton] = 0;
                }
            }
        } else {
            m_buttonRepeat[nCntButton] = 0;
            m_repeatCount[nCntButton] = 0;
        }
        m_buttonPress[nCntButton] = now;
    }
}

//=============================================================================
// CInputJoyStick
//=============================================================================
HRESULT CInputJoyStick::Init(HINSTANCE hInstance, HWND hWnd) {
    CInput::Init(hInstance);

    if (!s_input) {
        return E_FAIL;
    }

    // A missing controller is not worth a message.
    if (FAILED(s_input->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoyCallback, NULL, DIEDFL_ATTACHEDONLY)) ||
        s_device == NULL) {
        // EnumJoyCallback leaves s_device set only when it kept a controller, so a null device
        // here means none was found.
        return E_FAIL;
    }

    // Set as soon as a device exists, so Update reads it even when a step below fails.
    m_ready = true;

    if (FAILED(s_device->SetDataFormat(&c_dfDIJoystick))) {
        Warn(hWnd, "ジョイステックのデータフォーマットを設定できませんでした。");
        return E_FAIL;
    }

    if (FAILED(s_device->SetCooperativeLevel(hWnd, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE))) {
        Warn(hWnd, "ジョイスティックの協調モードを設定できませんでした。");
        return E_FAIL;
    }

    m_caps.dwSize = sizeof(DIDEVCAPS);
    if (FAILED(s_device->GetCapabilities(&m_caps))) {
        Warn(hWnd, "ジョイスティックの能力取得ができませんでした。");
        return E_FAIL;
    }

    // EnumAxesCallback gives each axis it reaches the range -1000 to 1000, and that is the range
    // the axis values are read in.
    if (FAILED(s_device->EnumObjects(EnumAxesCallback, reinterpret_cast<void*>(hWnd), DIDFT_AXIS))) {
        Warn(hWnd, "ジョイスティックの設定ができませんでした。");
        return E_FAIL;
    }

    // A successful Poll ends Init without acquiring.
    if (SUCCEEDED(s_device->Poll())) {
        return S_OK;
    }

    HRESULT hr = s_device->Acquire();
    // Acquire is retried at most MAX_ACQUIRE_RETRY more times while it reports lost input.
    // Whatever it ends with, Init reports S_OK, and Update reacquires after each failed read.
    for (int retry = 0; hr == DIERR_INPUTLOST && retry < MAX_ACQUIRE_RETRY; retry++) {
        hr = s_device->Acquire();
    }

    return S_OK;
}

void CInputJoyStick::Uninit() {
    if (s_device) {
        s_device->Unacquire();
        s_device->Release();
        s_device = NULL;
    }
    CInput::Uninit();
}

void CInputJoyStick::Update() {
    if (!m_ready) {
        return;
    }
    // Ready but released (Uninit ran): nothing left to read.
    if (s_device == NULL) {
        return;
    }

    // Poll comes before the read, for devices that give new data only when polled.
    s_device->Poll();

    DIJOYSTATE joyState;
    std::memset(&joyState, 0, sizeof(joyState));
    if (FAILED(s_device->GetDeviceState(sizeof(DIJOYSTATE), &joyState))) {
        s_device->Acquire();
        return;
    }

    for (int nCntButton = 0; nCntButton < MAX_BUTTON; nCntButton++) {
        const BYTE old = m_buttonPress[nCntButton];
        const BYTE now = joyState.rgbButtons[nCntButton];
        m_buttonTrigger[nCntButton] = (old ^ now) & now;
        m_buttonRelease[nCntButton] = (old ^ now) & ~now;
        if (now != 0) {
            // Same capped repeat as the mouse, with a DWORD counter and any nonzero byte counting
            // as held.
            if (m_repeatCount[nCntButton] < static_cast<DWORD>(REPEAT_START)) {
                m_repeatCount[nCntButton]++;
                if (m_repeatCount[nCntButton] == 1 ||
                    m_repeatCount[nCntButton] >= static_cast<DWORD>(REPEAT_START)) {
                    m_buttonRepeat[nCntButton] = now;
                } else {
                    m_buttonRepeat[nCntButton] = 0;
                }
            }
        } else {
            m_buttonRepeat[nCntButton] = 0;
            m_repeatCount[nCntButton] = 0;
        }
        m_buttonPress[nCntButton] = now;
    }

    // For axes whose range was set, these lie in -1000 to 1000.
    m_lX = joyState.lX;
    m_lY = joyState.lY;
    m_lZ = joyState.lZ;
    m_lRz = joyState.lRz;
}

BOOL CALLBACK CInputJoyStick::EnumJoyCallback(const DIDEVICEINSTANCEA* instance, void* context) {
    // A device matching the instance kept by an earlier successful pass is passed over, so a
    // second Init looks for another controller.
    if (instance->guidInstance == s_guid) {
        return DIENUM_CONTINUE;
    }

    // Creation writes straight into s_device; a device that fails to be created is skipped.
    if (FAILED(s_input->CreateDevice(instance->guidInstance, &s_device, NULL))) {
        return DIENUM_CONTINUE;
    }

    DIDEVCAPS caps;
    std::memset(&caps, 0, sizeof(caps));
    caps.dwSize = sizeof(DIDEVCAPS);
    // The first device whose capabilities can be read is kept, its instance is recorded and
    // enumeration stops.
    if (SUCCEEDED(s_device->GetCapabilities(&caps))) {
        s_guid = instance->guidInstance;
        return DIENUM_STOP;
    }

    // Otherwise the device is released, so s_device is null unless a device was kept.
    if (s_device) {
        s_device->Release();
        s_device = NULL;
    }
    return DIENUM_CONTINUE;
}

BOOL CALLBACK CInputJoyStick::EnumAxesCallback(const DIDEVICEOBJECTINSTANCEA* object, void* context) {
    DIPROPRANGE diprg;
    std::memset(&diprg, 0, sizeof(diprg));
    diprg.diph.dwSize = sizeof(DIPROPRANGE);
    diprg.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    diprg.diph.dwHow = DIPH_BYID;
    diprg.diph.dwObj = object->dwType;
    diprg.lMin = -1000;
    diprg.lMax = 1000;

    if (FAILED(s_device->SetProperty(DIPROP_RANGE, &diprg.diph))) {
        // A failure stops enumeration, and the remaining axes keep the ranges they had.
        return DIENUM_STOP;
    }
    return DIENUM_CONTINUE;
}
