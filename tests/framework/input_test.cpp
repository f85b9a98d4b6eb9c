// The game's input devices: start-up warnings, edges and repeats of keys and
// buttons, failed reads, movement, cursor and controller axes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/input.h"
#include "framework_peers.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"

namespace {

using dinputtest::Call;
using dinputtest::Device;

// Hands every message to DefWindowProcA, so the test window has no behaviour of its own.
LRESULT CALLBACK QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class InputFixture : public ::testing::Test {
protected:
    // Both fakes are reset and leftover message boxes are drained, so each test sees only its own
    // calls and boxes.
    void SetUp() override {
        win32test::SetHeadless(true);
        win32test::Reset();
        dinputtest::Reset();
        win32test::TakeMessageBoxes();
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = QuietProc;
        wc.lpszClassName = "InputTest";
        RegisterClassExA(&wc);
        // The window is placed at (100, 50). The cursor test relies on this, since it puts the
        // client origin at (108, 81).
        hWnd_ = CreateWindowExA(0, "InputTest", "t", WS_OVERLAPPEDWINDOW, 100, 50, 816, 639, NULL, NULL, NULL,
                                NULL);
        ASSERT_NE(hWnd_, nullptr);
        // The shared DirectInput object is static. A value left by an earlier test would make
        // every Init here reuse it.
        ASSERT_EQ(CInputTest::Shared(), nullptr) << "an earlier test left the shared object";
    }
    void TearDown() override {
        // Every device a test makes must be released by its end. The first Uninit releases the
        // shared object, as DevicesShareOneDirectInputObject shows.
        EXPECT_EQ(CInputTest::Shared(), nullptr);
        win32test::Reset();
        dinputtest::Reset();
    }

    // The one box shown since the last call, or an empty record.
    win32test::MessageBoxRecord OneBox() {
        // Draining the boxes here means the next OneBox sees only later boxes. A second box fails
        // the expectation, but the first box is still returned.
        auto boxes = win32test::TakeMessageBoxes();
        EXPECT_LE(boxes.size(), 1u);
        return boxes.empty() ? win32test::MessageBoxRecord{} : boxes[0];
    }

    HINSTANCE hInst_ = GetModuleHandleA(NULL);
    HWND hWnd_ = nullptr;
};

//------------------------------------------------------------------------------
// keyboard
//------------------------------------------------------------------------------
class KeyboardTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        // An ASSERT that fails in SetUp skips the test body. Every keyboard test therefore starts
        // with an acquired device and cleared arrays.
        ASSERT_EQ(kb_.Init(hInst_, hWnd_), S_OK);
    }
    void TearDown() override {
        kb_.Uninit();
        InputFixture::TearDown();
    }
    // One frame with `down` held.
    void Step(bool down, int key = DIK_W) {
        // The fake keeps only the current state of each key. One Update is one read, so the edges
        // are computed against the previous read.
        dinputtest::SetKey(key, down);
        kb_.Update();
    }
    // The helpers return the raw bytes, not booleans. DIK_W is the default key.
    BYTE Trigger(int k = DIK_W) { return CInputKeyboardTest::Trigger(kb_)[k]; }
    BYTE Release(int k = DIK_W) { return CInputKeyboardTest::Release(kb_)[k]; }
    BYTE Repeat(int k = DIK_W) { return CInputKeyboardTest::Repeat(kb_)[k]; }
    DWORD Count(int k = DIK_W) { return CInputKeyboardTest::RepeatCount(kb_)[k]; }

    CInputKeyboard kb_;
};

TEST_F(KeyboardTest, InitShowsNothingAndClearsTriggers) {
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
    EXPECT_NE(CInputKeyboardTest::Device(kb_), nullptr);
    // GetKeyTrigger must be false for all 256 key codes right after Init.
    for (int k = 0; k < 256; ++k) ASSERT_FALSE(kb_.GetKeyTrigger(k));
}

// The trace for one held key: read 1 sets trigger and repeat, reads 2 to 19 set neither, and read
// 20 onward sets repeat on every read. The counter equals the read number throughout, reaching 25
// here. On release the counter drops to 0.
TEST_F(KeyboardTest, HoldingAKeyGivesTriggerOnceAndRepeatFromTheTwentiethRead) {
    for (int read = 1; read <= 25; ++read) {
        Step(true);
        SCOPED_TRACE(read);
        EXPECT_TRUE(kb_.GetKeyPress(DIK_W));
        EXPECT_EQ(kb_.GetKeyTrigger(DIK_W), read == 1);
        EXPECT_EQ(Repeat() != 0, read == 1 || read >= 20);
        EXPECT_EQ(Release(), 0);
        EXPECT_EQ(Count(), static_cast<DWORD>(read)) << "the keyboard's counter does not stop";
    }
    Step(false);
    EXPECT_FALSE(kb_.GetKeyPress(DIK_W));
    EXPECT_EQ(Release(), 0x80);
    EXPECT_EQ(Trigger(), 0);
    EXPECT_EQ(Repeat(), 0);
    EXPECT_EQ(Count(), 0u);
    Step(false);
    EXPECT_EQ(Release(), 0) << "the release edge lasts one read";
}

TEST_F(KeyboardTest, KeyDownAndUpBetweenReadsIsNeverSeen) {
    // Both changes land in the fake before any Update, so the read sees the key up and no edge is
    // ever made.
    dinputtest::SetKey(DIK_RETURN, true);
    dinputtest::SetKey(DIK_RETURN, false);
    kb_.Update();
    EXPECT_FALSE(kb_.GetKeyTrigger(DIK_RETURN));
    EXPECT_FALSE(kb_.GetKeyPress(DIK_RETURN));
}

TEST_F(KeyboardTest, FailedReadsKeepEverythingAndTryToAcquire) {
    Step(true, DIK_RETURN);
    ASSERT_TRUE(kb_.GetKeyTrigger(DIK_RETURN));
    // Losing the foreground makes GetDeviceState fail. Each failed Update leaves all the arrays as
    // they were and calls Acquire once, so three steps add three Acquire calls.
    dinputtest::SetForeground(false);
    const int acquires = dinputtest::CallCount(Device::Keyboard, Call::Acquire);
    for (int i = 0; i < 3; ++i) {
        Step(false, DIK_RETURN);
        EXPECT_TRUE(kb_.GetKeyTrigger(DIK_RETURN)) << "the last trigger is seen again at every step";
        EXPECT_TRUE(kb_.GetKeyPress(DIK_RETURN));
    }
    EXPECT_EQ(dinputtest::CallCount(Device::Keyboard, Call::Acquire) - acquires, 3);
    dinputtest::SetForeground(true);
    Step(false, DIK_RETURN);  // Acquire succeeds; the read fails once more
    Step(false, DIK_RETURN);
    EXPECT_FALSE(kb_.GetKeyPress(DIK_RETURN));
    EXPECT_NE(Release(DIK_RETURN), 0);
}

// 0x7F lacks bit 0x80 and reads as false. 0x81 has it and reads as true.
TEST_F(KeyboardTest, GettersLookAtBit0x80Only) {
    CInputKeyboardTest::Press(kb_)[DIK_A] = 0x7F;
    CInputKeyboardTest::Trigger(kb_)[DIK_A] = 0x01;
    EXPECT_FALSE(kb_.GetKeyPress(DIK_A));
    EXPECT_FALSE(kb_.GetKeyTrigger(DIK_A));
    CInputKeyboardTest::Press(kb_)[DIK_A] = 0x80;
    CInputKeyboardTest::Trigger(kb_)[DIK_A] = 0x81;
    EXPECT_TRUE(kb_.GetKeyPress(DIK_A));
    EXPECT_TRUE(kb_.GetKeyTrigger(DIK_A));
    // Clearing works on one key's trigger alone. The press entry is left as it was.
    kb_.ClearKeyTrigger(DIK_A);
    EXPECT_FALSE(kb_.GetKeyTrigger(DIK_A));
}

TEST_F(KeyboardTest, ACopyIsASnapshotThatNeverTouchesTheDevice) {
    Step(true, DIK_S);
    const int reads = dinputtest::CallCount(Device::Keyboard, Call::GetDeviceState);
    {
        // The copy holds the same device pointer and its own arrays. A Step on kb_ therefore
        // leaves the copy showing the earlier read.
        CInputKeyboard copy = kb_;
        EXPECT_TRUE(copy.GetKeyTrigger(DIK_S));
        EXPECT_EQ(CInputKeyboardTest::Device(copy), CInputKeyboardTest::Device(kb_));
        Step(false, DIK_S);
        EXPECT_TRUE(copy.GetKeyPress(DIK_S)) << "the copy keeps the step it was taken in";
    }
    // Only the Step on kb_ inside the block reads the device. Destroying the copy must not release
    // the device, because kb_ uses it again right after.
    EXPECT_EQ(dinputtest::CallCount(Device::Keyboard, Call::GetDeviceState) - reads, 1);
    Step(true, DIK_S);
    EXPECT_TRUE(kb_.GetKeyTrigger(DIK_S)) << "the device lives on after the copy is gone";
}

// Pairs a setup call that the fake makes fail with the warning text expected for that failure.
struct KeyboardFailure {
    Call call;
    const char* text;
};

class KeyboardInitFailure : public InputFixture, public ::testing::WithParamInterface<KeyboardFailure> {};

TEST_P(KeyboardInitFailure, WarnsAndReturnsTheFailure) {
    // The chosen call fails with DIERR_GENERIC. The keyboard's Init passes that error straight
    // through as its return value.
    dinputtest::SetFailure(Device::Keyboard, GetParam().call, DIERR_GENERIC);
    CInputKeyboard kb;
    EXPECT_EQ(kb.Init(hInst_, hWnd_), DIERR_GENERIC);
    // Exactly one warning box, owned by the game window, with the warning caption and icon.
    const auto box = OneBox();
    EXPECT_EQ(box.text, GetParam().text);
    EXPECT_EQ(box.caption, "警告！");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(box.owner, hWnd_);
    // The device may be half made, so a later Update and a repeated Uninit must still run without
    // fault.
    kb.Update();  // whatever device it reached, an update is safe
    kb.Uninit();
    kb.Uninit();
}

// One case for each of the three setup steps, in the order the expected texts list them.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyboardInitFailure,
    ::testing::Values(
        KeyboardFailure{Call::CreateDevice, "キーボードがねぇ！"},
        KeyboardFailure{Call::SetDataFormat, "キーボードのデータフォーマットを設定できませんでした。"},
        KeyboardFailure{Call::SetCooperativeLevel, "キーボードの協調モードを設定できませんでした。"}));

TEST_F(InputFixture, DevicesShareOneDirectInputObject) {
    CInputKeyboard kb;
    CInputMouse mouse;
    ASSERT_EQ(kb.Init(hInst_, hWnd_), S_OK);
    // The first Init creates the shared object. The mouse's Init then reuses it, and calling the
    // base Init a second time returns S_FALSE instead of creating another object.
    LPDIRECTINPUT8A shared = CInputTest::Shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(mouse.Init(hInst_, hWnd_), S_OK);
    EXPECT_EQ(CInputTest::Shared(), shared);
    EXPECT_EQ(mouse.CInput::Init(hInst_), S_FALSE);
    // The keyboard releases the shared object even though the mouse still uses it. The mouse keeps
    // its own device, so its Update and Uninit still run.
    kb.Uninit();
    EXPECT_EQ(CInputTest::Shared(), nullptr) << "the first device to go releases it";
    mouse.Update(hWnd_);  // the mouse's device outlives the shared object
    mouse.Uninit();
}

// Without the shared object there is no device to make; the devices say so
// (the controller silently) rather than use the missing object.
TEST_F(InputFixture, NoDirectInputObject) {
    // The failure is registered under the keyboard entry, yet afterward every Init returns E_FAIL.
    // The keyboard's Init here returns E_FAIL rather than DIERR_GENERIC.
    dinputtest::SetFailure(Device::Keyboard, Call::DirectInput8Create, DIERR_GENERIC);
    CInputKeyboard kb;
    CInputMouse mouse;
    CInputJoyStick pad;
    EXPECT_EQ(kb.Init(hInst_, hWnd_), E_FAIL);
    EXPECT_EQ(OneBox().text, "キーボードがねぇ！");
    // The controller's Init fails with no box, while the keyboard and the mouse each show one.
    EXPECT_EQ(pad.Init(hInst_, hWnd_), E_FAIL);
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
    EXPECT_EQ(mouse.Init(hInst_, hWnd_), E_FAIL);
    EXPECT_EQ(OneBox().text, "マウスがねぇ！");
    kb.Update();
    mouse.Update(hWnd_);
    pad.Update();
    kb.Uninit();
    pad.Uninit();
    mouse.Uninit();
}

//------------------------------------------------------------------------------
// mouse
//------------------------------------------------------------------------------
class MouseTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        ASSERT_EQ(mouse_.Init(hInst_, hWnd_), S_OK);
        // A fixed cursor position gives each Update a known screen point to convert.
        win32test::SetCursorScreenPos(500, 400);
    }
    void TearDown() override {
        mouse_.Uninit();
        InputFixture::TearDown();
    }
    void Step(BYTE button0) {
        dinputtest::SetMouseButton(0, button0);
        mouse_.Update(hWnd_);
    }
    CInputMouse mouse_;
};

// Unlike the keyboard, the mouse counter stops at 20, shown here by std::min(read, 20) over 30
// reads. Repeat is set on read 1 and on every read from 20 on.
TEST_F(MouseTest, HeldButtonRepeatsFromTheTwentiethReadAndTheCounterStops) {
    for (int read = 1; read <= 30; ++read) {
        Step(0x80);
        SCOPED_TRACE(read);
        EXPECT_EQ(CInputMouseTest::Trigger(mouse_)[0] != 0, read == 1);
        EXPECT_EQ(CInputMouseTest::Repeat(mouse_)[0] != 0, read == 1 || read >= 20);
        EXPECT_EQ(CInputMouseTest::RepeatCount(mouse_)[0], std::min(read, 20));
    }
    Step(0);
    EXPECT_EQ(CInputMouseTest::Release(mouse_)[0], 0x80);
    EXPECT_EQ(CInputMouseTest::Repeat(mouse_)[0], 0);
    EXPECT_EQ(CInputMouseTest::RepeatCount(mouse_)[0], 0);
}

TEST_F(MouseTest, AByteWithoutBit0x80TriggersButCountsAsUp) {
    // The trigger is the bits that are new and now set. For 0 to 0x01, (0 ^ 0x01) & 0x01 gives
    // 0x01. For 0x01 to 0x81, (0x01 ^ 0x81) & 0x81 gives 0x80. Only bit 0x80 counts the button as
    // down for the repeat counter.
    Step(0x01);
    EXPECT_EQ(CInputMouseTest::Trigger(mouse_)[0], 0x01);
    EXPECT_EQ(CInputMouseTest::Repeat(mouse_)[0], 0);
    EXPECT_EQ(CInputMouseTest::RepeatCount(mouse_)[0], 0);
    Step(0x81);
    EXPECT_EQ(CInputMouseTest::Trigger(mouse_)[0], 0x80);
    EXPECT_EQ(CInputMouseTest::RepeatCount(mouse_)[0], 1);
}

TEST_F(MouseTest, MovementOfTheLastRead) {
    // The fake reports the movement once, so the first read sees (3, -2) and the next sees no
    // movement.
    dinputtest::MoveMouse(3, -2);
    mouse_.Update(hWnd_);
    EXPECT_EQ(CInputMouseTest::Move(mouse_), D3DXVECTOR2(3.0f, -2.0f));
    mouse_.Update(hWnd_);
    EXPECT_EQ(CInputMouseTest::Move(mouse_), D3DXVECTOR2(0.0f, 0.0f));
}

TEST_F(MouseTest, CursorInClientCoordinatesEvenWhenReadsFail) {
    // Client origin is (100 + 8, 50 + 31).
    win32test::SetCursorScreenPos(118, 91);
    mouse_.Update(hWnd_);
    EXPECT_EQ(CInputMouseTest::Cursor(mouse_).x, 10);
    EXPECT_EQ(CInputMouseTest::Cursor(mouse_).y, 10);

    dinputtest::MoveMouse(5, 5);
    dinputtest::SetForeground(false);
    // The device read fails, but the cursor is still converted. 40 - 108 gives -68, and the
    // previous cursor (10) moves into CursorOld.
    win32test::SetCursorScreenPos(40, 91);
    mouse_.Update(hWnd_);
    EXPECT_EQ(CInputMouseTest::Cursor(mouse_).x, 40 - 108) << "left of the window is negative";
    EXPECT_EQ(CInputMouseTest::CursorOld(mouse_).x, 10);
    // The movement keeps the previous read's (0, 0), not the (5, 5) queued after it.
    EXPECT_EQ(CInputMouseTest::Move(mouse_), D3DXVECTOR2(0.0f, 0.0f))
        << "a failed read keeps the last movement";
}

TEST_F(MouseTest, FailedReadsKeepButtonsAndTryToAcquire) {
    // The button is held before the foreground is lost. Each of the two failed steps calls Acquire
    // once and leaves the arrays as they were.
    Step(0x80);
    dinputtest::SetForeground(false);
    const int acquires = dinputtest::CallCount(Device::Mouse, Call::Acquire);
    Step(0);
    Step(0);
    EXPECT_EQ(CInputMouseTest::Trigger(mouse_)[0], 0x80);
    EXPECT_EQ(CInputMouseTest::Press(mouse_)[0], 0x80);
    EXPECT_EQ(dinputtest::CallCount(Device::Mouse, Call::Acquire) - acquires, 2);
}

struct MouseFailure {
    Call call;
    const char* text;
};
class MouseInitFailure : public InputFixture, public ::testing::WithParamInterface<MouseFailure> {};

TEST_P(MouseInitFailure, WarnsAndFails) {
    dinputtest::SetFailure(Device::Mouse, GetParam().call, DIERR_GENERIC);
    CInputMouse mouse;
    // Unlike the keyboard, the mouse's Init returns E_FAIL whatever error the failing step gave.
    EXPECT_EQ(mouse.Init(hInst_, hWnd_), E_FAIL);
    const auto box = OneBox();
    EXPECT_EQ(box.text, GetParam().text);
    EXPECT_EQ(box.caption, "警告！");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING));
    mouse.Update(hWnd_);
    mouse.Uninit();
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, MouseInitFailure,
    ::testing::Values(MouseFailure{Call::CreateDevice, "マウスがねぇ！"},
                      MouseFailure{Call::SetDataFormat, "マウスのデータフォーマットを設定できませんでした。"},
                      MouseFailure{Call::SetCooperativeLevel, "マウスの協調モードを設定できませんでした。"}));

//------------------------------------------------------------------------------
// joystick
//------------------------------------------------------------------------------
class JoyStickTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        // A zero GUID means no controller has been chosen yet. Without this reset,
        // TheControllerChosenBeforeIsSkipped would leave the next test with no controller.
        CInputJoyStickTest::Guid() = GUID{};
    }
    void TearDown() override {
        // Uninit runs even after a failed Init, so it must cope with a device that was never made.
        pad_.Uninit();
        InputFixture::TearDown();
    }
    CInputJoyStick pad_;
};

TEST_F(JoyStickTest, NoControllerFailsSilentlyAndNeverReads) {
    // With no controller attached, Init fails without a box and the pad is not ready. Update then
    // never calls GetDeviceState.
    EXPECT_EQ(pad_.Init(hInst_, hWnd_), E_FAIL);
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
    EXPECT_FALSE(CInputJoyStickTest::Ready(pad_));
    pad_.Update();
    EXPECT_EQ(dinputtest::CallCount(Device::Joystick, Call::GetDeviceState), 0);
}

TEST_F(JoyStickTest, AxesReadMinusToPlusThousand) {
    dinputtest::AttachController();
    ASSERT_EQ(pad_.Init(hInst_, hWnd_), S_OK);
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
    EXPECT_TRUE(CInputJoyStickTest::Ready(pad_));
    // The fake reports four axes. Init fills the capabilities with their size field set.
    EXPECT_EQ(CInputJoyStickTest::Caps(pad_).dwSize, 44u);
    EXPECT_EQ(CInputJoyStickTest::Caps(pad_).dwAxes, 4u);

    dinputtest::SetControllerAxis(0, -32768);
    dinputtest::SetControllerAxis(1, 32767);
    dinputtest::SetControllerAxis(2, 0);
    // Init leaves the controller unacquired, so only the second Update reads the axes. The results
    // show the range set by Init: -32768 reads as -1000, 32767 as 1000, and 0 as 0.
    pad_.Update();  // Init left the device unacquired: this read fails and acquires
    pad_.Update();
    EXPECT_EQ(CInputJoyStickTest::X(pad_), -1000);
    EXPECT_EQ(CInputJoyStickTest::Y(pad_), 1000);
    EXPECT_EQ(CInputJoyStickTest::Z(pad_), 0);
}

TEST_F(JoyStickTest, AnyNonZeroButtonByteIsDownAndTheCounterStops) {
    dinputtest::AttachController();
    ASSERT_EQ(pad_.Init(hInst_, hWnd_), S_OK);
    pad_.Update();
    // For the controller, any non-zero byte counts as down, so 0x01 starts the counter, unlike the
    // mouse. Repeat and release hold the raw byte, 0x01.
    dinputtest::SetControllerButton(2, 0x01);
    for (int read = 1; read <= 22; ++read) {
        pad_.Update();
        SCOPED_TRACE(read);
        EXPECT_EQ(CInputJoyStickTest::Trigger(pad_)[2] != 0, read == 1);
        EXPECT_EQ(CInputJoyStickTest::Repeat(pad_)[2], (read == 1 || read >= 20) ? 0x01 : 0);
        EXPECT_EQ(CInputJoyStickTest::RepeatCount(pad_)[2], static_cast<DWORD>(std::min(read, 20)));
    }
    dinputtest::SetControllerButton(2, 0);
    pad_.Update();
    EXPECT_EQ(CInputJoyStickTest::Release(pad_)[2], 0x01);
    EXPECT_EQ(CInputJoyStickTest::RepeatCount(pad_)[2], 0u);
}

TEST_F(JoyStickTest, TheControllerChosenBeforeIsSkipped) {
    dinputtest::AttachController();
    ASSERT_EQ(pad_.Init(hInst_, hWnd_), S_OK);
    // Uninit does not clear the static GUID. The second Init skips that controller, finds no
    // other, and fails.
    pad_.Uninit();
    CInputJoyStick again;
    EXPECT_EQ(again.Init(hInst_, hWnd_), E_FAIL) << "the one controller is the one chosen before";
    again.Uninit();
}

TEST_F(JoyStickTest, AcquireRetriesAreBounded) {
    dinputtest::AttachController();
    // Poll reports the device unacquired, and every Acquire fails. Init keeps retrying, but the
    // number of calls is bounded at 101, and Init still returns S_OK.
    dinputtest::SetFailure(Device::Joystick, Call::Poll, DIERR_NOTACQUIRED);
    dinputtest::SetFailure(Device::Joystick, Call::Acquire, DIERR_INPUTLOST);
    EXPECT_EQ(pad_.Init(hInst_, hWnd_), S_OK);
    EXPECT_EQ(dinputtest::CallCount(Device::Joystick, Call::Acquire), 101);
}

TEST_F(JoyStickTest, RangeFailureStopsTheAxisWalkQuietly) {
    dinputtest::AttachController();
    // The range property fails on the first axis. The walk stops after that one call, with no box
    // and with Init succeeding.
    dinputtest::SetFailure(Device::Joystick, Call::SetProperty, DIERR_INVALIDPARAM);
    EXPECT_EQ(pad_.Init(hInst_, hWnd_), S_OK);
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
    EXPECT_EQ(dinputtest::CallCount(Device::Joystick, Call::SetProperty), 1);
    dinputtest::SetControllerAxis(0, 32767);
    pad_.Update();
    pad_.Update();
    // The axis keeps its native range, so 32767 reads back as 65535 and is not scaled to 1000.
    EXPECT_EQ(CInputJoyStickTest::X(pad_), 65535) << "the axis keeps its own range";
}

struct JoyFailure {
    Call call;
    const char* text;
};
class JoyStickInitFailure : public JoyStickTest, public ::testing::WithParamInterface<JoyFailure> {};

// These failures come after a controller was chosen, so the pad is ready even though Init fails
// with a warning box. Update afterward must still run.
TEST_P(JoyStickInitFailure, WarnsFailsAndStaysReady) {
    dinputtest::AttachController();
    dinputtest::SetFailure(Device::Joystick, GetParam().call, DIERR_GENERIC);
    EXPECT_EQ(pad_.Init(hInst_, hWnd_), E_FAIL);
    const auto box = OneBox();
    EXPECT_EQ(box.text, GetParam().text);
    EXPECT_EQ(box.caption, "警告！");
    EXPECT_TRUE(CInputJoyStickTest::Ready(pad_));
    pad_.Update();
}

INSTANTIATE_TEST_SUITE_P(
    JoyStick, JoyStickInitFailure,
    ::testing::Values(
        JoyFailure{Call::SetDataFormat, "ジョイステックのデータフォーマットを設定できませんでした。"},
        JoyFailure{Call::SetCooperativeLevel, "ジョイスティックの協調モードを設定できませんでした。"},
        JoyFailure{Call::EnumObjects, "ジョイスティックの設定ができませんでした。"}));

// The enumeration's own capability check passes; the second one, in Init, fails.
TEST_F(JoyStickTest, CapabilitiesFailureAfterTheControllerWasChosen) {
    dinputtest::AttachController();
    // The trailing 1 lets the check during enumeration pass, so the controller is chosen and only
    // the check inside Init fails.
    dinputtest::SetFailure(Device::Joystick, Call::GetCapabilities, DIERR_GENERIC, 1);
    EXPECT_EQ(pad_.Init(hInst_, hWnd_), E_FAIL);
    EXPECT_EQ(OneBox().text, "ジョイスティックの能力取得ができませんでした。");
    EXPECT_TRUE(CInputJoyStickTest::Ready(pad_));
}

// A controller that cannot answer for its capabilities is passed over.
TEST_F(JoyStickTest, ControllerWithoutCapabilitiesIsNotChosen) {
    dinputtest::AttachController();
    // With every capability check failing, enumeration rejects the only controller. Init then
    // fails with no box, and the static device is left null.
    dinputtest::SetFailure(Device::Joystick, Call::GetCapabilities, DIERR_GENERIC);
    EXPECT_EQ(pad_.Init(hInst_, hWnd_), E_FAIL);
    EXPECT_TRUE(win32test::TakeMessageBoxes().empty());
    EXPECT_EQ(CInputJoyStickTest::Device(), nullptr) << "the device made for it is released";
}

}  // namespace
