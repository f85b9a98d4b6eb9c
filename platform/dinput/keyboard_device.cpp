// The system keyboard: 256 state bytes by DIK code, 0x80 while a key is down.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/dinput/device_base.h"

namespace dinputinternal {
namespace {

class KeyboardDevice final : public DeviceBase {
public:
    KeyboardDevice() : DeviceBase(dinputtest::Device::Keyboard) {}

protected:
    // Only the c_dfDIKeyboard object itself is accepted, compared by address.
    bool AcceptsFormat(const DIDATAFORMAT* format) const override { return format == &c_dfDIKeyboard; }

    // Each DIK code that IsMappedDik accepts adds one to dwButtons.
    void FillCaps(DIDEVCAPS* caps) const override {
        caps->dwDevType = DI8DEVTYPE_KEYBOARD;
        for (int k = 0; k < 256; ++k)
            if (IsMappedDik(k)) ++caps->dwButtons;
    }

    void FillInfo(DIDEVICEINSTANCEA* info) const override {
        info->guidInstance = GUID_SysKeyboard;
        info->guidProduct = GUID_SysKeyboard;
        info->dwDevType = DI8DEVTYPE_KEYBOARD;
        std::strcpy(info->tszInstanceName, "Keyboard");
        std::strcpy(info->tszProductName, "Keyboard");
    }

    // Each mapped code's offset and instance number are the code itself, matching its byte in the
    // 256-byte state.
    std::vector<DeviceObject> Objects() const override {
        std::vector<DeviceObject> objects;
        for (int k = 0; k < 256; ++k) {
            if (!IsMappedDik(k)) continue;
            char name[32];
            std::snprintf(name, sizeof(name), "Key 0x%02X", k);
            objects.push_back({GUID_Key, static_cast<DWORD>(k),
                               static_cast<DWORD>(DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(k)), name});
        }
        return objects;
    }

    // Injected state is copied as 256 bytes. From SDL, size bytes are zeroed, then each held
    // scancode sets its DIK byte to 0x80. A scancode whose DIK is 0 is dropped.
    HRESULT Read(DWORD size, void* data) override {
        auto* out = static_cast<BYTE*>(data);
        if (Injecting()) {
            std::memcpy(out, InjectedKeys(), 256);
            return DI_OK;
        }
        std::memset(out, 0, size);
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (int sc = 0; state && sc < count; ++sc)
            if (state[sc])
                if (const BYTE dik = DikFromScancode(sc)) out[dik] = 0x80;
        return DI_OK;
    }
};

}  // namespace

IDirectInputDevice8A* CreateKeyboardDevice() { return new KeyboardDevice(); }

}  // namespace dinputinternal
