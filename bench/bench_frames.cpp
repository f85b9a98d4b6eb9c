// One frame step of each screen (the manager's update and draw, as the frame
// loop runs them), with what it is measured against in the same run:
// - on OpenGL, the wall time of the whole frame up to its present (Mesa's
//   rasteriser threads included), against an empty frame (a clear and a
//   present) on the same device, timed in alternating blocks;
// - on the recording device with its call log off, where nothing is drawn
//   and nothing is formatted, the game code's own CPU time per frame (the
//   thread's CPU clock), against the whole frame on OpenGL above.
// Each figure is the median of the blocks' means. Run from the repository
// root: the screens load their textures and models from data/.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <vector>

#include "bench/bench_stats.h"
#include "framework/manager.h"
#include "framework/renderer.h"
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

using benchstats::Median;

enum Screen { TITLE, GAME, RESULT };
// Frames run before timing starts: the title's and the result's particle
// pools fill within their particles' life of 92 frames, and the car gets
// going.
constexpr int WARM_UP_FRAMES = 200;
constexpr int BLOCKS = 9;
constexpr int BLOCK_FRAMES = 30;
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
        d3d9rec::SetLogging(false);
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
    }

    // Mean time of one frame over a block, in ms: the thread's CPU time on
    // the recording device, the wall time on OpenGL.
    double TimedFrames(int count) {
        const double t0 = m_recording ? ThreadCpuMs() : WallMs();
        for (int i = 0; i < count; ++i) Frame();
        return ((m_recording ? ThreadCpuMs() : WallMs()) - t0) / count;
    }

    // The same for frames that only clear and present, on the same device.
    double TimedEmptyFrames(int count) {
        LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
        const double t0 = WallMs();
        for (int i = 0; i < count; ++i) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_RGBA(0, 0, 0, 0), 1.0f, 0);
            device->BeginScene();
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        return (WallMs() - t0) / count;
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
    if (!d3d9test::GlAvailable()) {
        state.SkipWithError("no display for an OpenGL device");
        return;
    }
    for (auto _ : state) {
        std::vector<double> code, frame, empty;
        {
            ManagerRun run;
            if (!run.Start(d3d9::Backend::Recording, screen)) {
                state.SkipWithError("the manager did not start on the recording device");
                return;
            }
            for (int b = 0; b < BLOCKS; ++b) code.push_back(run.TimedFrames(BLOCK_FRAMES));
        }
        {
            ManagerRun run;
            if (!run.Start(d3d9::Backend::GL, screen)) {
                state.SkipWithError("the manager did not start on OpenGL");
                return;
            }
            for (int b = 0; b < BLOCKS; ++b) {
                frame.push_back(run.TimedFrames(BLOCK_FRAMES));
                empty.push_back(run.TimedEmptyFrames(BLOCK_FRAMES));
            }
            if (!ManagerRun::DataLoaded()) {
                state.SkipWithError("files failed to load: run from the repository root");
                return;
            }
        }
        const double frameMs = Median(frame), emptyMs = Median(empty), codeMs = Median(code);
        state.SetIterationTime(frameMs / 1e3);
        state.counters["frame_ms"] = frameMs;
        state.counters["empty_frame_ms"] = emptyMs;
        state.counters["frame_per_empty"] = frameMs / emptyMs;
        state.counters["code_cpu_ms"] = codeMs;
        state.counters["code_per_frame"] = codeMs / frameMs;
    }
}
BENCHMARK(BM_Frame)
    ->ArgName("screen")
    ->DenseRange(TITLE, RESULT)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
