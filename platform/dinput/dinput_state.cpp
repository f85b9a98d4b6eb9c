// Injected input, failure switches, focus and the mouse movement feed.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dinput/dinput_internal.h"

namespace {

using dinputtest::Call;
using dinputtest::Device;

// Holds all injected input and test bookkeeping. Reset replaces it whole, except for generations.
struct State {
    bool injecting = false;
    // Starts true, so foreground devices can be acquired under injection until
    // SetForeground(false).
    bool focus = true;
    BYTE keys[256] = {};
    BYTE mouseButtons[8] = {};
    dinputinternal::InjectedController controller;
    // Counter behind each controller's generation. It survives Reset, so no attach reuses a
    // number.
    uint32_t generations = 0;
    struct Failure {
        HRESULT hr;
        // Calls still to let through before hr is returned.
        int skip;
    };
    std::map<std::pair<Device, Call>, Failure> failures;
    std::map<std::pair<Device, Call>, int> counts;
    std::function<void(Device, Call)> observer;
};

// A function-local static, built on first use, so test hooks work before anything else has run.
State& S() {
    static State s;
    return s;
}

// The SDL event watch runs on whichever thread pushes events.
std::mutex& SinkMutex() {
    // Guards the sink list, which WatchMouse reaches from the event-pushing thread while devices
    // add and remove sinks.
    static std::mutex m;
    return m;
}
std::vector<dinputinternal::MouseSink*>& Sinks() {
    static std::vector<dinputinternal::MouseSink*> v;
    return v;
}
// Read and written only under SinkMutex.
bool g_watching = false;

// SDL ignores a watch's return value. While injecting, real motion is dropped, so tests see only
// MoveMouse. One wheel notch (y = 1) arrives as 120.
int SDLCALL WatchMouse(void*, SDL_Event* e) {
    if (dinputinternal::Injecting()) return 1;
    if (e->type == SDL_MOUSEMOTION) dinputinternal::DeliverMotion(e->motion.xrel, e->motion.yrel, 0);
    if (e->type == SDL_MOUSEWHEEL) dinputinternal::DeliverMotion(0, 0, e->wheel.y * 120);
    return 1;
}

// EnumDevices failures are kept under one key whatever the device.
std::pair<Device, Call> Key(Device d, Call c) { return {c == Call::EnumDevices ? Device::Keyboard : d, c}; }

}  // namespace

namespace dinputinternal {

// Counts and notifies before looking for a failure, so passed, skipped and failing calls are all
// counted. With skip 2, the first two calls return DI_OK and every later one returns hr.
HRESULT Check(Device device, Call call) {
    State& s = S();
    ++s.counts[Key(device, call)];
    if (s.observer) s.observer(device, call);
    auto it = s.failures.find(Key(device, call));
    if (it == s.failures.end()) return DI_OK;
    if (it->second.skip > 0) {
        --it->second.skip;
        return DI_OK;
    }
    return it->second.hr;
}

bool HasFocus(HWND hWnd) {
    if (S().injecting) return S().focus;
    // Without SDL video, every window counts as focused.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The handle's value is taken as an SDL window ID, and an ID naming no window counts as
    // focused.
    SDL_Window* w = SDL_GetWindowFromID(static_cast<Uint32>(reinterpret_cast<uintptr_t>(hWnd)));
    if (!w) return true;
    return (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Injecting() { return S().injecting; }
const BYTE* InjectedKeys() { return S().keys; }
const BYTE* InjectedMouseButtons() { return S().mouseButtons; }
const InjectedController& Controller() { return S().controller; }

void AddMouseSink(MouseSink* sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sinks().push_back(sink);
    // Installed at most once, and only if SDL events were initialised when a sink is added. The
    // watch stays after the last sink is removed.
    if (!g_watching && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_AddEventWatch(WatchMouse, nullptr);
        g_watching = true;
    }
}

void RemoveMouseSink(MouseSink* sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    // Removes every copy of the pointer, and does nothing if it is absent.
    std::erase(Sinks(), sink);
}

void DeliverMotion(int dx, int dy, int wheel) {
    // The lock is held while sinks run. AddMotion must not add or remove sinks on the same thread,
    // because std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(SinkMutex());
    for (MouseSink* sink : Sinks()) sink->AddMotion(dx, dy, wheel);
}

}  // namespace dinputinternal

namespace dinputtest {

void Reset() {
    State& s = S();
    // Keeps the counter, so a controller attached after Reset still gets a new generation.
    const uint32_t generations = s.generations;
    s = State();
    s.generations = generations;
    s.injecting = true;
}

void UseRealInput() { S().injecting = false; }
bool IsInjecting() { return S().injecting; }

void SetKey(int dik, bool down) {
    S().injecting = true;
    // Codes outside 0..255 are ignored, though injection is still switched on.
    if (dik < 0 || dik > 255) return;
    S().keys[dik] = down ? 0x80 : 0;
}

void ClearKeys() {
    S().injecting = true;
    std::memset(S().keys, 0, sizeof(S().keys));
}

void SetForeground(bool hasFocus) {
    S().injecting = true;
    S().focus = hasFocus;
}

void MoveMouse(int dx, int dy, int wheel) {
    S().injecting = true;
    dinputinternal::DeliverMotion(dx, dy, wheel);
}

void SetMouseButton(int button, BYTE value) {
    S().injecting = true;
    if (button < 0 || button >= 8) return;
    S().mouseButtons[button] = value;
}

void AttachController(const FakeController& controller) {
    State& s = S();
    s.injecting = true;
    // Starts from a fresh InjectedController, so earlier axes and buttons return to 0.
    s.controller = dinputinternal::InjectedController();
    s.controller.attached = true;
    s.controller.generation = ++s.generations;
    s.controller.desc = controller;
    // Counts are clamped: 0 axes become 1, 12 become 8, and -3 buttons become 0.
    s.controller.desc.axes = std::clamp(controller.axes, 1, 8);
    s.controller.desc.buttons = std::clamp(controller.buttons, 0, 32);
}

void DetachController() {
    S().injecting = true;
    S().controller.attached = false;
}

void SetControllerAxis(int axis, int raw) {
    S().injecting = true;
    if (axis < 0 || axis >= 8) return;
    // An out-of-range value is clamped; for example, 40000 is stored as 32767.
    S().controller.axes[axis] = static_cast<int16_t>(std::clamp(raw, -32768, 32767));
}

void SetControllerButton(int button, BYTE value) {
    S().injecting = true;
    if (button < 0 || button >= 32) return;
    S().controller.buttons[button] = value;
}

void SetFailure(Device device, Call call, HRESULT hr, int skip) {
    S().injecting = true;
    // DI_OK removes the entry. Any other hr replaces an existing entry together with its skip
    // count.
    if (hr == DI_OK)
        S().failures.erase(Key(device, call));
    else
        S().failures[Key(device, call)] = {hr, skip};
}

void SetCallObserver(std::function<void(Device, Call)> observer) { S().observer = std::move(observer); }

// Keyed like failures, so EnumDevices reads the same total whatever device is passed.
int CallCount(Device device, Call call) {
    auto it = S().counts.find(Key(device, call));
    return it == S().counts.end() ? 0 : it->second;
}

}  // namespace dinputtest
