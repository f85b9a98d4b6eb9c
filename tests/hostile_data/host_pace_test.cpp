// Whole-game runs are held to counts: the lines they print, the screens they
// go through, the folders they read. Those must not hang on how fast the
// machine runs the program. A machine's pace is played here on the
// platform's clocks (report bursts, folder listings, the null sound output)
// at a tenth, once and ten times the 17 ms of a step: a run goes by its
// steps alone, so every pace gives the same counts.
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
#include "tools/hostile/x_files.h"

namespace {

// The machine's clocks, as they would read on a machine that takes `pace`
// times a step's 17 ms to run each step, starting now.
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
};

TEST(MachinePace, AHostileRunCountsTheSameAtATenthAndTenTimesThePace) {
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
    } cases[] = {
        // Refused from its data on every particle of the title and the result: a place
        // reporting every few steps, through several screens.
        {"the title's backdrop line, its data overlong", "data/TEXTURE/BG/WtoBline.png",
         ImageOf("png_overlong_data")},
        // Every material names one missing texture: a line and a folder look-up each time a
        // game starts.
        {"the car body, its materials naming a missing texture", "data/MODEL/car/Sbody.x",
         hostile::XMaterialReferences("M", "data/TEXTURE/none.png", xfile::kMaxMaterials)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        std::vector<Counts> runs;
        for (double pace : {0.1, 1.0, 10.0}) {
            datarun::GameFolder folder;
            folder.Write(c.file, c.bytes);
            const MachineAtPace machine(pace);
            const uint64_t reads = filenamestest::FolderReads();
            const datarun::Costs costs = folder.Run();
            runs.push_back({costs.linesPrinted, costs.screens, filenamestest::FolderReads() - reads});
            EXPECT_EQ(costs.result, 0) << c.what;
            std::printf("%s, pace %g: %llu lines, %zu screens, %llu folder reads\n", c.what, pace,
                        (unsigned long long)runs.back().lines, runs.back().screens.size(),
                        (unsigned long long)runs.back().folderReads);
        }
        EXPECT_GT(runs[0].lines, 0u) << c.what << ": a run that prints nothing shows nothing here";
        for (size_t i = 1; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].lines, runs[0].lines) << c.what;
            EXPECT_EQ(runs[i].screens, runs[0].screens) << c.what;
            EXPECT_EQ(runs[i].folderReads, runs[0].folderReads) << c.what;
        }
    }
}

}  // namespace
