// Hooks that tests use to drive the DirectInput layer without SDL input.
//
// Any call below (Reset included) switches the layer to injected input: from
// then on the keyboard, mouse, joysticks and window focus come only from
// what was injected here, never from SDL. UseRealInput() switches back.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/win_types.h"

namespace dinputtest {

// Clears every injected state and failure, detaches the fake controller,
// gives the window focus, and keeps injection on.
void Reset();
// Stops injecting: devices read SDL again.
void UseRealInput();
bool IsInjecting();

// ---- keyboard ---------------------------------------------------------------
// dik is a DIK_ code, 0..255; a down key reads 0x80.
void SetKey(int dik, bool down);
void ClearKeys();

// ---- focus ------------------------------------------------------------------
// Whether the window of a DISCL_FOREGROUND device has input focus. Losing it
// makes acquired devices fail their next read with DIERR_INPUTLOST;
// Acquire fails until it is back.
void SetForeground(bool hasFocus);

// ---- mouse ------------------------------------------------------------------
// Adds relative movement (and wheel, 120 per notch) to what the next read returns.
void MoveMouse(int dx, int dy, int wheel = 0);
// Sets button b (0..7) to a raw state byte: 0x80 is down, 0 up. Other values
// are passed through as they are.
void SetMouseButton(int button, BYTE value);

// ---- game controller ----------------------------------------------------------
struct FakeController {
    std::string name = "Test Pad";
    int axes = 4;      // 1..8: x, y, z, rx, ry, rz, slider 0, slider 1
    int buttons = 12;  // 0..32
};
// Attaches one fake controller (replacing any earlier one); axes start centred.
void AttachController(const FakeController& controller = FakeController());
void DetachController();
// Axis a (0 = x ... 5 = rz, 6/7 = sliders) in SDL's raw range -32768..32767;
// reads scale it to the range set with DIPROP_RANGE.
void SetControllerAxis(int axis, int raw);
// Button b (0..31) to a raw state byte.
void SetControllerButton(int button, BYTE value);

// ---- failures -------------------------------------------------------------------
enum class Device { Keyboard, Mouse, Joystick };
enum class Call {
    CreateDevice,
    SetDataFormat,
    SetCooperativeLevel,
    GetCapabilities,
    EnumObjects,
    SetProperty,
    Acquire,
    Unacquire,
    Poll,
    GetDeviceState,
    EnumDevices,
    DirectInput8Create,
};
// Makes `call` on devices of kind `device` return `hr`, after letting the
// next `skip` such calls through, until cleared with DI_OK or Reset().
// EnumDevices and DirectInput8Create ignore `device`.
void SetFailure(Device device, Call call, HRESULT hr, int skip = 0);

// How many times `call` was made on devices of kind `device` since Reset().
int CallCount(Device device, Call call);

// Hears every call that CallCount counts, as it is made, until Reset() or
// an empty function: the order in which devices are read.
void SetCallObserver(std::function<void(Device, Call)> observer);

}  // namespace dinputtest
