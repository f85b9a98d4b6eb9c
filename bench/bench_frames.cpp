// One frame step of each screen (the manager's update and draw, as the frame
// loop runs them), on the recording device and on OpenGL.
// - On the recording device nothing is drawn, so the figure is the game
//   code's own CPU time (with the layer's bookkeeping), taken from the
//   thread's CPU clock; the call log is emptied between frames, untimed.
// - On OpenGL it is the wall time of the whole frame up to the present,
//   Mesa's rasteriser threads included.
// Each reports "frame_ms" and "of_16ms_step", the share of the game's fixed
// 16 ms step that the frame takes. Run from the repository root: the
// screens load their textures and models from data/.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "framework/manager.h"
#include "game/car.h"
#include "game/modegame.h"
#include "game/moderesult.h"
#include "game/modetitle.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"

namespace {

enum Screen { TITLE, GAME, RESULT };
constexpr double STEP_MS = 16.0;
// Frames run before timing starts: the title's and the result's particle
// pools fill within their particles' life of 92 frames, and the car gets
// going.
constexpr int WARM_UP_FRAMES = 200;
const char CLASS_NAME[] = "BenchFrames";

LRESULT CALLBACK BenchWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The manager with all its services on an 800 x 600 window, one screen
// current, keys injected and sound on the null output.
class ManagerRun {
public:
    bool Start(d3d9::Backend backend, Screen screen) {
        m_recording = backend == d3d9::Backend::Recording;
        win32test::SetHeadless(m_recording);
        d3d9::SetBackend(backend);
        d3d9rec::Reset();
        dinputtest::Reset();
        soundtest::SetOutput(soundtest::Output::Null);

        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = BenchWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = CLASS_NAME;
        RegisterClassExA(&wc);
        RECT rect = {0, 0, 800, 600};
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        m_hwnd =
            CreateWindowExA(0, CLASS_NAME, "bench", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                            rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!m_hwnd) return false;
        ShowWindow(m_hwnd, SW_SHOW);
        if (FAILED(m_manager.Init(GetModuleHandleA(nullptr), m_hwnd, true))) return false;
        m_started = true;
        switch (screen) {
            case TITLE:
                CManager::SetMode(new CModeTitle);
                break;
            case GAME:
                CManager::SetMode(new CModeGame);
                // Drive round in a wide circle.
                dinputtest::SetKey(DIK_W, true);
                dinputtest::SetKey(DIK_A, true);
                break;
            case RESULT:
                CManager::SetMode(new CModeResult);
                break;
        }
        for (int i = 0; i < WARM_UP_FRAMES; ++i) Frame();
        win32test::TakeAssertions();
        return true;
    }

    void Frame() {
        m_manager.Update(m_hwnd);
        m_manager.Draw();
        if (m_recording) d3d9rec::ClearCalls();
    }

    // Time of one frame in ms: the thread's CPU time on the recording
    // device, the wall time on OpenGL. The log is emptied outside it.
    double TimedFrame() {
        const double t0 = m_recording ? ThreadCpuMs() : WallMs();
        m_manager.Update(m_hwnd);
        m_manager.Draw();
        const double t1 = m_recording ? ThreadCpuMs() : WallMs();
        if (m_recording) d3d9rec::ClearCalls();
        return t1 - t0;
    }

    // Whether the screen's files all loaded (the benchmark is run from the
    // repository root).
    static bool DataLoaded() { return win32test::TakeAssertions().empty(); }

    ~ManagerRun() {
        if (m_started) {
            CManager::SetMode(nullptr);
            CCar::ReleaseAll();
            m_manager.Uninit();
        }
        if (m_hwnd) DestroyWindow(m_hwnd);
        UnregisterClassA(CLASS_NAME, GetModuleHandleA(nullptr));
        dinputtest::Reset();
        soundtest::Reset();
        d3d9rec::Reset();
        d3d9::SetBackend(d3d9::Backend::GL);
        win32test::SetHeadless(false);
    }

private:
    CManager m_manager;
    HWND m_hwnd = nullptr;
    bool m_recording = true;
    bool m_started = false;
};

void BM_Frame(benchmark::State& state) {
    const Screen screen = static_cast<Screen>(state.range(0));
    const bool gl = state.range(1) != 0;
    if (gl && !d3d9test::GlAvailable()) {
        state.SkipWithError("no display for an OpenGL device");
        return;
    }
    ManagerRun run;
    if (!run.Start(gl ? d3d9::Backend::GL : d3d9::Backend::Recording, screen)) {
        state.SkipWithError("the manager did not start");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double ms = run.TimedFrame();
        total += ms;
        state.SetIterationTime(ms / 1e3);
    }
    if (!ManagerRun::DataLoaded()) state.SkipWithError("files failed to load: run from the repository root");
    const double perFrame = total / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = perFrame;
    state.counters["of_16ms_step"] = perFrame / STEP_MS;
}

void FrameArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"screen", "gl"});
    for (int gl : {0, 1})
        for (int screen : {TITLE, GAME, RESULT}) b->Args({screen, gl});
}
BENCHMARK(BM_Frame)->Apply(FrameArgs)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
