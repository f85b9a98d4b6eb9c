// What hostile sound banks cost, each against an ordinary bank in the same run:
// - BM_HostileBank: a bank within the documented limits, 3,200 events of 16
//   plays of one Ogg Vorbis file, against a bank that plays that file once;
//   LoadBank and UnloadBank on the null output. "hostile_over_single" is the
//   ratio of their times.
// - BM_HostileBankLoad/<class>: LoadBank and UnloadBank of a hostile bank
//   (tools/hostile/sound_files.h) against an ordinary bank of the same size
//   (named events that each play the file once, with comments). Classes, a
//   row each in BankKinds():
//   "spellings" (2,048 events x 16 plays of title.ogg spelt 32,768 ways),
//   "missing" (4,096 x 16 plays of 65,536 files that do not exist),
//   "stops" (4,096 long-named events and 10,000 stops by a name none has),
//   "one_file" (3,200 x 16 plays of title.ogg), "names_hashing_alike"
//   (2,048 events and 12,000 stops whose names all hash alike),
//   "files_hashing_alike" (1,024 x 14 plays of 4,096 files whose names hash
//   alike).
// - BM_HostileBankPostAll/<class>: with the bank loaded, posting every event
//   of it, one render, and stopping everything; the same for the ordinary bank.
// - BM_HostileAudio/<class>: LoadBank of a bank whose one event plays a
//   hostile Ogg Vorbis file (hostile::SoundClasses(): codebooks far larger
//   than the file, or just within the limits), a post of that event, a
//   render, and UnloadBank; against the same with the game's title.ogg.
//   Counters hostile_ms, ordinary_ms, hostile_over_ordinary, hostile_kb and
//   ordinary_kb (the audio files' sizes), hostile_peak_mb and
//   ordinary_peak_mb (what one go adds to the resident size at its peak),
//   refused (1 when the file does not play), hostile_lines.
// - BM_SoundLongPlay: with both banks loaded (each file checked once, as it
//   loads), a play of a 60-minute Ogg Vorbis file (a silent stream of
//   realistic pages and packets, 43 MB) against a play of the game's
//   title.ogg: PostEvent, a render, StopAll. Counters long_ms, title_ms,
//   long_over_title, long_kb_read and title_kb_read (bytes read per play),
//   long_mb and title_kb (the files' sizes).
// Counters: hostile_ms, ordinary_ms, hostile_over_ordinary; bank_kb (the
// size of both banks); hostile_lines and ordinary_lines (report lines
// printed, the count lines included); hostile_decoders and
// ordinary_decoders (files handed to libsndfile); hostile_sound_kb and
// ordinary_sound_kb (the most the engine and its decoders held).
// Run from the repository root: the banks play the game's own music.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "bench/bench_files.h"
#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/report_lines.h"
#include "tools/hostile/hostile_common.h"
#include "tools/hostile/sound_files.h"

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

// A bank folder with the game's music in it.
std::string BankFolder() {
    const std::string folder = Scratch("banks/");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("wwisePrj/GeneratedSoundBanks/Windows/game.ogg", folder + "game.ogg",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file("wwisePrj/GeneratedSoundBanks/Windows/title.ogg", folder + "title.ogg",
                               std::filesystem::copy_options::overwrite_existing);
    return folder;
}

void BM_HostileBank(benchmark::State& state) {
    const std::string folder = BankFolder();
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

// A kind of hostile bank: the name its benchmarks go by, the bank (`folder`
// is the bank folder, for what the bank plays beside the game's music), and
// how many of its events (identifiers 1...) BM_HostileBankPostAll posts, 0
// for a kind only loaded.
using Folder = const std::string&;
struct BankKind {
    const char* name;
    std::string (*make)(Folder folder);
    size_t posted;
};

std::span<const BankKind> BankKinds() {
    using namespace hostile;
    static const BankKind kinds[] = {
        {"spellings", [](Folder) { return BankOfPlays(SpellingsOf("title.ogg", 32768), 2048, 16); }, 2048},
        {"missing", [](Folder) { return BankOfPlays(MissingFiles(65536), 4096, 16); }, 4096},
        {"stops", [](Folder) { return BankOfStopsByName(4096, 10000); }, 0},
        {"one_file", [](Folder) { return BankOfPlays({"title.ogg"}, 3200, 16); }, 3200},
        {"names_hashing_alike", [](Folder) { return BankOfNamesHashingAlike(2048, 12000); }, 0},
        {"files_hashing_alike", [](Folder) { return BankOfPlays(NamesHashingAlike(4096), 1024, 14); }, 0},
    };
    return kinds;
}

// What one go costs: time, lines printed, decoders opened, the engine's peak memory.
struct Cost {
    double ms = 0, lines = 0, decoders = 0, soundKb = 0;
};

// Loads `name`; when `postAll`, times posting every one of its `events` (event
// identifiers 1...), a render and stopping everything, else times the load
// and unload.
bool Go(const char* name, size_t events, bool postAll, Cost& cost) {
    // Each go starts its own bursts of lines, as a run of the game would.
    reports::Flush();
    reportstest::Reset();
    const uint64_t lines = reportstest::GetCounters().printed;
    const uint64_t decoders = soundtest::Memory().decodersOpened;
    const uint64_t base = soundtest::Memory().bytesInUse;
    soundtest::ResetMemoryPeak();
    AkBankID id;
    Clock::time_point start = Clock::now();
    if (AK::SoundEngine::LoadBank(name, AK_DEFAULT_POOL_ID, id) != AK_Success) return false;
    if (postAll) {
        start = Clock::now();
        for (AkUniqueID event = 1; event <= events; ++event) AK::SoundEngine::PostEvent(event, 1);
        AK::SoundEngine::RenderAudio();
        AK::SoundEngine::StopAll();
        reports::Flush();
        cost.ms += Ms(Clock::now() - start);
    }
    const bool unloaded = AK::SoundEngine::UnloadBank(name, nullptr) == AK_Success;
    reports::Flush();
    if (!postAll) cost.ms += Ms(Clock::now() - start);
    cost.lines += (double)(reportstest::GetCounters().printed - lines);
    cost.decoders += (double)(soundtest::Memory().decodersOpened - decoders);
    cost.soundKb += (double)(soundtest::Memory().peakInUse - base) / 1024;
    return unloaded;
}

void HostileAgainstOrdinary(benchmark::State& state, const BankKind* kind, bool postAll) {
    const std::string folder = BankFolder();
    const std::string hostile = kind->make(folder);
    const std::string ordinary = hostile::OrdinaryBank(hostile.size(), "title.ogg");
    const size_t ordinaryEvents = 1024;
    hostile::WriteFile(folder + "hostile.bnk", hostile);
    hostile::WriteFile(folder + "ordinary.bnk", ordinary);
    BankEngine engine;
    if (!engine.Start(folder)) return state.SkipWithError("the sound engine did not start");
    if (AK::SoundEngine::RegisterGameObj(1, "object") != AK_Success)
        return state.SkipWithError("no game object");
    Cost h, o;
    bool ok = true;
    for (auto _ : state) {
        ok = ok && Go("hostile.bnk", kind->posted, postAll, h);
        ok = ok && Go("ordinary.bnk", ordinaryEvents, postAll, o);
    }
    if (!ok) return state.SkipWithError("a bank did not load");
    const double n = (double)state.iterations();
    state.counters["bank_kb"] = (double)hostile.size() / 1024;
    state.counters["hostile_ms"] = h.ms / n;
    state.counters["ordinary_ms"] = o.ms / n;
    state.counters["hostile_over_ordinary"] = h.ms / o.ms;
    state.counters["hostile_lines"] = h.lines / n;
    state.counters["ordinary_lines"] = o.lines / n;
    state.counters["hostile_decoders"] = h.decoders / n;
    state.counters["ordinary_decoders"] = o.decoders / n;
    state.counters["hostile_sound_kb"] = h.soundKb / n;
    state.counters["ordinary_sound_kb"] = o.soundKb / n;
}

void BM_HostileBankLoad(benchmark::State& state, const BankKind* kind) {
    HostileAgainstOrdinary(state, kind, false);
}
void BM_HostileBankPostAll(benchmark::State& state, const BankKind* kind) {
    HostileAgainstOrdinary(state, kind, true);
}

// Loads the bank `<file>.bnk`, whose one event plays `file`, posts that event, renders and
// unloads the bank: true when the file played.
bool LoadAndPlay(const std::string& file) {
    const std::string bank = file + ".bnk";
    AkBankID id;
    if (AK::SoundEngine::LoadBank(bank.c_str(), AK_DEFAULT_POOL_ID, id) != AK_Success) return false;
    AK::SoundEngine::PostEvent(1, 1);
    const bool played = !soundtest::Voices().empty();
    AK::SoundEngine::RenderAudio();
    AK::SoundEngine::StopAll();
    AK::SoundEngine::UnloadBank(bank.c_str(), nullptr);
    reports::Flush();
    return played;
}

void BM_HostileAudio(benchmark::State& state, const hostile::SoundClass* sound) {
    const std::string folder = BankFolder();
    const std::string bytes = sound->make();
    hostile::WriteFile(folder + "hostile.ogg", bytes);
    for (const char* file : {"hostile.ogg", "title.ogg"})
        hostile::WriteFile(folder + file + ".bnk",
                           std::string("drivegame-soundbank 1\nevent 1\n  play ") + file + "\nend\n");
    BankEngine engine;
    if (!engine.Start(folder)) return state.SkipWithError("the sound engine did not start");
    if (AK::SoundEngine::RegisterGameObj(1, "object") != AK_Success)
        return state.SkipWithError("no game object");
    reportstest::Reset();
    const uint64_t lines = reportstest::GetCounters().printed;
    const bool played = TimeAgainstOrdinary(
        state, [] { return LoadAndPlay("hostile.ogg"); }, [] { return LoadAndPlay("title.ogg"); });
    state.counters["hostile_lines"] =
        (double)(reportstest::GetCounters().printed - lines) / (double)state.iterations();
    state.counters["refused"] = played ? 0 : 1;
    state.counters["hostile_kb"] = (double)bytes.size() / 1024;
    state.counters["ordinary_kb"] = (double)std::filesystem::file_size(folder + "title.ogg") / 1024;
    state.counters["hostile_peak_mb"] = PeakMb([] { return LoadAndPlay("hostile.ogg") || true; });
    state.counters["ordinary_peak_mb"] = PeakMb([] { return LoadAndPlay("title.ogg") || true; });
}

// A 60-minute silent Ogg Vorbis file at 44.1 kHz, written once into the
// benchmarks' folder: long blocks of 1,024 frames in packets of 280 bytes
// (some 100 kbit/s), on pages of up to 4 KB, as encoders write them.
std::string LongVorbis(const std::string& folder) {
    const std::string path = folder + "long.ogg";
    hostile::VorbisRecipe recipe;
    recipe.audioPackets = 60 * 60 * 44100 / 1024 + 2;
    recipe.packetBytes = 280;
    recipe.pageBytes = 4096;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < recipe.audioPackets * recipe.packetBytes)
        hostile::WriteFile(path, hostile::VorbisFile(recipe));
    return path;
}

void BM_SoundLongPlay(benchmark::State& state) {
    const std::string folder = BankFolder();
    const std::string longFile = LongVorbis(folder);
    hostile::WriteFile(
        folder + "plays.bnk",
        "drivegame-soundbank 1\nevent 1\n  play long.ogg\nend\nevent 2\n  play title.ogg\nend\n");
    BankEngine engine;
    if (!engine.Start(folder)) return state.SkipWithError("the sound engine did not start");
    AkBankID id;
    if (AK::SoundEngine::RegisterGameObj(1, "object") != AK_Success ||
        AK::SoundEngine::LoadBank("plays.bnk", AK_DEFAULT_POOL_ID, id) != AK_Success)
        return state.SkipWithError("the bank did not load");
    double ms[2] = {0, 0}, read[2] = {0, 0};
    bool played = true;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const uint64_t bytes = soundtest::Files().bytesRead;
            const Clock::time_point start = Clock::now();
            AK::SoundEngine::PostEvent(1 + i, 1);
            played = played && soundtest::Voices().size() == 1;
            AK::SoundEngine::RenderAudio();
            AK::SoundEngine::StopAll();
            ms[i] += Ms(Clock::now() - start);
            read[i] += (double)(soundtest::Files().bytesRead - bytes);
        }
    }
    AK::SoundEngine::UnloadBank("plays.bnk", nullptr);
    if (!played) return state.SkipWithError("a file did not play");
    const double n = (double)state.iterations();
    state.counters["long_ms"] = ms[0] / n;
    state.counters["title_ms"] = ms[1] / n;
    state.counters["long_over_title"] = ms[0] / ms[1];
    state.counters["long_kb_read"] = read[0] / n / 1024;
    state.counters["title_kb_read"] = read[1] / n / 1024;
    state.counters["long_mb"] = FileMb(longFile);
    state.counters["title_kb"] = (double)std::filesystem::file_size(folder + "title.ogg") / 1024;
}
BENCHMARK(BM_SoundLongPlay)->Unit(benchmark::kMillisecond)->Iterations(50);

const bool kRegistered = [] {
    for (const hostile::SoundClass& sound : hostile::SoundClasses())
        benchmark::RegisterBenchmark((std::string("BM_HostileAudio/") + sound.name).c_str(), BM_HostileAudio,
                                     &sound)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    for (const BankKind& kind : BankKinds())
        benchmark::RegisterBenchmark((std::string("BM_HostileBankLoad/") + kind.name).c_str(),
                                     BM_HostileBankLoad, &kind)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    for (const BankKind& kind : BankKinds())
        if (kind.posted > 0)
            benchmark::RegisterBenchmark((std::string("BM_HostileBankPostAll/") + kind.name).c_str(),
                                         BM_HostileBankPostAll, &kind)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    return true;
}();

}  // namespace
