#include "support/program_run.h"

#include <algorithm>
#include <cmath>

#include "game/bgcylinder.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/file_names.h"
#include "platform/win32/report_lines.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"
#include "scene/scene.h"
#include "scene/scene3dpoly.h"
#include "scene/scenefield.h"

namespace programrun {

bool Available() { return d3d9test::GlAvailable(); }

namespace {

int g_step = 0;
// The time of runs, in milliseconds: it moves only with their steps, and on
// from one run to the next.
uint64_t g_runMs = 0;
// Where the folder listings' clock starts in every run: far past any time a
// file here was written, so folders copied a moment before a run count as
// settled, as a game's installed data is, however soon the run follows.
constexpr int64_t kSettledNs = (int64_t)4000000000 * 1000000000;

// Every clock the program reads besides the frame loop's goes by the run's
// steps as well, so what a run prints and reads is the same however fast the
// machine runs it: a burst of report lines ends after so many quiet steps, a
// folder's listing is kept or read again by the steps, and the null sound
// output plays 17 ms of a voice a step.
void UseRunClocks() {
    reportstest::SetClock([] { return g_runMs * 1000; });
    filenamestest::SetClock([] { return kSettledNs + (int64_t)g_runMs * 1000000; });
    soundtest::SetClock([] { return g_runMs * 1000; });
}

// WinMain on whatever device and windows the caller chose, on a machine at `pace`.
int RunWinMain(const StepHook& beforeStep, double pace) {
    dinputtest::Reset();
    soundtest::SetOutput(soundtest::Output::Null);
    UseRunClocks();

    // The loop reads the clock once before it starts and then once per pass
    // without messages. Each reading after the first is a step's time on, or
    // more on a slow machine, so every pass runs exactly one step, back to
    // back, with nothing waiting. The run's own time moves by the step.
    const DWORD stepMs = (DWORD)std::lround(17 * std::max(1.0, pace));
    DWORD now = 1000;
    int step = 0;
    bool started = false, ending = false;
    win32test::SetClock([&]() -> DWORD {
        // Once the end is asked for, the clock stands still: no more steps
        // while the window closes.
        if (ending) return now;
        now += stepMs;
        g_runMs += 17;
        if (!started) {
            started = true;
            return now;
        }
        g_step = ++step;
        if (!beforeStep(step)) {
            ending = true;
            // Esc, as a player ends the game: the window procedure destroys
            // the window, and its WM_DESTROY posts the quit.
            if (HWND window = GetForegroundWindow())
                PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
            else
                PostQuitMessage(0);
        }
        return now;
    });

    char commandLine[] = "drivegame";
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);

    g_step = 0;
    // Forgets the window class and anything a failed run left open; the
    // clocks are the machine's again.
    win32test::Reset();
    dinputtest::Reset();
    dinputtest::UseRealInput();
    soundtest::Reset();
    reportstest::SetClock(nullptr);
    filenamestest::SetClock(nullptr);
    return result;
}

}  // namespace

int Run(const StepHook& beforeStep, Device device, double pace) {
    if (device == Device::OpenGL) {
        d3d9::SetBackend(d3d9::Backend::GL);
        return RunWinMain(beforeStep, pace);
    }
    d3d9::SetBackend(d3d9::Backend::Recording);
    win32test::SetHeadless(true);
    d3d9rec::Reset();
    // Nobody reads the call log of a whole run: formatting it would be most
    // of the run's time, and keeping it would grow without end.
    d3d9rec::SetLogging(false);
    const int result = RunWinMain(beforeStep, pace);
    d3d9rec::Reset();
    win32test::SetHeadless(false);
    d3d9::SetBackend(d3d9::Backend::GL);
    return result;
}

int CurrentStep() { return g_step; }

void PressEnterAt(std::span<const int> steps, int step) {
    for (int at : steps) {
        if (step == at) dinputtest::SetKey(DIK_RETURN, true);
        if (step == at + 1) dinputtest::SetKey(DIK_RETURN, false);
    }
}

Screen CurrentScreen() {
    bool field = false, circle = false, backdrop = false;
    for (int p = 0; p < MAX_SCENE_PRIORITY; ++p) {
        for (CScene* scene : *CScene::GetList(p)) {
            field = field || dynamic_cast<CSceneField*>(scene) != nullptr;
            circle = circle || dynamic_cast<CScene3DPoly*>(scene) != nullptr;
            backdrop = backdrop || dynamic_cast<CBgCylinder*>(scene) != nullptr;
        }
    }
    if (field && !circle && !backdrop) return Screen::Game;
    if (!field && circle && backdrop) return Screen::Title;
    if (!field && !circle && backdrop) return Screen::Result;
    return Screen::Other;
}

const char* ScreenName(Screen screen) {
    switch (screen) {
        case Screen::Title:
            return "title";
        case Screen::Game:
            return "game";
        case Screen::Result:
            return "result";
        default:
            return "other";
    }
}

Screen NextScreen(Screen screen) {
    switch (screen) {
        case Screen::Title:
            return Screen::Game;
        case Screen::Game:
            return Screen::Result;
        default:
            return Screen::Title;
    }
}

}  // namespace programrun
