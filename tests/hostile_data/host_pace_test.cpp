// Whole-game runs are held to counts: the lines they print, the screens they
// go through, the folders they read, the steps without a sound. Those must
// not hang on how fast the machine runs the program. Each run here goes on a
// machine that takes a tenth, once or ten times the 17 ms of a step to run
// one: its frame loop's clock goes at that pace, and so do the platform's
// clocks (report bursts, folder listings, the null sound output) until the
// run sets its own. A run goes by its steps alone, so every pace gives the
// same counts; a run clock that followed the machine, or one left to it,
// would not.
#include <gtest/gtest.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/d3dx9/xfile_parser.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/file_names.h"
#include "platform/win32/report_lines.h"
#include "support/data_run.h"
#include "tools/hostile/image_files.h"
#include "tools/hostile/sound_files.h"
#include "tools/hostile/x_files.h"

namespace {

// The machine's clocks, as they would read on a machine that takes `pace`
// times a step's 17 ms to run each step, starting now: a run's frame loop
// waits for nothing, so a fast machine's time runs short of the steps.
class MachineAtPace {
public:
    explicit MachineAtPace(double pace) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const int64_t startNs = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
        const double stepUs = 17000 * pace;
        auto us = [stepUs] { return (uint64_t)(programrun::CurrentStep() * stepUs); };
        reportstest::SetClock(us);
        soundtest::SetClock(us);
        filenamestest::SetClock([us, startNs] { return startNs + (int64_t)us() * 1000; });
    }
    ~MachineAtPace() {
        reportstest::SetClock(nullptr);
        soundtest::SetClock(nullptr);
        filenamestest::SetClock(nullptr);
    }
};

std::string ImageOf(const std::string& name) {
    for (const hostile::ImageClass& c : hostile::ImageClasses())
        if (name == c.name) return c.make();
    return {};
}

struct Counts {
    uint64_t lines = 0;
    std::vector<programrun::Screen> screens;
    uint64_t folderReads = 0;
    uint64_t silentSteps = 0;  // steps without a sound playing
};

// The game's bank with its driving music played once, not looped.
const char kGameMusicOnce[] =
    "drivegame-soundbank 1\n"
    "bank main\n"
    "event 1801198963 BGM_YURUMU\n    play title.ogg loop\nend\n"
    "event 1963088955 BGM_YURUMU2\n    play game.wav\nend\n"
    "event 4239768699 BGM_RESULT\n    play result.ogg loop\nend\n";
constexpr char kBankDir[] = "wwisePrj/GeneratedSoundBanks/Windows/";

TEST(MachinePace, ARunCountsTheSameAtATenthAndTenTimesThePace) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        // Refused from its data on every particle of the title and the result: a place
        // reporting every few steps, through several screens.
        {"the title's backdrop line, its data overlong",
         {{"data/TEXTURE/BG/WtoBline.png", ImageOf("png_overlong_data")}}},
        // Every material names one missing texture: a line and a folder look-up each time a
        // game starts.
        {"the car body, its materials naming a missing texture",
         {{"data/MODEL/car/Sbody.x",
           hostile::XMaterialReferences("M", "data/TEXTURE/none.png", xfile::kMaxMaterials)}}},
        // Half a second of music once, where the first game lasts a second: it ends after so
        // many steps of the sound output's clock.
        {"the driving music, half a second once",
         {{std::string(kBankDir) + "main.bnk", kGameMusicOnce},
          {std::string(kBankDir) + "game.wav", hostile::Wav(1, 8000, 4000)}}},
    };
    for (const auto& c : cases) {
        std::vector<Counts> runs;
        for (double pace : {0.1, 1.0, 10.0}) {
            datarun::GameFolder folder;
            for (const auto& [file, bytes] : c.files) folder.Write(file, bytes);
            const MachineAtPace machine(pace);
            const uint64_t reads = filenamestest::FolderReads();
            const datarun::Costs costs = folder.Run(pace);
            runs.push_back({costs.linesPrinted, costs.screens, filenamestest::FolderReads() - reads,
                            costs.steps - costs.voiceSteps});
            EXPECT_EQ(costs.result, 0) << c.what;
            std::printf("%s, pace %g: %llu lines, %zu screens, %llu folder reads, %llu silent steps\n",
                        c.what, pace, (unsigned long long)runs.back().lines, runs.back().screens.size(),
                        (unsigned long long)runs.back().folderReads,
                        (unsigned long long)runs.back().silentSteps);
        }
        EXPECT_GT(runs[0].lines + runs[0].silentSteps, 0u)
            << c.what << ": a run that prints nothing and ends no sound shows nothing here";
        for (size_t i = 1; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].lines, runs[0].lines) << c.what;
            EXPECT_EQ(runs[i].screens, runs[0].screens) << c.what;
            EXPECT_EQ(runs[i].folderReads, runs[0].folderReads) << c.what;
            EXPECT_EQ(runs[i].silentSteps, runs[0].silentSteps) << c.what;
        }
    }
}

}  // namespace
