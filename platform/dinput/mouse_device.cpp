// The system mouse: movement accumulated between reads (only while the device
// is acquired, as DirectInput reports it), the wheel and eight buttons.
#include <SDL.h>

#include <atomic>
#include <cstring>

#include "platform/dinput/device_base.h"

namespace dinputinternal {
namespace {

// SDL supplies only five buttons, so buttons 5 to 7 read as up unless injected.
constexpr int kButtons = 8;

class MouseDevice final : public DeviceBase, public MouseSink {
public:
    // The device is registered as a mouse sink for its whole life and removed in the destructor.
    MouseDevice() : DeviceBase(dinputtest::Device::Mouse) { AddMouseSink(this); }
    ~MouseDevice() override { RemoveMouseSink(this); }

    // Motion that arrives while the device is not acquired is dropped, not kept. Each += is an
    // atomic add, so it cannot be lost against Read's exchange.
    void AddMotion(int dx, int dy, int wheel) override {
        if (!m_collecting.load()) return;
        m_dx += dx;
        m_dy += dy;
        m_wheel += wheel;
    }

protected:
    bool AcceptsFormat(const DIDATAFORMAT* format) const override {
        return format == &c_dfDIMouse || format == &c_dfDIMouse2;
    }

    void FillCaps(DIDEVCAPS* caps) const override {
        caps->dwDevType = DI8DEVTYPE_MOUSE;
        caps->dwAxes = 3;
        caps->dwButtons = kButtons;
    }

    void FillInfo(DIDEVICEINSTANCEA* info) const override {
        info->guidInstance = GUID_SysMouse;
        info->guidProduct = GUID_SysMouse;
        info->dwDevType = DI8DEVTYPE_MOUSE;
        std::strcpy(info->tszInstanceName, "Mouse");
        std::strcpy(info->tszProductName, "Mouse");
    }

    // Offsets follow DIMOUSESTATE2: X, Y and the wheel at 0, 4 and 8, and button b at 12 + b.
    std::vector<DeviceObject> Objects() const override {
        std::vector<DeviceObject> objects = {
            {GUID_XAxis, 0, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(0), "X Axis"},
            {GUID_YAxis, 4, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(1), "Y Axis"},
            {GUID_ZAxis, 8, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(2), "Wheel"},
        };
        for (int b = 0; b < kButtons; ++b)
            objects.push_back({GUID_Button, static_cast<DWORD>(12 + b),
                               static_cast<DWORD>(DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(b)),
                               "Button " + std::to_string(b)});
        return objects;
    }

    void OnAcquire() override {
        // The counters reset before collecting resumes, so nothing left from an earlier
        // acquisition is reported.
        m_dx = m_dy = m_wheel = 0;
        m_collecting = true;
    }
    void OnUnacquire() override { m_collecting = false; }

    HRESULT Read(DWORD size, void* data) override {
        DIMOUSESTATE2 state;
        std::memset(&state, 0, sizeof(state));
        // Each counter is swapped to 0, so motion is reported by one read only. For example, +3
        // then +4 gives lX 7, and the next read gives 0.
        state.lX = m_dx.exchange(0);
        state.lY = m_dy.exchange(0);
        state.lZ = m_wheel.exchange(0);
        if (Injecting()) {
            std::memcpy(state.rgbButtons, InjectedMouseButtons(), kButtons);
        } else if (SDL_WasInit(SDL_INIT_VIDEO)) {
            const Uint32 mask = SDL_GetMouseState(nullptr, nullptr);
            // DirectInput numbers them left, right, middle, then the side buttons.
            const int order[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                 SDL_BUTTON_X2};
            for (int b = 0; b < 5; ++b)
                if (mask & SDL_BUTTON(order[b])) state.rgbButtons[b] = 0x80;
        }
        // The smaller format is the same record without the last four buttons.
        std::memcpy(data, &state, size);
        return DI_OK;
    }

private:
    // Set by OnAcquire and cleared by OnUnacquire. AddMotion reads it.
    std::atomic<bool> m_collecting{false};
    std::atomic<LONG> m_dx{0};
    std::atomic<LONG> m_dy{0};
    std::atomic<LONG> m_wheel{0};
};

}  // namespace

IDirectInputDevice8A* CreateMouseDevice() { return new MouseDevice(); }

}  // namespace dinputinternal
