// The DirectInput layer itself: creation, formats, acquire rules under
// focus, injected keys, mouse movement and a fake controller's axes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_internal.h"
#include "platform/dinput/dinput_testing.h"

namespace {

// An arbitrary non-null handle that is only passed to SetCooperativeLevel; the tests never create
// a window.
const HWND kWindow = reinterpret_cast<HWND>(0x10001);

class DInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset runs before creation and again in TearDown, so forced failures and call counts set
        // by one test (see the last test) cannot reach the next.
        dinputtest::Reset();
        ASSERT_EQ(DirectInput8Create(NULL, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                     reinterpret_cast<void**>(&di_), NULL),
                  DI_OK);
    }
    void TearDown() override {
        // The device is released before the DirectInput object that created it.
        if (device_) device_->Release();
        if (di_) di_->Release();
        dinputtest::Reset();
    }

    // A device made, formatted, set foreground and acquired.
    void Open(const GUID& guid, const DIDATAFORMAT& format) {
        ASSERT_EQ(di_->CreateDevice(guid, &device_, NULL), DI_OK);
        ASSERT_EQ(device_->SetDataFormat(&format), DI_OK);
        // Foreground nonexclusive is the mode whose acquisition follows dinputtest::SetForeground,
        // as ForegroundDeviceFollowsFocus shows.
        ASSERT_EQ(device_->SetCooperativeLevel(kWindow, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DI_OK);
        ASSERT_EQ(device_->Acquire(), DI_OK);
    }

    LPDIRECTINPUT8A di_ = nullptr;
    LPDIRECTINPUTDEVICE8A device_ = nullptr;
};

TEST(DirectInputCreate, ChecksVersionAndInterface) {
    // out starts non-null so that the check below proves a failed call writes nullptr.
    void* out = reinterpret_cast<void*>(1);
    // 0x0700 is older than the accepted version and 0x0900 newer; each gets its own error.
    EXPECT_EQ(DirectInput8Create(NULL, 0x0700, IID_IDirectInput8A, &out, NULL), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(DirectInput8Create(NULL, 0x0900, IID_IDirectInput8A, &out, NULL), DIERR_BETADIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(NULL, DIRECTINPUT_VERSION, GUID_SysMouse, &out, NULL), DIERR_NOINTERFACE);
    EXPECT_EQ(DirectInput8Create(NULL, DIRECTINPUT_VERSION, IID_IDirectInput8A, NULL, NULL),
              DIERR_INVALIDPARAM);
}

// Checks both that the DIK constants carry the standard values and that the scancode map produces
// them; numpad Enter is Return's 0x1C with 0x80 added, giving 0x9C.
TEST(DikTable, GameKeysHaveTheirDocumentedCodes) {
    const struct {
        SDL_Scancode sc;
        int dik;
        int value;
    } cases[] = {{SDL_SCANCODE_ESCAPE, DIK_ESCAPE, 0x01}, {SDL_SCANCODE_1, DIK_1, 0x02},
                 {SDL_SCANCODE_RETURN, DIK_RETURN, 0x1C}, {SDL_SCANCODE_W, DIK_W, 0x11},
                 {SDL_SCANCODE_A, DIK_A, 0x1E},           {SDL_SCANCODE_S, DIK_S, 0x1F},
                 {SDL_SCANCODE_D, DIK_D, 0x20},           {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER, 0x9C},
                 {SDL_SCANCODE_UP, DIK_UP, 0xC8},         {SDL_SCANCODE_RCTRL, DIK_RCONTROL, 0x9D}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.dik, c.value);
        EXPECT_EQ(dinputinternal::DikFromScancode(c.sc), c.value) << SDL_GetScancodeName(c.sc);
    }
    // The lookup is bounded at both ends: an unknown scancode, a negative value and
    // SDL_NUM_SCANCODES all give 0.
    EXPECT_EQ(dinputinternal::DikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(dinputinternal::DikFromScancode(-1), 0);
    EXPECT_EQ(dinputinternal::DikFromScancode(SDL_NUM_SCANCODES), 0);
}

// Each call below depends on the state left by the one before it: no format, then the keyboard
// format set, then acquired.
TEST_F(DInputTest, KeyboardAcceptsOnlyItsFormatAndNeedsOneToAcquire) {
    ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &device_, NULL), DI_OK);
    EXPECT_EQ(device_->Acquire(), DIERR_INVALIDPARAM) << "no format yet";
    EXPECT_EQ(device_->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
    EXPECT_EQ(device_->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(device_->SetCooperativeLevel(kWindow, DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE),
              DIERR_INVALIDPARAM);
    // Neither cooperative-level call succeeds, so the Acquire below succeeds without any level
    // accepted.
    EXPECT_EQ(device_->SetCooperativeLevel(kWindow, DISCL_BACKGROUND | DISCL_EXCLUSIVE), DIERR_UNSUPPORTED);
    BYTE keys[256];
    EXPECT_EQ(device_->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(device_->Acquire(), DI_OK);
    EXPECT_EQ(device_->Acquire(), S_FALSE) << "already acquired";
    EXPECT_EQ(device_->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    // A keyboard read must be exactly 256 bytes; 255 is refused.
    EXPECT_EQ(device_->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
}

TEST_F(DInputTest, KeyboardReadsInjectedKeys) {
    Open(GUID_SysKeyboard, c_dfDIKeyboard);
    dinputtest::SetKey(DIK_W, true);
    dinputtest::SetKey(DIK_RETURN, true);
    BYTE keys[256];
    ASSERT_EQ(device_->GetDeviceState(256, keys), DI_OK);
    // The state is indexed by DIK code: pressed keys read 0x80 and every other byte reads 0.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], (k == DIK_W || k == DIK_RETURN) ? 0x80 : 0) << k;
    dinputtest::ClearKeys();
    ASSERT_EQ(device_->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_W], 0);
}

TEST_F(DInputTest, ForegroundDeviceFollowsFocus) {
    Open(GUID_SysKeyboard, c_dfDIKeyboard);
    BYTE keys[256];
    dinputtest::SetForeground(false);
    // The first read after focus is lost reports INPUTLOST and also unacquires, so the next read
    // gets NOTACQUIRED, and acquiring without focus is refused.
    EXPECT_EQ(device_->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(device_->GetDeviceState(256, keys), DIERR_NOTACQUIRED) << "losing focus unacquires";
    EXPECT_EQ(device_->Acquire(), DIERR_OTHERAPPHASPRIO);
    dinputtest::SetForeground(true);
    EXPECT_EQ(device_->Acquire(), DI_OK);
    EXPECT_EQ(device_->GetDeviceState(256, keys), DI_OK);

    // A background device does not care.
    LPDIRECTINPUTDEVICE8A bg = nullptr;
    ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &bg, NULL), DI_OK);
    // The return values go unchecked here; the successful Acquire and read below show these calls
    // took effect.
    bg->SetDataFormat(&c_dfDIKeyboard);
    bg->SetCooperativeLevel(kWindow, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
    dinputtest::SetForeground(false);
    EXPECT_EQ(bg->Acquire(), DI_OK);
    EXPECT_EQ(bg->GetDeviceState(256, keys), DI_OK);
    bg->Release();
}

TEST_F(DInputTest, MouseMovementAccumulatesBetweenReadsWhileAcquired) {
    // Movement made before the device exists is dropped: the sums below leave out these 50s.
    dinputtest::MoveMouse(50, 50);  // before the device exists: never seen
    Open(GUID_SysMouse, c_dfDIMouse2);
    dinputtest::MoveMouse(3, -2);
    dinputtest::MoveMouse(1, 1, 120);
    dinputtest::SetMouseButton(1, 0x80);
    DIMOUSESTATE2 state;
    ASSERT_EQ(device_->GetDeviceState(sizeof(state), &state), DI_OK);
    // Movement is relative and summed: x = 3 + 1 = 4 and y = -2 + 1 = -1. The wheel comes from
    // MoveMouse's third argument, and a read clears the sums.
    EXPECT_EQ(state.lX, 4);
    EXPECT_EQ(state.lY, -1);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    ASSERT_EQ(device_->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);

    device_->Unacquire();
    dinputtest::MoveMouse(9, 9);
    device_->Acquire();
    ASSERT_EQ(device_->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0) << "movement while unacquired is lost";
}

TEST_F(DInputTest, NoControllerMeansNothingToEnumerate) {
    int found = 0;
    // A captureless lambda converts to the callback's function pointer; the counter travels
    // through ref.
    auto count = [](LPCDIDEVICEINSTANCEA, LPVOID ref) -> BOOL {
        ++*static_cast<int*>(ref);
        return DIENUM_CONTINUE;
    };
    EXPECT_EQ(di_->EnumDevices(DI8DEVCLASS_GAMECTRL, count, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    EXPECT_EQ(found, 0);
    // found is not reset between calls, so 0 from the first call plus 2 here means the all-devices
    // enumeration yields exactly the keyboard and the mouse.
    EXPECT_EQ(di_->EnumDevices(DI8DEVCLASS_ALL, count, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    EXPECT_EQ(found, 2) << "keyboard and mouse";
    GUID unknown = {1, 2, 3, {4}};
    // A failed CreateDevice also leaves the out pointer null.
    EXPECT_EQ(di_->CreateDevice(unknown, &device_, NULL), DIERR_DEVICENOTREG);
    EXPECT_EQ(device_, nullptr);
}

// Attaches a fake pad with 4 axes and 10 buttons before enumerating, then opens the single
// instance found with the joystick format.
class ControllerTest : public DInputTest {
protected:
    void SetUp() override {
        DInputTest::SetUp();
        dinputtest::FakeController pad;
        pad.axes = 4;
        pad.buttons = 10;
        dinputtest::AttachController(pad);
        auto take = [](LPCDIDEVICEINSTANCEA inst, LPVOID ref) -> BOOL {
            static_cast<std::vector<DIDEVICEINSTANCEA>*>(ref)->push_back(*inst);
            return DIENUM_CONTINUE;
        };
        ASSERT_EQ(di_->EnumDevices(DI8DEVCLASS_GAMECTRL, take, &found_, DIEDFL_ATTACHEDONLY), DI_OK);
        ASSERT_EQ(found_.size(), 1u);
        Open(found_[0].guidInstance, c_dfDIJoystick);
    }

    std::vector<DIDEVICEOBJECTINSTANCEA> Axes() {
        std::vector<DIDEVICEOBJECTINSTANCEA> axes;
        auto take = [](LPCDIDEVICEOBJECTINSTANCEA obj, LPVOID ref) -> BOOL {
            static_cast<std::vector<DIDEVICEOBJECTINSTANCEA>*>(ref)->push_back(*obj);
            return DIENUM_CONTINUE;
        };
        EXPECT_EQ(device_->EnumObjects(take, &axes, DIDFT_AXIS), DI_OK);
        return axes;
    }

    HRESULT SetRange(DWORD how, DWORD obj, LONG min, LONG max, DWORD size = sizeof(DIPROPRANGE)) {
        DIPROPRANGE r = {};
        r.diph.dwSize = size;
        r.diph.dwHeaderSize = sizeof(DIPROPHEADER);
        r.diph.dwHow = how;
        r.diph.dwObj = obj;
        r.lMin = min;
        r.lMax = max;
        return device_->SetProperty(DIPROP_RANGE, &r.diph);
    }

    DIJOYSTATE Read() {
        DIJOYSTATE s;
        // Filling with 0xCD means any field the device does not write cannot read as 0, so checks
        // such as lRz and button 31 prove the device wrote zeros there.
        std::memset(&s, 0xCD, sizeof(s));
        EXPECT_EQ(device_->Poll(), DI_OK);
        EXPECT_EQ(device_->GetDeviceState(sizeof(s), &s), DI_OK);
        return s;
    }

    std::vector<DIDEVICEINSTANCEA> found_;
};

TEST_F(ControllerTest, CapabilitiesAndAxisObjects) {
    DIDEVCAPS caps = {};
    // A zero dwSize is refused; once it is set to 44 the call succeeds.
    EXPECT_EQ(device_->GetCapabilities(&caps), DIERR_INVALIDPARAM) << "dwSize must be set";
    caps.dwSize = 44;
    ASSERT_EQ(device_->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 4u);
    EXPECT_EQ(caps.dwButtons, 10u);
    EXPECT_TRUE(caps.dwFlags & DIDC_ATTACHED);

    const auto axes = Axes();
    ASSERT_EQ(axes.size(), 4u);
    EXPECT_EQ(axes[0].guidType, GUID_XAxis);
    EXPECT_EQ(axes[3].guidType, GUID_RxAxis);
    for (size_t i = 0; i < axes.size(); ++i) {
        EXPECT_EQ(axes[i].dwOfs, 4 * i);
        EXPECT_EQ(DIDFT_GETINSTANCE(axes[i].dwType), i);
        EXPECT_TRUE(axes[i].dwType & DIDFT_ABSAXIS);
    }
}

TEST_F(ControllerTest, AxesScaleToTheirRange) {
    dinputtest::SetControllerAxis(0, -32768);
    dinputtest::SetControllerAxis(1, 32767);
    dinputtest::SetControllerAxis(2, 0);
    DIJOYSTATE s = Read();
    // With the default range, raw -32768 maps to 0 and raw 32767 to 65535.
    EXPECT_EQ(s.lX, 0) << "DirectInput's own default range is 0..65535";
    EXPECT_EQ(s.lY, 65535);

    // Each axis's own dwType serves as its by-id key.
    for (const auto& axis : Axes()) ASSERT_EQ(SetRange(DIPH_BYID, axis.dwType, -1000, 1000), DI_OK);
    s = Read();
    // After the range is set to -1000..1000, raw -32768 gives -1000, raw 32767 gives 1000 and raw
    // 0 gives 0.
    EXPECT_EQ(s.lX, -1000);
    EXPECT_EQ(s.lY, 1000);
    EXPECT_EQ(s.lZ, 0);
    EXPECT_EQ(s.lRx, 0);
    EXPECT_EQ(s.lRz, 0) << "an axis the pad lacks reads 0";
    // A pad with no point-of-view hat reports 0xFFFFFFFF.
    EXPECT_EQ(s.rgdwPOV[0], 0xFFFFFFFFu);

    DIPROPRANGE back = {};
    back.diph.dwSize = sizeof(back);
    back.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    // A range set by id reads back by offset.
    back.diph.dwHow = DIPH_BYOFFSET;
    back.diph.dwObj = 4;
    ASSERT_EQ(device_->GetProperty(DIPROP_RANGE, &back.diph), DI_OK);
    EXPECT_EQ(back.lMin, -1000);
    EXPECT_EQ(back.lMax, 1000);
}

TEST_F(ControllerTest, BadRangeRequestsAreRefused) {
    const DWORD x = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0);
    // 20 differs from sizeof(DIPROPRANGE), min == max leaves an empty range, and instance 7 lies
    // beyond the pad's four axes.
    EXPECT_EQ(SetRange(DIPH_BYID, x, -1, 1, 20), DIERR_INVALIDPARAM) << "wrong record size";
    EXPECT_EQ(SetRange(DIPH_BYID, x, 5, 5), DIERR_INVALIDPARAM) << "empty range";
    EXPECT_EQ(SetRange(DIPH_BYID, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(7), -1, 1), DIERR_OBJECTNOTFOUND);
    // DIPH_DEVICE with object 0 sets every axis, so Rx at raw 32767 then reads the new maximum,
    // 10.
    EXPECT_EQ(SetRange(DIPH_DEVICE, 0, -10, 10), DI_OK);
    dinputtest::SetControllerAxis(3, 32767);
    EXPECT_EQ(Read().lRx, 10);
}

TEST_F(ControllerTest, ButtonsAndUnplugging) {
    dinputtest::SetControllerButton(0, 0x80);
    // Button values pass through unchanged: 0x01 stays 0x01 rather than becoming 0x80.
    dinputtest::SetControllerButton(9, 0x01);
    dinputtest::SetControllerButton(31, 0x80);  // beyond the pad's ten buttons
    DIJOYSTATE s = Read();
    EXPECT_EQ(s.rgbButtons[0], 0x80);
    EXPECT_EQ(s.rgbButtons[9], 0x01);
    EXPECT_EQ(s.rgbButtons[31], 0);

    dinputtest::DetachController();
    // Unplugging shows up first as lost input on a read, and after that as NOTFOUND on Acquire.
    EXPECT_EQ(device_->GetDeviceState(sizeof(s), &s), DIERR_INPUTLOST);
    EXPECT_EQ(device_->Acquire(), DIERR_NOTFOUND);
    // Attaching again makes a new instance; the old device stays unplugged.
    dinputtest::AttachController();
    EXPECT_EQ(device_->Acquire(), DIERR_NOTFOUND);
}

TEST_F(ControllerTest, PollNeedsAcquire) {
    // Poll on an unacquired device is refused just as a read is.
    device_->Unacquire();
    EXPECT_EQ(device_->Poll(), DIERR_NOTACQUIRED);
}

TEST_F(DInputTest, FailuresCanBeForcedAndCallsCounted) {
    dinputtest::SetFailure(dinputtest::Device::Keyboard, dinputtest::Call::CreateDevice, DIERR_DEVICENOTREG);
    EXPECT_EQ(di_->CreateDevice(GUID_SysKeyboard, &device_, NULL), DIERR_DEVICENOTREG);
    EXPECT_EQ(device_, nullptr);
    // The forced, failed CreateDevice still counts as one call.
    EXPECT_EQ(dinputtest::CallCount(dinputtest::Device::Keyboard, dinputtest::Call::CreateDevice), 1);
    dinputtest::SetFailure(dinputtest::Device::Keyboard, dinputtest::Call::CreateDevice, DI_OK);
    Open(GUID_SysKeyboard, c_dfDIKeyboard);
    dinputtest::SetFailure(dinputtest::Device::Keyboard, dinputtest::Call::GetDeviceState, DIERR_INPUTLOST);
    BYTE keys[256];
    EXPECT_EQ(device_->GetDeviceState(256, keys), DIERR_INPUTLOST);
    // Reset clears forced failures and call counts, and the device opened earlier stays acquired
    // and readable afterwards.
    dinputtest::Reset();
    EXPECT_EQ(device_->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(dinputtest::CallCount(dinputtest::Device::Keyboard, dinputtest::Call::CreateDevice), 0);
}

}  // namespace
