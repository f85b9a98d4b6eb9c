// The whole program for a long run, driven by a seeded random stream of the
// game's keys (Enter, W, S, A, D, 1) on the fake clock. Every Enter must move
// exactly one screen on, the run must end normally, and once the first cycle
// is done the process must stop growing. Leaks are LeakSanitizer's to find,
// in the sanitizer pass of the test command.
//
// The long run (at least 100 title-game-result cycles and 100,000 frame
// steps) is on the recording device: every path of the game runs, and no
// time goes into rasterising frames, which says nothing about growth. A
// short stretch on the OpenGL device covers the real device the same way.
//
// DRIVEGAME_SOAK_STEPS, DRIVEGAME_SOAK_CYCLES and DRIVEGAME_SOAK_SEED change
// the long run; DRIVEGAME_SOAK_GL_STEPS and DRIVEGAME_SOAK_GL_CYCLES the
// OpenGL stretch (scripts/soak.sh runs that one at full length).
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/win_testing.h"
#include "support/program_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

using programrun::CurrentScreen;
using programrun::Screen;

long EnvOr(const char* name, long fallback) {
    const char* value = std::getenv(name);
    if (!value || !*value) return fallback;
    char* end = nullptr;
    const long parsed = std::strtol(value, &end, 10);
    return (end && *end == '\0' && parsed > 0) ? parsed : fallback;
}

// Pages resident in memory, from /proc/self/statm.
long ResidentKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Bytes the C heap hands out and has not had back, large blocks (mapped on
// their own) included.
long HeapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// Bytes the sound engine holds through the program's memory hooks.
long SoundEngineKiB() {
    const soundtest::MemoryStats m = soundtest::Memory();
    return static_cast<long>((m.bytesInUse + m.virtualBytesInUse) / 1024);
}

// The driving keys, held and let go at random; Enter pressed now and then.
class KeyStream {
public:
    // Enter comes every `meanGap` steps on average.
    KeyStream(unsigned seed, int meanGap) : m_random(seed), m_meanGap(std::max(meanGap, 12)) {
        ScheduleEnter();
    }

    // Sets the keys for the coming step; true when Enter goes down on it.
    bool Step() {
        static const int DRIVE_KEYS[] = {DIK_W, DIK_S, DIK_A, DIK_D, DIK_1};
        for (int i = 0; i < 5; ++i) {
            // Holds of a few dozen steps on average.
            if (m_random() % 40 == 0) {
                m_held[i] = !m_held[i];
                dinputtest::SetKey(DRIVE_KEYS[i], m_held[i]);
            }
        }
        if (m_enterDown) {
            m_enterDown = false;
            dinputtest::SetKey(DIK_RETURN, false);
        }
        if (--m_untilEnter > 0) return false;
        ScheduleEnter();
        m_enterDown = true;
        dinputtest::SetKey(DIK_RETURN, true);
        return true;
    }

    void ReleaseAll() {
        dinputtest::ClearKeys();
        for (bool& held : m_held) held = false;
        m_enterDown = false;
    }

private:
    void ScheduleEnter() {
        // Mostly some time on one screen, sometimes a quick press right
        // after the last (2 steps: release, then press).
        m_untilEnter = (m_random() % 10 == 0) ? 2 + static_cast<int>(m_random() % 4)
                                              : 10 + static_cast<int>(m_random() % (2 * m_meanGap - 20));
    }

    std::mt19937 m_random;
    int m_meanGap;
    bool m_held[5] = {};
    bool m_enterDown = false;
    int m_untilEnter = 0;
};

struct Sample {
    long residentKiB;
    long heapKiB;
    long soundKiB;
};

struct SoakRun {
    int result = -1;
    int steps = 0;
    int cycles = 0;
    int enters = 0;
    int changes = 0;
    int badChanges = 0;
    std::vector<Sample> samples;  // at each return to the title
    std::vector<std::string> reports;
};

// Runs the program with random keys until it has taken at least `minSteps`
// steps and made `minCycles` cycles, and ends it on the title screen.
SoakRun Soak(programrun::Device device, long minSteps, long minCycles, unsigned seed) {
    std::printf("soak: %s device, seed %u, at least %ld steps and %ld cycles\n",
                device == programrun::Device::OpenGL ? "OpenGL" : "recording", seed, minSteps, minCycles);

    // Enough Enter presses for about a quarter more cycles than asked for
    // in the steps asked for; the run goes on until it has both.
    KeyStream keys(seed, static_cast<int>(minSteps / (3 * minCycles + minCycles * 3 / 4)));
    SoakRun run;
    Screen last = Screen::Title;
    bool enterPending = false;
    win32test::TakeAssertions();

    const auto start = std::chrono::steady_clock::now();
    auto stepStart = start;
    double screenSeconds[4] = {};
    long screenSteps[4] = {};
    run.result = programrun::Run(
        [&](int step) {
            run.steps = step;
            const auto stepEnd = std::chrono::steady_clock::now();
            if (step > 1) {
                screenSeconds[static_cast<int>(last)] +=
                    std::chrono::duration<double>(stepEnd - stepStart).count();
                ++screenSteps[static_cast<int>(last)];
            }
            stepStart = stepEnd;
            // What the previous step did to the screens.
            const Screen now = step == 1 ? Screen::Title : CurrentScreen();
            if (now != last) {
                ++run.changes;
                if (!enterPending || now != programrun::NextScreen(last)) {
                    if (++run.badChanges <= 5)
                        ADD_FAILURE()
                            << "step " << step - 1 << ": " << programrun::ScreenName(last) << " -> "
                            << programrun::ScreenName(now) << (enterPending ? "" : " without Enter");
                }
                if (now == Screen::Title) {
                    ++run.cycles;
                    run.samples.push_back({ResidentKiB(), HeapInUseKiB(), SoundEngineKiB()});
                }
                last = now;
            } else if (enterPending) {
                if (++run.badChanges <= 5)
                    ADD_FAILURE() << "step " << step - 1 << ": Enter left " << programrun::ScreenName(now);
            }
            enterPending = false;

            if (step >= minSteps && run.cycles >= minCycles && now == Screen::Title) {
                // One quiet step to end on: nothing pressed.
                keys.ReleaseAll();
                return false;
            }
            enterPending = keys.Step();
            if (enterPending) ++run.enters;
            return true;
        },
        device);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Assertions are the game's reports of bad input; with all the data in
    // place there must be none.
    run.reports = win32test::TakeAssertions();

    std::printf("soak: %d steps, %d cycles, %d mode changes in %.1f s (%.3f ms a step)\n", run.steps,
                run.cycles, run.changes, seconds, seconds * 1000.0 / std::max(run.steps, 1));
    for (Screen s : {Screen::Title, Screen::Game, Screen::Result}) {
        const int i = static_cast<int>(s);
        std::printf("soak: %-6s %7ld steps, %.3f ms a step\n", programrun::ScreenName(s), screenSteps[i],
                    screenSteps[i] ? screenSeconds[i] * 1000.0 / screenSteps[i] : 0.0);
    }
    return run;
}

void ExpectCleanRun(const SoakRun& run, long minSteps, long minCycles) {
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.badChanges, 0);
    EXPECT_EQ(run.changes, run.enters);
    EXPECT_GE(run.cycles, minCycles);
    EXPECT_GE(run.steps, minSteps);
    EXPECT_TRUE(run.reports.empty()) << run.reports.size() << " assertions, first: " << run.reports.front();
}

// Memory at the end of each cycle: the first, the highest of the first half
// after it, and the highest of the second half. Caches (the GL driver's
// compiled shader for each new combination of states, among them) fill
// during the first half; what keeps growing is a leak.
void ExpectFlat(const std::vector<Sample>& samples) {
    ASSERT_GE(samples.size(), 4u);
    const size_t half = samples.size() / 2;
    Sample early{0, 0, 0}, late{0, 0, 0};
    for (size_t i = 1; i < samples.size(); ++i) {
        Sample& into = i <= half ? early : late;
        into.residentKiB = std::max(into.residentKiB, samples[i].residentKiB);
        into.heapKiB = std::max(into.heapKiB, samples[i].heapKiB);
        into.soundKiB = std::max(into.soundKiB, samples[i].soundKiB);
    }
    std::printf(
        "soak: resident / heap / sound engine KiB: cycle 1 %ld / %ld / %ld, to cycle %zu %ld / %ld / %ld, "
        "to the end %ld / %ld / %ld\n",
        samples[0].residentKiB, samples[0].heapKiB, samples[0].soundKiB, half + 1, early.residentKiB,
        early.heapKiB, early.soundKiB, late.residentKiB, late.heapKiB, late.soundKiB);
    // The sound engine's own count holds under any allocator.
    EXPECT_LE(late.soundKiB - early.soundKiB, 64) << "the sound engine's memory grows cycle after cycle";
#ifdef SOAK_UNDER_ASAN
    // AddressSanitizer holds freed blocks in its quarantine and maps shadow
    // memory as it goes, so the resident size grows by design; its leak
    // checker covers what this check would.
    std::printf("soak: memory growth not checked under AddressSanitizer\n");
#else
    // The heap is the sharp check: a leak of our own grows it cycle after
    // cycle. The resident size also holds what the GL driver maps outside
    // the heap (its compiled shaders among them), which still grows a
    // little as rarer combinations of keys and screens turn up.
    EXPECT_LE(late.heapKiB - early.heapKiB, 256) << "heap in use grows cycle after cycle";
    EXPECT_LE(late.heapKiB - samples[0].heapKiB, 4096) << "heap in use grows after the first cycle";
    // Measured: the heap stays within a few KiB while the driver's own
    // mappings add about 4 MiB over the second half, so give it twice that.
    EXPECT_LE(late.residentKiB - early.residentKiB, 8192) << "resident memory grows cycle after cycle";
    EXPECT_LE(late.residentKiB - samples[0].residentKiB, 16384)
        << "resident memory grows after the first cycle";
#endif
}

TEST(Soak, RandomKeysForManyCyclesEndCleanAndFlat) {
    const long minSteps = EnvOr("DRIVEGAME_SOAK_STEPS", 100000);
    const long minCycles = EnvOr("DRIVEGAME_SOAK_CYCLES", 100);
    const unsigned seed = static_cast<unsigned>(EnvOr("DRIVEGAME_SOAK_SEED", 20240611));
    const SoakRun run = Soak(programrun::Device::Recording, minSteps, minCycles, seed);
    ExpectCleanRun(run, minSteps, minCycles);
    ExpectFlat(run.samples);
}

// The same on the game's own device, short by default. Its memory is
// checked on long runs only: over a few cycles the GL driver's caches are
// still filling.
TEST(Soak, RandomKeysOnTheOpenGLDeviceEndClean) {
    if (!programrun::Available()) GTEST_SKIP() << "no display for an OpenGL device";
    const long minSteps = EnvOr("DRIVEGAME_SOAK_GL_STEPS", 2000);
    const long minCycles = EnvOr("DRIVEGAME_SOAK_GL_CYCLES", 3);
    const unsigned seed = static_cast<unsigned>(EnvOr("DRIVEGAME_SOAK_SEED", 20240611));
    const SoakRun run = Soak(programrun::Device::OpenGL, minSteps, minCycles, seed);
    ExpectCleanRun(run, minSteps, minCycles);
    if (minCycles >= 20) ExpectFlat(run.samples);
}

}  // namespace
