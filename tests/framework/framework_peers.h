// Test access to the private state of the framework classes. Each class
// names its peer a friend; tests of any folder may include this header.
#pragma once

#include "framework/camera.h"
#include "framework/input.h"
#include "framework/light.h"
#include "framework/manager.h"
#include "framework/renderer.h"

// Exposes CInput's static DirectInput object by reference, so tests can check that it is null
// between tests and see that every device shares one object.
class CInputTest {
public:
    // The reference points at the static member itself, so an assignment through it changes the
    // object that every CInput device uses.
    static LPDIRECTINPUT8A& Shared() { return CInput::s_input; }
};

// Returns the keyboard's per-key state arrays as raw pointers, so tests can read and write single
// entries. GettersLookAtBit0x80Only writes entries directly to probe the getters.
class CInputKeyboardTest {
public:
    static BYTE* Press(CInputKeyboard& k) { return k.m_keyPress; }
    static BYTE* Trigger(CInputKeyboard& k) { return k.m_keyTrigger; }
    static BYTE* Release(CInputKeyboard& k) { return k.m_keyRelease; }
    static BYTE* Repeat(CInputKeyboard& k) { return k.m_keyRepeat; }
    // The keyboard's repeat counter is a DWORD per key, and it keeps counting for as long as the
    // key is held.
    static DWORD* RepeatCount(CInputKeyboard& k) { return k.m_repeatCount; }
    static LPDIRECTINPUTDEVICE8A Device(const CInputKeyboard& k) { return k.m_pDevice; }
};

class CInputMouseTest {
public:
    // The mouse has the same press, trigger, release and repeat arrays, but they are indexed by
    // button.
    static BYTE* Press(CInputMouse& m) { return m.m_buttonPress; }
    static BYTE* Trigger(CInputMouse& m) { return m.m_buttonTrigger; }
    static BYTE* Release(CInputMouse& m) { return m.m_buttonRelease; }
    static BYTE* Repeat(CInputMouse& m) { return m.m_buttonRepeat; }
    // The mouse counters are BYTEs, and they stop rising at 20, unlike the keyboard's DWORD
    // counters.
    static BYTE* RepeatCount(CInputMouse& m) { return m.m_repeatCount; }
    // These return copies, so they show the state at the moment of the call and cannot change the
    // device.
    static POINT Cursor(const CInputMouse& m) { return m.m_cursor; }
    static POINT CursorOld(const CInputMouse& m) { return m.m_cursorOld; }
    static D3DXVECTOR2 Move(const CInputMouse& m) { return m.m_move; }
    static LPDIRECTINPUTDEVICE8A Device(const CInputMouse& m) { return m.m_pDevice; }
};

class CInputJoyStickTest {
public:
    // The controller's button arrays work like the mouse's. Its repeat counters are DWORDs that
    // also stop at 20.
    static BYTE* Press(CInputJoyStick& j) { return j.m_buttonPress; }
    static BYTE* Trigger(CInputJoyStick& j) { return j.m_buttonTrigger; }
    static BYTE* Release(CInputJoyStick& j) { return j.m_buttonRelease; }
    static BYTE* Repeat(CInputJoyStick& j) { return j.m_buttonRepeat; }
    static DWORD* RepeatCount(CInputJoyStick& j) { return j.m_repeatCount; }
    static const DIDEVCAPS& Caps(const CInputJoyStick& j) { return j.m_caps; }
    // These are the axis values after the last successful read, in whatever range Init managed to
    // set.
    static LONG X(const CInputJoyStick& j) { return j.m_lX; }
    static LONG Y(const CInputJoyStick& j) { return j.m_lY; }
    static LONG Z(const CInputJoyStick& j) { return j.m_lZ; }
    static LONG Rz(const CInputJoyStick& j) { return j.m_lRz; }
    static bool Ready(const CInputJoyStick& j) { return j.m_ready; }
    // The device and the GUID are static, so they outlive any one CInputJoyStick. JoyStickTest
    // clears the GUID before each test, so a controller chosen in an earlier test is not skipped.
    static LPDIRECTINPUTDEVICE8A& Device() { return CInputJoyStick::s_device; }
    static GUID& Guid() { return CInputJoyStick::s_guid; }
};

class CRendererTest {
public:
    static LPDIRECT3D9 D3D(const CRenderer& r) { return r.m_pD3D; }
    // The renderer's device is static and reachable without an instance. CRenderer::GetDevice
    // reads the same member.
    static LPDIRECT3DDEVICE9& Device() { return CRenderer::s_device; }
};

class CCameraTest {
public:
    // Every camera accessor returns a reference, so a test can set the camera state directly
    // before an Update.
    static float& Distance(CCamera& c) { return c.m_distance; }
    static int& FollowMode(CCamera& c) { return c.m_followMode; }
    static D3DXVECTOR3& Rot(CCamera& c) { return c.m_rot; }
    static D3DXVECTOR3& Eye(CCamera& c) { return c.m_eye; }
    static D3DXVECTOR3& At(CCamera& c) { return c.m_at; }
    static D3DXVECTOR3& Up(CCamera& c) { return c.m_up; }
    static D3DXMATRIX& View(CCamera& c) { return c.m_view; }
    static D3DXMATRIX& Projection(CCamera& c) { return c.m_projection; }
};

class CLightTest {
public:
    // n must be a valid index into m_light.
    static D3DLIGHT9& Light(CLight& l, int n) { return l.m_light[n]; }
};

class CManagerTest {
public:
    // Each accessor returns a reference to the manager's static pointer. ManagerTest::TearDown
    // uses this to take the last mode out of the manager, set the pointer to null, and delete the
    // mode itself.
    static CRenderer*& Renderer() { return CManager::s_renderer; }
    static CInputKeyboard*& Keyboard() { return CManager::s_inputKeyboard; }
    static CInputJoyStick*& JoyStick() { return CManager::s_inputJoyStick; }
    static CInputMouse*& Mouse() { return CManager::s_inputMouse; }
    static CModelManager*& ModelManager() { return CManager::s_modelManager; }
    static CTexManager*& TexManager() { return CManager::s_texManager; }
    static CCamera*& Camera() { return CManager::s_camera; }
    static CLight*& Light() { return CManager::s_light; }
    static CWwise*& Wwise() { return CManager::s_wwise; }
    static CMode*& Mode() { return CManager::s_mode; }
};
