// DirectInput 8 as the game calls it: one DirectInput object that creates
// and enumerates devices, and devices that are formatted, acquired and read
// by polling. Implemented over SDL2's keyboard, mouse and joystick state.
// Numeric values are the documented ones wherever a value is observable
// (key codes, result codes, flags, structure sizes).
#pragma once

#include "platform/win32/win_types.h"

#define DIRECTINPUT_VERSION 0x0800

// ---- result codes -------------------------------------------------------------
#define DI_OK S_OK
// DI_NOTATTACHED, DI_BUFFEROVERFLOW, DI_PROPNOEFFECT and DI_NOEFFECT are all S_FALSE, so a caller
// cannot tell them apart by value; each still counts as success under SUCCEEDED.
#define DI_NOTATTACHED S_FALSE
#define DI_BUFFEROVERFLOW S_FALSE
#define DI_PROPNOEFFECT S_FALSE
#define DI_NOEFFECT S_FALSE
// Positive, so SUCCEEDED holds for it as it does for DI_OK.
#define DI_POLLEDDEVICE ((HRESULT)0x00000002L)
// The error codes from here on have the high bit set, so FAILED is true for each.
#define DIERR_OLDDIRECTINPUTVERSION ((HRESULT)0x8007047EL)
#define DIERR_BETADIRECTINPUTVERSION ((HRESULT)0x8007047FL)
#define DIERR_BADDRIVERVER ((HRESULT)0x80070077L)
#define DIERR_DEVICENOTREG ((HRESULT)0x80040154L)
// DIERR_NOTFOUND and DIERR_OBJECTNOTFOUND share one value. Acquire returns it for an unplugged
// device.
#define DIERR_NOTFOUND ((HRESULT)0x80070002L)
#define DIERR_OBJECTNOTFOUND ((HRESULT)0x80070002L)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_GENERIC E_FAIL
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_NOTINITIALIZED ((HRESULT)0x80070015L)
#define DIERR_ALREADYINITIALIZED ((HRESULT)0x800704DFL)
#define DIERR_NOAGGREGATION ((HRESULT)0x80040110L)
// Shares its value with DIERR_READONLY and DIERR_HANDLEEXISTS. Acquire returns it while a
// foreground device's window lacks focus.
#define DIERR_OTHERAPPHASPRIO ((HRESULT)0x80070005L)
// GetDeviceState returns this once, on the read that detects the loss; after that the device reads
// as not acquired.
#define DIERR_INPUTLOST ((HRESULT)0x8007001EL)
// SetDataFormat returns this while the device is acquired.
#define DIERR_ACQUIRED ((HRESULT)0x800700AAL)
// GetDeviceState and Poll return this before a successful Acquire.
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000CL)
#define DIERR_READONLY ((HRESULT)0x80070005L)
#define DIERR_HANDLEEXISTS ((HRESULT)0x80070005L)

// ---- cooperative levels -----------------------------------------------------------
#define DISCL_EXCLUSIVE 0x00000001
// The bits come in pairs. SetCooperativeLevel wants exactly one of EXCLUSIVE and NONEXCLUSIVE, and
// exactly one of FOREGROUND and BACKGROUND.
#define DISCL_NONEXCLUSIVE 0x00000002
// The only bit that makes Acquire and reads depend on window focus.
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008
// Kept in the stored flags, but DeviceBase never tests it.
#define DISCL_NOWINKEY 0x00000010

// ---- enumeration ------------------------------------------------------------------
#define DI8DEVCLASS_ALL 0
// Class filters, numbered 0 to 4, separate from the DI8DEVTYPE codes below.
#define DI8DEVCLASS_DEVICE 1
#define DI8DEVCLASS_POINTER 2
#define DI8DEVCLASS_KEYBOARD 3
#define DI8DEVCLASS_GAMECTRL 4

// Device type codes run from 0x11 to 0x15, so none of them collides with a class filter value.
#define DI8DEVTYPE_DEVICE 0x11
#define DI8DEVTYPE_MOUSE 0x12
#define DI8DEVTYPE_KEYBOARD 0x13
#define DI8DEVTYPE_JOYSTICK 0x14
#define DI8DEVTYPE_GAMEPAD 0x15

#define DIEDFL_ALLDEVICES 0x00000000
#define DIEDFL_ATTACHEDONLY 0x00000001

// EnumObjects stops only on a callback that returns exactly DIENUM_STOP; any other value, not just
// DIENUM_CONTINUE, goes on.
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// GetCapabilities sets this itself unless the device reports Unplugged.
#define DIDC_ATTACHED 0x00000001
#define DIDC_POLLEDDEVICE 0x00000002
#define DIDC_EMULATED 0x00000004
#define DIDC_POLLEDDATAFORMAT 0x00000008

// Object types for EnumObjects and DIPH_BYID identifiers.
#define DIDFT_ALL 0x00000000
// Type bits fill the low byte of an object type, and instance numbers fill bits 8 to 23.
#define DIDFT_RELAXIS 0x00000001
#define DIDFT_ABSAXIS 0x00000002
// DIDFT_AXIS is RELAXIS|ABSAXIS, so an EnumObjects filter of it takes either kind of axis.
#define DIDFT_AXIS 0x00000003
#define DIDFT_PSHBUTTON 0x00000004
#define DIDFT_TGLBUTTON 0x00000008
// Likewise DIDFT_BUTTON is PSHBUTTON|TGLBUTTON.
#define DIDFT_BUTTON 0x0000000C
#define DIDFT_POV 0x00000010
// Every instance bit set, the full range DIDFT_GETINSTANCE can return.
#define DIDFT_ANYINSTANCE 0x00FFFF00
// n is cut to 16 bits first. DIDFT_MAKEINSTANCE(2) is 0x200, while DIDFT_MAKEINSTANCE(0x10000) is
// 0.
#define DIDFT_MAKEINSTANCE(n) ((WORD)(n) << 8)
// Keeps only the low byte, so DIDFT_GETTYPE(0x202) is DIDFT_ABSAXIS.
#define DIDFT_GETTYPE(n) ((BYTE)(n))
// DIDFT_GETINSTANCE(0x202) is 2, and bits above 23 are lost to the WORD cast.
#define DIDFT_GETINSTANCE(n) ((WORD)((n) >> 8))

// ---- properties -----------------------------------------------------------------
#define DIPH_DEVICE 0
// These say how dwObj is to be read. DeviceBase hands dwHow and dwObj to the range hooks without
// looking at them.
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2
#define DIPH_BYUSAGE 3

// Leads every property struct. dwSize is the whole struct and dwHeaderSize this header, and both
// are checked before any cast.
struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
typedef DIPROPHEADER* LPDIPROPHEADER;
typedef const DIPROPHEADER* LPCDIPROPHEADER;

struct DIPROPRANGE {
    // Placing the header first lets a DIPROPHEADER pointer be cast back to the full DIPROPRANGE.
    DIPROPHEADER diph;
    // SetProperty requires lMin strictly below lMax.
    LONG lMin;
    LONG lMax;
};

// A header followed by one DWORD, so its dwSize is sizeof(DIPROPDWORD).
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

// Property identifiers. DirectInput passes small integers disguised as GUID
// references; here each is a real GUID whose Data1 is that documented number.
extern const GUID DIPROP_BUFFERSIZE;  // 1
extern const GUID DIPROP_AXISMODE;    // 2
// GetProperty and SetProperty handle only DIPROP_RANGE, and every other property returns
// DIERR_UNSUPPORTED.
extern const GUID DIPROP_RANGE;       // 4
extern const GUID DIPROP_DEADZONE;    // 5
#define DIPROPAXISMODE_ABS 0
#define DIPROPAXISMODE_REL 1
// NOMIN and NOMAX are the smallest and largest LONG values.
#define DIPROPRANGE_NOMIN ((LONG)0x80000000)
#define DIPROPRANGE_NOMAX ((LONG)0x7FFFFFFF)

// ---- GUIDs -------------------------------------------------------------------------
extern const GUID IID_IDirectInput8A;
// QueryInterface hands out a device only for this IID.
extern const GUID IID_IDirectInputDevice8A;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID GUID_XAxis;
extern const GUID GUID_YAxis;
extern const GUID GUID_ZAxis;
extern const GUID GUID_RxAxis;
extern const GUID GUID_RyAxis;
extern const GUID GUID_RzAxis;
extern const GUID GUID_Slider;
extern const GUID GUID_Button;
extern const GUID GUID_Key;
extern const GUID GUID_POV;

// ---- data formats -----------------------------------------------------------------
struct DIOBJECTDATAFORMAT {
    // Points at a GUID, which is not copied.
    const GUID* pguid;
    // Byte offset of the object's value in the buffer GetDeviceState fills.
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};

#define DIDF_ABSAXIS 0x00000001
#define DIDF_RELAXIS 0x00000002

// SetDataFormat keeps a pointer to this struct, so it must outlive its use by the device; a device
// accepts only the predefined format of its own kind.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;  // bytes GetDeviceState fills
    // Number of entries in rgodf.
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
};
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;

// The predefined formats. A device accepts only the one of its own kind.
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 bytes of key states
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE
// Differs from c_dfDIMouse in having 8 button bytes instead of 4.
extern const DIDATAFORMAT c_dfDIMouse2;    // DIMOUSESTATE2
extern const DIDATAFORMAT c_dfDIJoystick;  // DIJOYSTATE

// ---- device states ------------------------------------------------------------------
struct DIMOUSESTATE {
    // Same first three fields as DIMOUSESTATE2, with only four buttons.
    LONG lX;
    LONG lY;
    LONG lZ;
    // A down button reads 0x80.
    BYTE rgbButtons[4];
};

struct DIMOUSESTATE2 {
    LONG lX;  // movement since the last read, in mickeys
    LONG lY;
    LONG lZ;  // wheel, 120 per notch
    // Indices 0 to 7, the range SetMouseButton accepts.
    BYTE rgbButtons[8];
};

struct DIJOYSTATE {
    // The six axes follow injected axis indices 0 to 5, and rglSlider holds indices 6 and 7.
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    // 32 bytes, the most buttons an injected controller is clamped to.
    BYTE rgbButtons[32];
};

// ---- capabilities and enumeration records ---------------------------------------------
struct DIDEVCAPS {
    // GetCapabilities refuses any other dwSize, then zeroes the rest before filling.
    DWORD dwSize;  // 44
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
typedef DIDEVCAPS* LPDIDEVCAPS;

#ifndef MAX_PATH
// Defined here only when the Win32 types did not already define it.
#define MAX_PATH 260
#endif

// GetDeviceInfo needs dwSize set to exactly sizeof(DIDEVICEINSTANCEA), and zeroes everything else
// before FillInfo.
struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;

// EnumObjects fills only dwSize, guidType, dwOfs, dwType and tszName, and every other field reads
// 0.
struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    // Object names are cut to MAX_PATH-1 characters and always end in 0.
    CHAR tszName[MAX_PATH];
    DWORD dwFFMaxForce;
    DWORD dwFFForceResolution;
    WORD wCollectionNumber;
    WORD wDesignatorIndex;
    WORD wUsagePage;
    WORD wUsage;
    DWORD dwDimension;
    WORD wExponent;
    WORD wReportId;
};
typedef const DIDEVICEOBJECTINSTANCEA* LPCDIDEVICEOBJECTINSTANCEA;

// Returning DIENUM_STOP ends the enumeration.
typedef BOOL(CALLBACK* LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA, LPVOID);
typedef BOOL(CALLBACK* LPDIENUMDEVICEOBJECTSCALLBACKA)(LPCDIDEVICEOBJECTINSTANCEA, LPVOID);

// ---- objects ------------------------------------------------------------------------------
struct IDirectInputDevice8A : IUnknown {
    virtual HRESULT GetCapabilities(LPDIDEVCAPS caps) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) = 0;
    // Fills the caller's DIPROPRANGE in place for DIP_RANGE; the header sizes must match it.
    virtual HRESULT GetProperty(REFGUID prop, LPDIPROPHEADER header) = 0;
    virtual HRESULT SetProperty(REFGUID prop, LPCDIPROPHEADER header) = 0;
    // Returns S_FALSE when the device is already acquired.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // size must equal dwDataSize of the format set earlier.
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) = 0;
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) = 0;
    // Returns DI_NOEFFECT when acquired, because reading state needs no separate poll step.
    virtual HRESULT Poll() = 0;
};
typedef IDirectInputDevice8A* LPDIRECTINPUTDEVICE8A;

struct IDirectInput8A : IUnknown {
    // outer is the aggregating object, if any.
    virtual HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) = 0;
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref,
                                DWORD flags) = 0;
    virtual HRESULT GetDeviceStatus(REFGUID guidInstance) = 0;
};
typedef IDirectInput8A* LPDIRECTINPUT8A;

// The game names the "A" forms; the unsuffixed names are the same objects.
typedef IDirectInput8A IDirectInput8;
// The unsuffixed names let code written for them compile unchanged against the A interfaces.
typedef IDirectInputDevice8A IDirectInputDevice8;
typedef LPDIRECTINPUT8A LPDIRECTINPUT8;
typedef LPDIRECTINPUTDEVICE8A LPDIRECTINPUTDEVICE8;

HRESULT WINAPI DirectInput8Create(HINSTANCE hInstance, DWORD version, REFIID riid, LPVOID* out,
                                  LPUNKNOWN outer);

// ---- key codes ----------------------------------------------------------------------------
#define DIK_ESCAPE 0x01
// Each DIK code indexes the 256-byte keyboard state, where a down key reads 0x80.
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_3 0x04
#define DIK_4 0x05
#define DIK_5 0x06
#define DIK_6 0x07
#define DIK_7 0x08
#define DIK_8 0x09
#define DIK_9 0x0A
#define DIK_0 0x0B
#define DIK_MINUS 0x0C
#define DIK_EQUALS 0x0D
#define DIK_BACK 0x0E
#define DIK_TAB 0x0F
#define DIK_Q 0x10
#define DIK_W 0x11
#define DIK_E 0x12
#define DIK_R 0x13
#define DIK_T 0x14
#define DIK_Y 0x15
#define DIK_U 0x16
#define DIK_I 0x17
#define DIK_O 0x18
#define DIK_P 0x19
#define DIK_LBRACKET 0x1A
#define DIK_RBRACKET 0x1B
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_F 0x21
#define DIK_G 0x22
#define DIK_H 0x23
#define DIK_J 0x24
#define DIK_K 0x25
#define DIK_L 0x26
#define DIK_SEMICOLON 0x27
#define DIK_APOSTROPHE 0x28
#define DIK_GRAVE 0x29
#define DIK_LSHIFT 0x2A
#define DIK_BACKSLASH 0x2B
#define DIK_Z 0x2C
#define DIK_X 0x2D
#define DIK_C 0x2E
#define DIK_V 0x2F
#define DIK_B 0x30
#define DIK_N 0x31
#define DIK_M 0x32
#define DIK_COMMA 0x33
#define DIK_PERIOD 0x34
#define DIK_SLASH 0x35
#define DIK_RSHIFT 0x36
#define DIK_MULTIPLY 0x37
#define DIK_LMENU 0x38
#define DIK_SPACE 0x39
#define DIK_CAPITAL 0x3A
#define DIK_F1 0x3B
#define DIK_F2 0x3C
#define DIK_F3 0x3D
#define DIK_F4 0x3E
#define DIK_F5 0x3F
#define DIK_F6 0x40
#define DIK_F7 0x41
#define DIK_F8 0x42
#define DIK_F9 0x43
#define DIK_F10 0x44
#define DIK_NUMLOCK 0x45
#define DIK_SCROLL 0x46
#define DIK_NUMPAD7 0x47
#define DIK_NUMPAD8 0x48
#define DIK_NUMPAD9 0x49
#define DIK_SUBTRACT 0x4A
#define DIK_NUMPAD4 0x4B
#define DIK_NUMPAD5 0x4C
#define DIK_NUMPAD6 0x4D
#define DIK_ADD 0x4E
#define DIK_NUMPAD1 0x4F
#define DIK_NUMPAD2 0x50
#define DIK_NUMPAD3 0x51
#define DIK_NUMPAD0 0x52
#define DIK_DECIMAL 0x53
// 0x54 and 0x55 have no name here.
#define DIK_OEM_102 0x56
#define DIK_F11 0x57
#define DIK_F12 0x58
#define DIK_F13 0x64
#define DIK_F14 0x65
#define DIK_F15 0x66
#define DIK_KANA 0x70
#define DIK_ABNT_C1 0x73
#define DIK_CONVERT 0x79
#define DIK_NOCONVERT 0x7B
#define DIK_YEN 0x7D
#define DIK_ABNT_C2 0x7E
#define DIK_NUMPADEQUALS 0x8D
#define DIK_PREVTRACK 0x90
// DIK_PREVTRACK and DIK_CIRCUMFLEX share 0x90, so one state byte answers for both.
#define DIK_CIRCUMFLEX 0x90
#define DIK_AT 0x91
#define DIK_COLON 0x92
#define DIK_UNDERLINE 0x93
#define DIK_KANJI 0x94
#define DIK_STOP 0x95
#define DIK_AX 0x96
#define DIK_UNLABELED 0x97
#define DIK_NEXTTRACK 0x99
// DIK_NUMPADENTER is DIK_RETURN plus 0x80. RCONTROL/LCONTROL, DIVIDE/SLASH and RMENU/LMENU pair
// the same way.
#define DIK_NUMPADENTER 0x9C
#define DIK_RCONTROL 0x9D
#define DIK_MUTE 0xA0
#define DIK_CALCULATOR 0xA1
#define DIK_PLAYPAUSE 0xA2
#define DIK_MEDIASTOP 0xA4
#define DIK_VOLUMEDOWN 0xAE
#define DIK_VOLUMEUP 0xB0
#define DIK_WEBHOME 0xB2
#define DIK_NUMPADCOMMA 0xB3
#define DIK_DIVIDE 0xB5
#define DIK_SYSRQ 0xB7
#define DIK_RMENU 0xB8
#define DIK_PAUSE 0xC5
#define DIK_HOME 0xC7
// DIK_UP (0xC8) is DIK_NUMPAD8 plus 0x80. HOME, PRIOR, LEFT, RIGHT, END, DOWN, NEXT, INSERT and
// DELETE pair with their numpad keys likewise.
#define DIK_UP 0xC8
#define DIK_PRIOR 0xC9
#define DIK_LEFT 0xCB
#define DIK_RIGHT 0xCD
#define DIK_END 0xCF
#define DIK_DOWN 0xD0
#define DIK_NEXT 0xD1
#define DIK_INSERT 0xD2
#define DIK_DELETE 0xD3
#define DIK_LWIN 0xDB
#define DIK_RWIN 0xDC
#define DIK_APPS 0xDD
#define DIK_POWER 0xDE
#define DIK_SLEEP 0xDF
#define DIK_WAKE 0xE3
#define DIK_WEBSEARCH 0xE5
#define DIK_WEBFAVORITES 0xE6
#define DIK_WEBREFRESH 0xE7
#define DIK_WEBSTOP 0xE8
#define DIK_WEBFORWARD 0xE9
#define DIK_WEBBACK 0xEA
#define DIK_MYCOMPUTER 0xEB
#define DIK_MAIL 0xEC
#define DIK_MEDIASELECT 0xED

// Alternate names.
#define DIK_BACKSPACE DIK_BACK
// Each alias expands to the same number, so it indexes the same state byte as the name it stands
// for.
#define DIK_NUMPADSTAR DIK_MULTIPLY
#define DIK_LALT DIK_LMENU
#define DIK_CAPSLOCK DIK_CAPITAL
#define DIK_NUMPADMINUS DIK_SUBTRACT
#define DIK_NUMPADPLUS DIK_ADD
#define DIK_NUMPADPERIOD DIK_DECIMAL
#define DIK_NUMPADSLASH DIK_DIVIDE
#define DIK_RALT DIK_RMENU
#define DIK_UPARROW DIK_UP
#define DIK_PGUP DIK_PRIOR
#define DIK_LEFTARROW DIK_LEFT
#define DIK_RIGHTARROW DIK_RIGHT
#define DIK_DOWNARROW DIK_DOWN
#define DIK_PGDN DIK_NEXT
