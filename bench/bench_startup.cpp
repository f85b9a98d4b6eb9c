// From the start of WinMain to the first presented frame, in-process on the
// OpenGL device: the window, the device, the input devices, the sound
// engine with its banks, the caches, the particle pool, the title's scenes
// with their textures, and one update and draw with its present. Measured
// side by side with the least any OpenGL program does before its first
// frame: an 800 x 600 SDL window, a GL context, a clear and a swap.
// "program_over_bare_gl" is how many times longer the game takes.
//
// Both run in-process after the first iteration has loaded the shared
// libraries and the GL driver, so the figures leave out the program's
// loading by the system. Run from the repository root.
// The layer's headers first: they define APIENTRY, which gl.h then keeps.
// clang-format off
// The layer's headers first: they define APIENTRY, which gl.h then keeps.
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
// clang-format on

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// WinMain until its first frame step is over; then it is told to quit.
// Returns the milliseconds to the end of that step (its present), or a
// negative value when the program did not get that far.
double ProgramToFirstFrame() {
    d3d9::SetBackend(d3d9::Backend::GL);
    dinputtest::Reset();
    soundtest::SetOutput(soundtest::Output::Null);
    // The loop reads the clock once before it starts and once per pass;
    // every reading is 17 ms on, so the first pass runs the first step and
    // the next reading comes right after its present.
    DWORD now = 1000;
    int readings = 0;
    Clock::time_point firstFrame{};
    win32test::SetClock([&]() -> DWORD {
        if (++readings == 3) {
            firstFrame = Clock::now();
            PostQuitMessage(0);
        }
        return now += 17;
    });
    char commandLine[] = "drivegame";
    const Clock::time_point start = Clock::now();
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    win32test::Reset();
    dinputtest::Reset();
    soundtest::Reset();
    if (result != 0 || readings < 3) return -1;
    return Ms(firstFrame - start);
}

double BareGlToFirstFrame() {
    const Clock::time_point start = Clock::now();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                                          SDL_WINDOW_OPENGL);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    double ms = -1;
    if (context) {
        SDL_GL_SetSwapInterval(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        glFinish();
        ms = Ms(Clock::now() - start);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ms;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (!d3d9test::GlAvailable()) {
        state.SkipWithError("no display for an OpenGL device");
        return;
    }
    // Loads the libraries and the driver once, untimed.
    if (ProgramToFirstFrame() < 0 || BareGlToFirstFrame() < 0) {
        state.SkipWithError("the program or the bare GL start failed");
        return;
    }
    win32test::TakeAssertions();
    double program = 0, bare = 0;
    for (auto _ : state) {
        const double p = ProgramToFirstFrame();
        const double b = BareGlToFirstFrame();
        if (p < 0 || b < 0) {
            state.SkipWithError("the program or the bare GL start failed");
            return;
        }
        program += p;
        bare += b;
        state.SetIterationTime(p / 1e3);
    }
    if (!win32test::TakeAssertions().empty())
        state.SkipWithError("files failed to load: run from the repository root");
    const double n = static_cast<double>(state.iterations());
    state.counters["program_ms"] = program / n;
    state.counters["bare_gl_ms"] = bare / n;
    state.counters["program_over_bare_gl"] = bare > 0 ? program / bare : 0;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
