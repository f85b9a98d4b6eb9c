// Runs the whole program in-process: WinMain on the OpenGL device (or on the
// recording device, which draws nothing), its frame loop driven by a fake
// clock on which every reading is due for one frame step, keys injected into
// the DirectInput layer, sound on the null output. The program's other clocks
// (report bursts, folder listings, the null sound output) move 17 ms with
// each step, whatever the frame loop's clock reads, so a run prints and reads
// the same on any machine.
#pragma once

#include <functional>
#include <span>

namespace programrun {

// Whether the program can run here: the OpenGL device needs a display.
bool Available();

// Called before each frame step with the step's number, counted from 1.
// Keys set here are read by that step, and scenes made here are updated and
// drawn by it. Returning false ends the run once this step is done: the
// window then gets Esc, and no further step runs.
using StepHook = std::function<bool(int step)>;

// OpenGL: a real window and the game's own device (needs Available()).
// Recording: headless windows and the recording device with its call log
// off, so that a long run does not grow it; every game path runs, only
// rasterising is left out, so no display is needed.
enum class Device { OpenGL, Recording };

// Runs WinMain to its end and returns its result. The clocks, the injected
// input, the windows and the sound output are back to their defaults
// afterwards. Ending the run in the title screen leaves nothing behind
// that a later run in the same process would trip over.
//
// `pace` is the machine's: the time its step takes, in steps of 17 ms. The
// frame loop's clock reads a step later every 17 ms on a machine as fast as
// that or faster (the loop waits for the step's time), and every pace x 17 ms
// on a slower one, where each step comes late.
int Run(const StepHook& beforeStep, Device device = Device::OpenGL, double pace = 1.0);

// The step the running program is on, counted from 1; 0 outside a run.
int CurrentStep();

// Presses Enter on each of `steps` and lets it go on the step after, so that
// each press moves to the next screen. For a StepHook, given its step.
void PressEnterAt(std::span<const int> steps, int step);

// Which screen the scene lists hold: the arena is the game, the circle in
// front of the backdrop the title, the backdrop alone the result.
enum class Screen { Title, Game, Result, Other };
Screen CurrentScreen();
const char* ScreenName(Screen screen);
// The screen that Enter leads to.
Screen NextScreen(Screen screen);

}  // namespace programrun
