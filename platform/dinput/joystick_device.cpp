// Game controllers: SDL joysticks (or the one injected by tests), read in the
// DIJOYSTATE layout. Axes are scaled from SDL's -32768..32767 to the range
// set per axis with DIPROP_RANGE (0..65535 until then, as DirectInput does).
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/dinput/device_base.h"

namespace dinputinternal {
namespace {

// Counts reported beyond these caps are dropped from caps, objects and reads.
constexpr int kMaxAxes = 8;
constexpr int kMaxButtons = 32;
constexpr int kMaxHats = 4;
// The range each axis has until DIPROP_RANGE sets one.
constexpr LONG kDefaultMin = 0;
constexpr LONG kDefaultMax = 65535;

// Indexed by axis number. Axes 6 and 7 both report as sliders and fill rglSlider[0] and
// rglSlider[1].
const GUID* const kAxisGuids[kMaxAxes] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                          &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
const char* const kAxisNames[kMaxAxes] = {"X Axis",     "Y Axis",     "Z Axis",   "X Rotation",
                                          "Y Rotation", "Z Rotation", "Slider 0", "Slider 1"};

// Reads SDL's 16 bytes as a GUID. Data1, Data2 and Data3 are taken little-endian, and the last
// eight bytes are copied as they are.
GUID GuidFromSdl(const SDL_JoystickGUID& g) {
    GUID out;
    const Uint8* b = g.data;
    out.Data1 =
        static_cast<uint32_t>(b[0]) | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    out.Data2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
    out.Data3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
    std::memcpy(out.Data4, b + 8, 8);
    return out;
}

// The injected controller's product GUID; its instance varies per attach.
const GUID kFakeProduct = {0x7E57C0DE, 0x0000, 0x0000, {0x44, 0x52, 0x49, 0x56, 0x45, 0x47, 0x41, 0x4D}};

// Maps raw -32768..32767 onto min..max, in 64 bits so a span near the full LONG range cannot
// overflow. With 0..65535, -32768 gives 0 and 32767 gives 65535. Raw 0 gives (32768*65535 + 32767)
// / 65535 = 32768.
LONG Scale(int raw, LONG min, LONG max) {
    const int64_t span = static_cast<int64_t>(max) - min;
    return static_cast<LONG>(min + ((static_cast<int64_t>(raw) + 32768) * span + 32767) / 65535);
}

// Gives the POV in hundredths of a degree clockwise from up. Every other hat value,
// SDL_HAT_CENTERED included, reads as centred.
DWORD PovFromHat(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFF;  // centred
    }
}

class JoystickDevice final : public DeviceBase {
public:
    // A controller with an SDL index is opened and its counts are capped; if the open fails, every
    // count stays 0. The injected controller takes its axes and buttons from its description and
    // has no hats. The final clamps keep the loops over counts from seeing SDL's negative error
    // counts.
    explicit JoystickDevice(const ControllerInfo& info)
        : DeviceBase(dinputtest::Device::Joystick), m_info(info) {
        for (int a = 0; a < kMaxAxes; ++a) m_min[a] = kDefaultMin, m_max[a] = kDefaultMax;
        if (info.sdlIndex >= 0) {
            m_joystick = SDL_JoystickOpen(info.sdlIndex);
            if (m_joystick) {
                m_axes = std::min(SDL_JoystickNumAxes(m_joystick), kMaxAxes);
                m_buttons = std::min(SDL_JoystickNumButtons(m_joystick), kMaxButtons);
                m_hats = std::min(SDL_JoystickNumHats(m_joystick), kMaxHats);
            }
        } else {
            m_axes = Controller().desc.axes;
            m_buttons = Controller().desc.buttons;
        }
        m_axes = std::max(m_axes, 0);
        m_buttons = std::max(m_buttons, 0);
        m_hats = std::max(m_hats, 0);
    }
    ~JoystickDevice() override {
        if (m_joystick) SDL_JoystickClose(m_joystick);
    }

    // The base checks run first and their failure is returned. SDL_JoystickUpdate refreshes the
    // state that Read takes from SDL; the injected controller needs no update.
    HRESULT Poll() override {
        const HRESULT hr = DeviceBase::Poll();
        if (FAILED(hr)) return hr;
        if (m_joystick) SDL_JoystickUpdate();
        return DI_OK;  // a polled device
    }

protected:
    // Only the c_dfDIJoystick object itself is accepted, compared by address.
    bool AcceptsFormat(const DIDATAFORMAT* format) const override { return format == &c_dfDIJoystick; }

    // An SDL controller is unplugged if it failed to open or SDL reports it detached. The injected
    // one is unplugged when detached, or when its generation differs from the one recorded when
    // this device was listed.
    bool Unplugged() const override {
        if (m_info.sdlIndex >= 0) return !m_joystick || !SDL_JoystickGetAttached(m_joystick);
        return !Controller().attached || Controller().generation != m_info.generation;
    }

    void FillCaps(DIDEVCAPS* caps) const override {
        caps->dwFlags = DIDC_POLLEDDEVICE | DIDC_POLLEDDATAFORMAT;
        caps->dwDevType = DI8DEVTYPE_GAMEPAD;
        caps->dwAxes = static_cast<DWORD>(m_axes);
        caps->dwButtons = static_cast<DWORD>(m_buttons);
        caps->dwPOVs = static_cast<DWORD>(m_hats);
    }

    void FillInfo(DIDEVICEINSTANCEA* info) const override {
        info->guidInstance = m_info.instance;
        info->guidProduct = m_info.product;
        info->dwDevType = DI8DEVTYPE_GAMEPAD;
        std::strncpy(info->tszInstanceName, m_info.name.c_str(), MAX_PATH - 1);
        std::strncpy(info->tszProductName, m_info.name.c_str(), MAX_PATH - 1);
    }

    // Offsets follow DIJOYSTATE: axis a at 4*a (the sliders at 24 and 28), POV h at 32 + 4*h, and
    // button b at 48 + b. Instance numbers use the same index.
    std::vector<DeviceObject> Objects() const override {
        std::vector<DeviceObject> objects;
        for (int a = 0; a < m_axes; ++a)
            objects.push_back({*kAxisGuids[a], static_cast<DWORD>(4 * a),
                               static_cast<DWORD>(DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(a)), kAxisNames[a]});
        for (int h = 0; h < m_hats; ++h)
            objects.push_back({GUID_POV, static_cast<DWORD>(32 + 4 * h),
                               static_cast<DWORD>(DIDFT_POV | DIDFT_MAKEINSTANCE(h)),
                               "POV " + std::to_string(h)});
        for (int b = 0; b < m_buttons; ++b)
            objects.push_back({GUID_Button, static_cast<DWORD>(48 + b),
                               static_cast<DWORD>(DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(b)),
                               "Button " + std::to_string(b)});
        return objects;
    }

    // A device-wide target sets all eight ranges, axes the controller lacks included. Otherwise
    // only an existing axis can be set. The values are stored as given, and Read's next Scale uses
    // them.
    HRESULT SetRange(DWORD how, DWORD obj, LONG min, LONG max) override {
        const int a = AxisFor(how, obj);
        if (a == -2) {  // the whole device
            for (int i = 0; i < kMaxAxes; ++i) m_min[i] = min, m_max[i] = max;
            return DI_OK;
        }
        if (a < 0) return DIERR_OBJECTNOTFOUND;
        m_min[a] = min;
        m_max[a] = max;
        return DI_OK;
    }

    // A device-wide request gets DIERR_INVALIDPARAM, since there is no single range to give. An
    // unknown axis gets DIERR_OBJECTNOTFOUND.
    HRESULT GetRange(DWORD how, DWORD obj, LONG* min, LONG* max) const override {
        const int a = AxisFor(how, obj);
        if (a < 0) return a == -2 ? DIERR_INVALIDPARAM : DIERR_OBJECTNOTFOUND;
        *min = m_min[a];
        *max = m_max[a];
        return DI_OK;
    }

    // Builds a whole DIJOYSTATE and copies sizeof(DIJOYSTATE) bytes. The size argument is not
    // read.
    HRESULT Read(DWORD, void* data) override {
        DIJOYSTATE state;
        std::memset(&state, 0, sizeof(state));
        LONG* axes[kMaxAxes] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                                &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
        // Every POV starts centred, so unused POVs, and all of the injected controller's, read as
        // centred.
        for (int h = 0; h < kMaxHats; ++h) state.rgdwPOV[h] = 0xFFFFFFFF;
        for (int a = 0; a < m_axes; ++a) {
            // Injected axis values are raw values in SDL's range, so they pass through the same
            // Scale.
            const int raw = m_joystick ? SDL_JoystickGetAxis(m_joystick, a) : Controller().axes[a];
            *axes[a] = Scale(raw, m_min[a], m_max[a]);
        }
        for (int b = 0; b < m_buttons; ++b) {
            if (m_joystick)
                state.rgbButtons[b] = SDL_JoystickGetButton(m_joystick, b) ? 0x80 : 0;
            else
                state.rgbButtons[b] = Controller().buttons[b];
        }
        for (int h = 0; m_joystick && h < m_hats; ++h)
            state.rgdwPOV[h] = PovFromHat(SDL_JoystickGetHat(m_joystick, h));
        std::memcpy(data, &state, sizeof(state));
        return DI_OK;
    }

private:
    // Axis index for a property target; -2 for the whole device, -1 for no axis.
    int AxisFor(DWORD how, DWORD obj) const {
        // DIPH_DEVICE with a nonzero obj matches nothing.
        if (how == DIPH_DEVICE) return obj == 0 ? -2 : -1;
        // Matches by the id Objects reports, or by offset 4*a. Only existing axes match, so axis 7
        // on a two-axis pad gives -1.
        for (int a = 0; a < m_axes; ++a) {
            if (how == DIPH_BYID && obj == static_cast<DWORD>(DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(a)))
                return a;
            if (how == DIPH_BYOFFSET && obj == static_cast<DWORD>(4 * a)) return a;
        }
        return -1;
    }

    ControllerInfo m_info;
    SDL_Joystick* m_joystick = nullptr;
    int m_axes = 0;
    int m_buttons = 0;
    int m_hats = 0;
    // Kept for all eight axes, so a device-wide SetRange needs no count.
    LONG m_min[kMaxAxes];
    LONG m_max[kMaxAxes];
};

}  // namespace

// Fills at most max entries and returns how many. While injecting, SDL is not asked, and the
// injected controller is listed only when attached. Without SDL's joystick subsystem initialised,
// the list is empty.
int ListControllers(ControllerInfo* out, int max) {
    int n = 0;
    if (Injecting()) {
        const InjectedController& c = Controller();
        if (c.attached && n < max) {
            ControllerInfo& info = out[n++];
            info.product = kFakeProduct;
            info.instance = kFakeProduct;
            // For example, generation 3 gives the fake product GUID with Data2 = 3.
            info.instance.Data2 = static_cast<uint16_t>(c.generation);  // a new attach is a new instance
            info.name = c.desc.name;
            info.sdlIndex = -1;
            info.generation = c.generation;
        }
        return n;
    }
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && n < max; ++i) {
        ControllerInfo& info = out[n++];
        info.product = GuidFromSdl(SDL_JoystickGetDeviceGUID(i));
        // Two identical pads share SDL's GUID; the index tells their instances apart.
        info.instance = info.product;
        // Pads at indices 0 and 1 XOR 1 and 2 into the last byte, so their instances differ. A
        // pad's instance follows its SDL index.
        info.instance.Data4[7] ^= static_cast<uint8_t>(i + 1);
        const char* name = SDL_JoystickNameForIndex(i);
        info.name = name ? name : "Game controller";
        info.sdlIndex = i;
    }
    return n;
}

IDirectInputDevice8A* CreateJoystickDevice(const ControllerInfo& info) { return new JoystickDevice(info); }

}  // namespace dinputinternal
