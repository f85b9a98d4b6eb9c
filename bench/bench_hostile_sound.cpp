// What hostile sound banks cost, each against an ordinary bank in the same run:
// - BM_HostileBank: a bank within the documented limits, 3,200 events of 16
//   plays of one Ogg Vorbis file, against a bank that plays that file once;
//   LoadBank and UnloadBank on the null output. "hostile_over_single" is the
//   ratio of their times.
// Run from the repository root: the banks play the game's own music.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_files.h"
#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/soundengine/sound_engine_testing.h"

namespace {

using namespace benchfiles;

class BankEngine {
public:
    // The engine as the game starts it, over a bank folder of its own.
    bool Start(const std::string& folder) {
        soundtest::SetOutput(soundtest::Output::Null);
        AkMemSettings memory;
        AkStreamMgrSettings streams;
        AkDeviceSettings device;
        AkInitSettings init;
        AkPlatformInitSettings platform;
        AK::StreamMgr::GetDefaultSettings(streams);
        AK::StreamMgr::GetDefaultDeviceSettings(device);
        AK::SoundEngine::GetDefaultInitSettings(init);
        AK::SoundEngine::GetDefaultPlatformInitSettings(platform);
        const std::wstring base(folder.begin(), folder.end());
        return AK::MemoryMgr::Init(&memory) == AK_Success && AK::StreamMgr::Create(streams) &&
               m_io.Init(device, false) == AK_Success &&
               AK::SoundEngine::Init(&init, &platform) == AK_Success &&
               m_io.SetBasePath(base.c_str()) == AK_Success;
    }
    ~BankEngine() {
        AK::SoundEngine::Term();
        m_io.Term();
        if (AK::IAkStreamMgr::Get()) AK::IAkStreamMgr::Get()->Destroy();
        AK::MemoryMgr::Term();
        soundtest::Reset();
    }

private:
    CAkFilePackageLowLevelIOBlocking m_io;
};

void BM_HostileBank(benchmark::State& state) {
    const std::string folder = Scratch("banks/");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("wwisePrj/GeneratedSoundBanks/Windows/game.ogg", folder + "game.ogg",
                               std::filesystem::copy_options::overwrite_existing);
    {
        std::ofstream hostile(folder + "hostile.bnk", std::ios::binary);
        hostile << "drivegame-soundbank 1\n";
        for (int event = 1; event <= 3200; ++event) {
            hostile << "event " << event << "\n";
            for (int play = 0; play < 16; ++play) hostile << "  play game.ogg\n";
            hostile << "end\n";
        }
        std::ofstream(folder + "single.bnk", std::ios::binary)
            << "drivegame-soundbank 1\nevent 5000\n  play game.ogg\nend\n";
    }
    BankEngine engine;
    if (!engine.Start(folder)) return state.SkipWithError("the sound engine did not start");
    double hostileMs = 0, singleMs = 0;
    bool loaded = true;
    for (auto _ : state) {
        AkBankID id;
        const Clock::time_point t0 = Clock::now();
        loaded = loaded && AK::SoundEngine::LoadBank("hostile.bnk", AK_DEFAULT_POOL_ID, id) == AK_Success;
        loaded = loaded && AK::SoundEngine::UnloadBank("hostile.bnk", nullptr) == AK_Success;
        const Clock::time_point t1 = Clock::now();
        loaded = loaded && AK::SoundEngine::LoadBank("single.bnk", AK_DEFAULT_POOL_ID, id) == AK_Success;
        loaded = loaded && AK::SoundEngine::UnloadBank("single.bnk", nullptr) == AK_Success;
        hostileMs += Ms(t1 - t0);
        singleMs += Ms(Clock::now() - t1);
    }
    if (!loaded) return state.SkipWithError("a bank did not load");
    const double n = (double)state.iterations();
    state.counters["hostile_ms"] = hostileMs / n;
    state.counters["single_ms"] = singleMs / n;
    state.counters["hostile_over_single"] = hostileMs / singleMs;
}
BENCHMARK(BM_HostileBank)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
