// State shared between the files of the DirectInput layer. Not for game code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_testing.h"

namespace dinputinternal {

// DIK code for an SDL scancode, 0 when the key has none.
BYTE DikFromScancode(int scancode);
// Whether `dik` is produced by some key of the table.
bool IsMappedDik(int dik);

// Counts the call and returns the failure set for it, or DI_OK.
HRESULT Check(dinputtest::Device device, dinputtest::Call call);

// Whether `hWnd` has input focus (injected, or from SDL; a window without an
// SDL window, as in headless runs, counts as focused).
bool HasFocus(HWND hWnd);

// Injected input.
bool Injecting();
const BYTE* InjectedKeys();          // 256 bytes
const BYTE* InjectedMouseButtons();  // 8 bytes

struct InjectedController {
    bool attached = false;
    uint32_t generation = 0;  // a new attach makes a new device
    dinputtest::FakeController desc;
    int16_t axes[8] = {};
    BYTE buttons[32] = {};
};
const InjectedController& Controller();

// Mouse devices register to receive relative movement while acquired.
class MouseSink {
public:
    virtual void AddMotion(int dx, int dy, int wheel) = 0;

protected:
    ~MouseSink() = default;
};
void AddMouseSink(MouseSink* sink);
void RemoveMouseSink(MouseSink* sink);
// Real motion from SDL events and injected motion both arrive here.
void DeliverMotion(int dx, int dy, int wheel);

IDirectInputDevice8A* CreateKeyboardDevice();
IDirectInputDevice8A* CreateMouseDevice();
// A controller found by enumeration: an SDL joystick index, or the injected one.
struct ControllerInfo {
    GUID instance;
    GUID product;
    std::string name;
    int sdlIndex = -1;  // -1: the injected controller
    uint32_t generation = 0;
};
// Every controller present now, in enumeration order.
int ListControllers(ControllerInfo* out, int max);
IDirectInputDevice8A* CreateJoystickDevice(const ControllerInfo& info);

}  // namespace dinputinternal
