// The DirectInput object: creates the keyboard, the mouse and controllers,
// and enumerates them. Devices do not depend on it once created.
#include <cstring>

#include "platform/dinput/dinput_internal.h"

namespace dinputinternal {
namespace {

using dinputtest::Call;
using dinputtest::Device;

// The most controllers one call lists. With more attached, those past the sixteenth can be neither
// created nor enumerated through this object.
constexpr int kMaxControllers = 16;

// The count starts at 1 for the pointer DirectInput8Create hands out. The destructor is private,
// so only Release can free the object.
class DirectInput final : public IDirectInput8A {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The new count is held in a local, so the return after delete reads nothing of the freed
        // object.
        const ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }
    // Only IID_IDirectInput8A is answered, and a successful query adds a reference the caller must
    // release. Any other id clears *ppv.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IDirectInput8A) {
            AddRef();
            *ppv = static_cast<IDirectInput8A*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    // *device is cleared before any other check, so every failure leaves it null. Any GUID other
    // than the system keyboard or mouse is taken as a controller instance and looked up in a fresh
    // list. A GUID kept from an earlier EnumDevices whose controller has gone therefore gives
    // DIERR_DEVICENOTREG.
    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer) return DIERR_NOAGGREGATION;
        if (guid == GUID_SysKeyboard) {
            if (HRESULT hr = Check(Device::Keyboard, Call::CreateDevice); FAILED(hr)) return hr;
            *device = CreateKeyboardDevice();
            return DI_OK;
        }
        if (guid == GUID_SysMouse) {
            if (HRESULT hr = Check(Device::Mouse, Call::CreateDevice); FAILED(hr)) return hr;
            *device = CreateMouseDevice();
            return DI_OK;
        }
        // The joystick Check comes before the lookup, so it can fail even a GUID that names no
        // controller.
        if (HRESULT hr = Check(Device::Joystick, Call::CreateDevice); FAILED(hr)) return hr;
        ControllerInfo list[kMaxControllers];
        const int n = ListControllers(list, kMaxControllers);
        for (int i = 0; i < n; ++i) {
            if (list[i].instance != guid) continue;
            *device = CreateJoystickDevice(list[i]);
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

    // Offers the keyboard, then the mouse, then each listed controller. A callback that returns
    // DIENUM_STOP ends the walk, and the call still returns DI_OK.
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) override {
        if (HRESULT hr = Check(Device::Keyboard, Call::EnumDevices); FAILED(hr)) return hr;
        if (!callback) return DIERR_INVALIDPARAM;
        // The device class is the low byte of devType. DI8DEVCLASS_ALL selects all three groups.
        const DWORD cls = devType & 0xFF;
        auto offer = [&](const GUID& instance, const GUID& product, DWORD type, const std::string& name) {
            DIDEVICEINSTANCEA inst;
            // The record is zeroed first, so copying at most MAX_PATH - 1 bytes leaves a
            // terminating NUL.
            std::memset(&inst, 0, sizeof(inst));
            inst.dwSize = sizeof(inst);
            inst.guidInstance = instance;
            inst.guidProduct = product;
            inst.dwDevType = type;
            std::strncpy(inst.tszInstanceName, name.c_str(), MAX_PATH - 1);
            std::strncpy(inst.tszProductName, name.c_str(), MAX_PATH - 1);
            return callback(&inst, ref) != DIENUM_STOP;
        };
        if (cls == DI8DEVCLASS_ALL || cls == DI8DEVCLASS_KEYBOARD)
            if (!offer(GUID_SysKeyboard, GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD, "Keyboard")) return DI_OK;
        if (cls == DI8DEVCLASS_ALL || cls == DI8DEVCLASS_POINTER)
            if (!offer(GUID_SysMouse, GUID_SysMouse, DI8DEVTYPE_MOUSE, "Mouse")) return DI_OK;
        if (cls == DI8DEVCLASS_ALL || cls == DI8DEVCLASS_GAMECTRL) {
            // Every controller we list is attached, so DIEDFL_ATTACHEDONLY changes nothing.
            ControllerInfo list[kMaxControllers];
            const int n = ListControllers(list, kMaxControllers);
            for (int i = 0; i < n; ++i)
                if (!offer(list[i].instance, list[i].product, DI8DEVTYPE_GAMEPAD, list[i].name)) return DI_OK;
        }
        return DI_OK;
    }

    // Answered from the live controller list with no Check. The keyboard and mouse always report
    // as attached.
    HRESULT GetDeviceStatus(REFGUID guid) override {
        if (guid == GUID_SysKeyboard || guid == GUID_SysMouse) return DI_OK;
        ControllerInfo list[kMaxControllers];
        const int n = ListControllers(list, kMaxControllers);
        for (int i = 0; i < n; ++i)
            if (list[i].instance == guid) return DI_OK;
        return DI_NOTATTACHED;
    }

private:
    ~DirectInput() = default;
    ULONG m_refs = 1;
};

}  // namespace
}  // namespace dinputinternal

// The version must equal DIRECTINPUT_VERSION exactly, with older and newer versions giving
// different errors. Every check, the Check hook included, runs before allocation, so a failure
// allocates nothing and leaves *out null.
HRESULT WINAPI DirectInput8Create(HINSTANCE, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
    if (riid != IID_IDirectInput8A) return DIERR_NOINTERFACE;
    if (HRESULT hr =
            dinputinternal::Check(dinputtest::Device::Keyboard, dinputtest::Call::DirectInput8Create);
        FAILED(hr))
        return hr;
    *out = static_cast<IDirectInput8A*>(new dinputinternal::DirectInput());
    return DI_OK;
}
