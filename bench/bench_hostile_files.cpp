// What hostile data files cost, each against an ordinary file of its kind in
// the same run:
// - BM_HostileXFile: a 22 MB text .x of two million meshes without faces and
//   one triangle, against a grid mesh with normals, texture coordinates and
//   two materials written to about the same size; each loaded whole by
//   D3DXLoadMeshFromXA on the recording device. "hostile_over_grid" is the
//   ratio of their times; "*_peak_mb" is what one load adds to the
//   resident size at its peak.
// - BM_HostileBank: a bank within the documented limits, 3,200 events of 16
//   plays of one Ogg Vorbis file, against a bank that plays that file once;
//   LoadBank and UnloadBank on the null output. "hostile_over_single" is the
//   ratio of their times.
// Run from the repository root: the banks play the game's own music.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/soundengine/sound_engine_testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Scratch(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drivegame_bench_hostile";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

double FileMb(const std::string& path) { return (double)std::filesystem::file_size(path) / (1 << 20); }

const std::string& EmptyMeshesFile() {
    static const std::string path = [] {
        const std::string p = Scratch("empty_meshes.x");
        std::ofstream out(p, std::ios::binary);
        out << "xof 0303txt 0032\n";
        std::string block;
        for (int i = 0; i < 1000; ++i) block += "Mesh{0;0;}\n";
        for (int i = 0; i < 2000; ++i) out << block;
        out << "Mesh{3;0;0;0;,1;0;0;,1;1;0;;1;3;0,1,2;;}\n";
        return p;
    }();
    return path;
}

// An n x n grid of quads on a gentle slope, one normal and one texture
// coordinate per corner, quads alternating between two materials.
const std::string& GridFile() {
    static const std::string path = [] {
        const int n = 390;
        const int side = n + 1, corners = side * side, quads = n * n;
        const std::string p = Scratch("grid.x");
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fprintf(f, "xof 0303txt 0032\nFrame Ground {\nMesh Grid {\n%d;\n", corners);
        for (int i = 0; i < corners; ++i)
            std::fprintf(f, "%.6f;%.6f;%.6f;%s\n", (double)(i % side), 0.05 * (i / side), (double)(i / side),
                         i + 1 < corners ? "," : ";");
        const auto faces = [&] {
            std::fprintf(f, "%d;\n", quads);
            for (int q = 0; q < quads; ++q) {
                const int a = q / n * side + q % n;
                std::fprintf(f, "4;%d,%d,%d,%d;%s\n", a, a + side, a + side + 1, a + 1,
                             q + 1 < quads ? "," : ";");
            }
        };
        faces();
        std::fprintf(f, "MeshNormals {\n%d;\n", corners);
        for (int i = 0; i < corners; ++i)
            std::fprintf(f, "0.000000;0.998752;-0.049938;%s\n", i + 1 < corners ? "," : ";");
        faces();
        std::fprintf(f, "}\nMeshTextureCoords {\n%d;\n", corners);
        for (int i = 0; i < corners; ++i)
            std::fprintf(f, "%.6f;%.6f;%s\n", (double)(i % side) / n, (double)(i / side) / n,
                         i + 1 < corners ? "," : ";");
        std::fprintf(f, "}\nMeshMaterialList {\n2;\n%d;\n", quads);
        for (int q = 0; q < quads; ++q) std::fprintf(f, "%d%s\n", (q + q / n) & 1, q + 1 < quads ? "," : ";");
        std::fprintf(f,
                     "Material { 0.8;0.8;0.8;1.0;; 8.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; TextureFilename "
                     "{ \"grass.png\"; } }\n"
                     "Material { 0.3;0.6;0.3;1.0;; 8.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; }\n}\n}\n}\n");
        std::fclose(f);
        return p;
    }();
    return path;
}

IDirect3DDevice9* RecordingDevice() {
    static IDirect3DDevice9* device = d3d9test::CreateDevice(d3d9::Backend::Recording);
    return device;
}

// Faces of the loaded mesh, or -1 when the load failed.
long LoadModel(const std::string& path) {
    LPD3DXBUFFER materials = nullptr;
    DWORD count = 0;
    LPD3DXMESH mesh = nullptr;
    if (FAILED(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, RecordingDevice(), nullptr, &materials,
                                  nullptr, &count, &mesh)))
        return -1;
    const long faces = (long)mesh->GetNumFaces();
    mesh->Release();
    materials->Release();
    return faces;
}

long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

// What one load adds to the resident size at its peak, in MiB: freed memory
// goes back to the system first, and the kernel's peak mark is reset.
double LoadPeakMb(const std::string& path) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    if (LoadModel(path) < 0) return -1;
    return (double)(StatusKb("VmHWM:") - before) / 1024;
}

void BM_HostileXFile(benchmark::State& state) {
    d3d9::SetBackend(d3d9::Backend::Recording);
    const std::string& hostile = EmptyMeshesFile();
    const std::string& grid = GridFile();
    if (!RecordingDevice()) return state.SkipWithError("no recording device");
    double hostileMs = 0, gridMs = 0;
    long hostileFaces = 0, gridFaces = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        hostileFaces = LoadModel(hostile);
        const Clock::time_point t1 = Clock::now();
        gridFaces = LoadModel(grid);
        hostileMs += Ms(t1 - t0);
        gridMs += Ms(Clock::now() - t1);
    }
    if (hostileFaces != 1 || gridFaces <= 0) return state.SkipWithError("a file did not load as expected");
    const double n = (double)state.iterations();
    state.counters["hostile_ms"] = hostileMs / n;
    state.counters["grid_ms"] = gridMs / n;
    state.counters["hostile_over_grid"] = hostileMs / gridMs;
    state.counters["hostile_mb"] = FileMb(hostile);
    state.counters["grid_mb"] = FileMb(grid);
    state.counters["hostile_peak_mb"] = LoadPeakMb(hostile);
    state.counters["grid_peak_mb"] = LoadPeakMb(grid);
}
BENCHMARK(BM_HostileXFile)->Unit(benchmark::kMillisecond)->Iterations(3);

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
