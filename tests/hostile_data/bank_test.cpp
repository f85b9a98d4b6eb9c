// The game run with its main bank replaced by hostile ones that keep the
// events the game posts: the game must start, go through every screen and
// stay near the cost of a run with its own bank, in lines, memory and
// decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/soundengine/sound_engine_testing.h"
#include "support/data_run.h"
#include "tools/hostile/sound_files.h"

namespace {

const char MAIN_BANK[] = "wwisePrj/GeneratedSoundBanks/Windows/main.bnk";
// The title, game and result music the modes post.
const std::vector<uint32_t> GAME_EVENTS = {1801198963u, 1963088955u, 4239768699u};
// Posts in a run: title, game, result, title, game, result, title.
constexpr size_t POSTS = 7;

// Lines of the sound engine in a run's stderr.
uint64_t SoundLines(const std::string& text) {
    uint64_t lines = 0;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, 7, "sound: ") == 0) ++lines;
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

struct SoundRun {
    datarun::Costs costs;
    uint64_t soundLines = 0;
    uint64_t decodersOpened = 0;
    uint64_t filesOpened = 0;
    uint64_t peakSoundMemory = 0;  // what the engine and its decoders held at most
};

SoundRun RunWith(const std::string* mainBank) {
    datarun::GameFolder folder;
    if (mainBank) folder.Write(MAIN_BANK, *mainBank);
    const soundtest::MemoryStats memory = soundtest::Memory();
    const soundtest::FileStats files = soundtest::Files();
    soundtest::ResetMemoryPeak();
    SoundRun run;
    run.costs = folder.Run();
    run.soundLines = SoundLines(run.costs.stderrText);
    run.decodersOpened = soundtest::Memory().decodersOpened - memory.decodersOpened;
    run.filesOpened = soundtest::Files().opens - files.opens;
    run.peakSoundMemory = soundtest::Memory().peakInUse - memory.bytesInUse;
    return run;
}

// The most a run may cost with a bank.
struct HostileBank {
    const char* label;
    std::string (*make)();
    uint64_t lines;
    uint64_t files;     // opened by the engine: banks and audio
    uint64_t decoders;  // opened
};

const size_t VOICES = 16;  // what each post may start

class GameWithHostileBank : public ::testing::TestWithParam<HostileBank> {};

TEST_P(GameWithHostileBank, RunsEveryScreenAtItsUsualCost) {
    static const SoundRun own = RunWith(nullptr);
    ASSERT_EQ(own.soundLines, 0u) << own.costs.stderrText;

    const std::string bank = GetParam().make();
    ASSERT_LE(bank.size(), 1024u * 1024);
    const SoundRun hostile = RunWith(&bank);
    EXPECT_EQ(hostile.costs.result, 0);
    EXPECT_EQ(hostile.costs.screens, own.costs.screens);
    EXPECT_LE(hostile.soundLines, GetParam().lines) << hostile.costs.stderrText;
    ASSERT_EQ(soundtest::MaxVoices(), VOICES);
    EXPECT_LE(hostile.filesOpened, GetParam().files);
    EXPECT_LE(hostile.decodersOpened, GetParam().decoders);
    // The engine stays within the 6 MB the game gives it; the heap, within a few times the bank.
    EXPECT_LE(hostile.peakSoundMemory, 6u << 20);
    EXPECT_LE(hostile.costs.peakBytes, own.costs.peakBytes + 4 * bank.size());
    EXPECT_NEAR(hostile.costs.gameCallsPerStep, own.costs.gameCallsPerStep, 1.0);
    std::printf(
        "%s: %zu bytes; %llu lines, %llu decoders, %llu files opened, sound memory %llu bytes at most, "
        "heap peak %zu bytes (own bank: %llu decoders, %llu files, %llu bytes, heap %zu)\n",
        GetParam().label, bank.size(), (unsigned long long)hostile.soundLines,
        (unsigned long long)hostile.decodersOpened, (unsigned long long)hostile.filesOpened,
        (unsigned long long)hostile.peakSoundMemory, hostile.costs.peakBytes,
        (unsigned long long)own.decodersOpened, (unsigned long long)own.filesOpened,
        (unsigned long long)own.peakSoundMemory, own.costs.peakBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Banks, GameWithHostileBank,
    ::testing::Values(
        // The game's events and 2,045 more, each of 16 looping plays of title.ogg under 32,768
        // spellings: the two banks, title.ogg checked once as the bank loads, then a decoder for
        // each play the posts start.
        HostileBank{"one_file_spelt_32768_ways",
                    [] {
                        return hostile::BankOfPlays(hostile::SpellingsOf("title.ogg", 32768), 2048, 16, true,
                                                    GAME_EVENTS);
                    },
                    0, 2 + 1 + POSTS* VOICES, 1 + POSTS* VOICES},
        // 64,000 plays of title.ogg under one spelling.
        HostileBank{"one_file_played_64000_times",
                    [] { return hostile::BankOfPlays({"title.ogg"}, 4000, 16, false, GAME_EVENTS); }, 0,
                    2 + 1 + POSTS* VOICES, 1 + POSTS* VOICES},
        // 65,536 files that do not exist: the bank's first 1,024 checked as it loads (the game's
        // among them), and each post looks for its event's 16 again; each kind of line shown 20
        // times, then counted.
        HostileBank{
            "65536_missing_files",
            [] { return hostile::BankOfPlays(hostile::MissingFiles(65536), 4096, 16, false, GAME_EVENTS); },
            3 * 25, 2 + 1024 + POSTS* VOICES, 0}),
    [](const ::testing::TestParamInfo<HostileBank>& info) { return std::string(info.param.label); });

}  // namespace
