/*
 * Builds a throwaway copy of the game's data and runs the whole program from it, returning what
 * the run cost. GameFolder's constructor makes the temporary folder and copies data/ and the bank
 * folder in, Write lets a test replace any file before Run, and the destructor removes the folder.
 * Run makes the folder the working directory, drives programrun::Run through a fixed script of
 * keys while counting device calls, voices, screens, memory and report lines, then returns to the
 * previous directory.
 */
#include "support/data_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/d3d9/d3d9_backend.h"
#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/report_lines.h"
#include "support/alloc_counter.h"

namespace fs = std::filesystem;

namespace datarun {

namespace {
const char BANK_DIR[] = "wwisePrj/GeneratedSoundBanks/Windows";
}

GameFolder::GameFolder() {
    char pattern[] = "/tmp/drivegame-data-XXXXXX";
    // When mkdtemp fails, m_dir stays empty, nothing is copied, and the destructor has nothing to
    // remove.
    if (!mkdtemp(pattern)) return;
    m_dir = pattern;
    const fs::path source(DRIVEGAME_SOURCE_DIR);
    fs::copy(source / "data", fs::path(m_dir) / "data", fs::copy_options::recursive);
    // The bank folder's parents must exist first, because a recursive copy makes only the last
    // folder of its target.
    fs::create_directories(fs::path(m_dir) / BANK_DIR);
    fs::copy(source / BANK_DIR, fs::path(m_dir) / BANK_DIR, fs::copy_options::recursive);
}

GameFolder::~GameFolder() {
    if (m_dir.empty()) return;
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

void GameFolder::Write(const std::string& relative, const std::string& bytes) const {
    const fs::path path = fs::path(m_dir) / relative;
    fs::create_directories(path.parent_path());
    // Truncating lets a test replace a copied game file outright instead of writing over its
    // start.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Costs GameFolder::Run(double pace) const {
    // Each press moves on one screen: title to game at 10, game to result at 70, result to title
    // at 80, and the same again from 90 to 120; the hook stops the run at 130, on the title.
    const int ENTER_AT[] = {10, 70, 80, 90, 110, 120};
    Costs costs;
    const fs::path home = fs::current_path();
    fs::current_path(m_dir);

    programrun::Screen last = programrun::Screen::Other;
    uint64_t gameCalls = 0, gameSteps = 0, callsBefore = 0;
    bool inGame = false;
    // Each run starts its own bursts of lines, as the program does when it starts.
    reports::Flush();
    reportstest::Reset();
    const reportstest::Counters linesBefore = reportstest::GetCounters();
    testing::internal::CaptureStderr();
    alloccount::Scope memory;
    costs.result = programrun::Run(
        [&](int step) {
            // The calls of the step that just ran, counted on the screen it ran on.
            const uint64_t calls = d3d9rec::CallCount();
            // inGame was set on the previous call, so a step that arrives on the game screen is
            // not counted, and gameSteps counts only steps taken after that first one.
            if (inGame) {
                gameCalls += calls - callsBefore;
                ++gameSteps;
            }
            callsBefore = calls;
            costs.steps = step;
            costs.voiceSteps += soundtest::Voices().size();
            const programrun::Screen now = programrun::CurrentScreen();
            // A screen's first step loads its files; it is left out of the per-step cost.
            inGame = now == programrun::Screen::Game && last == programrun::Screen::Game;
            if (now != last) costs.screens.push_back(now);
            last = now;
            programrun::PressEnterAt(ENTER_AT, step);
            if (step == 20) dinputtest::SetKey(DIK_W, true);
            if (step == 60) dinputtest::ClearKeys();
            return step < 130;
        },
        programrun::Device::Recording, pace);
    // Read before the final flush and the stderr capture ends, so their allocations stay out of
    // the figures.
    costs.peakBytes = memory.PeakAbove();
    costs.bytesAllocated = memory.Allocated();
    reports::Flush();
    costs.stderrText = testing::internal::GetCapturedStderr();
    costs.linesPrinted = reportstest::GetCounters().printed - linesBefore.printed;
    // A run that never settles on the game screen reports 0 rather than dividing by zero.
    costs.gameCallsPerStep = gameSteps ? (double)gameCalls / (double)gameSteps : 0;
    fs::current_path(home);
    return costs;
}

}  // namespace datarun
