// The whole program run from a copy of the game's data, in which a test may
// replace any file with one of its own: the way a player swaps a model, a
// texture or a bank. The run goes through every screen on the recording
// device and gives counters of what it cost, so a test can hold a run with a
// hostile file to the cost of a run with the game's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace datarun {

struct Costs {
    int result = -1;                          // WinMain's
    std::vector<programrun::Screen> screens;  // in the order they came
    uint64_t linesPrinted = 0;                // report lines written to stderr
    int steps = 0;                            // frame steps run
    uint64_t voiceSteps = 0;                  // sound voices playing, summed over the steps
    size_t peakBytes = 0;                     // most bytes live at once (operator new) above the start
    uint64_t bytesAllocated = 0;              // all bytes handed out (operator new)
    double gameCallsPerStep = 0;  // device calls per step on the game screen, its first step left out
    std::string stderrText;
};

// A fresh temporary folder holding copies of data/ and the bank folder; it is
// the working directory only while a run goes.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& Path() const { return m_dir; }
    // Writes (or replaces) a file, relative to the folder, e.g. "data/MODEL/car/Sbody.x".
    void Write(const std::string& relative, const std::string& bytes) const;

    // Title for 10 steps, the game for 60 with W held from step 20, the
    // result for 10, the title for 10, the game for 20, the result for 10,
    // the title for 10, then Esc: a run that ends on the title leaves
    // nothing behind for the next run in the same process. Each run starts
    // its own bursts of report lines, whatever was reported before it. On a
    // machine at `pace`, as programrun::Run has it.
    Costs Run(double pace = 1.0) const;

private:
    std::string m_dir;
};

}  // namespace datarun
