// What hostile .x files cost, each against an ordinary file of its kind in
// the same run:
// - BM_HostileXFile: a 22 MB text .x of two million meshes without faces and
//   one triangle, against a grid mesh with normals, texture coordinates and
//   two materials written to about the same size; each loaded whole by
//   D3DXLoadMeshFromXA on the recording device. "hostile_over_grid" is the
//   ratio of their times; "*_peak_mb" is what one load adds to the
//   resident size at its peak.
// - BM_HostileXClass/<kind>: each kind of hostile .x file of tools/hostile
//   (256 KB, or as many materials as a model may have for "*_at_limit"),
//   against an ordinary grid model of the same size. Each is loaded, then
//   used as the model scene uses it: every material's texture loaded once,
//   and one frame's walk over the materials (SetMaterial, SetTexture,
//   DrawSubset, SetMaterial). "hostile_ms"/"ordinary_ms" are load plus
//   textures, "*_walk_us" one frame's walk, "*_walk_calls" its device calls,
//   "hostile_lines" the report lines the hostile file printed,
//   "hostile_folder_reads" the folder listings its texture names read on the
//   first use (the data folder judged settled, as installed data is), and
//   "hostile_loaded" whether it was accepted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/win32/file_names.h"
#include "platform/win32/report_lines.h"
#include "tools/hostile/x_files.h"

namespace {

using namespace benchfiles;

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

double LoadPeakMb(const std::string& path) {
    return PeakMb([&] { return LoadModel(path) >= 0; });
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

// A model used as the model scene uses it: loaded, its materials' textures
// loaded once, one frame's walk over its materials.
struct ModelUse {
    bool loaded = false;
    double loadMs = 0;  // the model and its textures
    double walkUs = 0;  // one frame's walk
    uint64_t walkCalls = 0;
    uint64_t lines = 0;
    uint64_t folderReads = 0;
};

ModelUse UseModel(const std::string& path) {
    ModelUse use;
    IDirect3DDevice9* device = RecordingDevice();
    reportstest::Reset();  // each use starts its own bursts of lines
    const uint64_t readsBefore = filenamestest::FolderReads();
    const Clock::time_point t0 = Clock::now();
    LPD3DXBUFFER buffer = nullptr;
    DWORD count = 0;
    LPD3DXMESH mesh = nullptr;
    if (SUCCEEDED(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, device, nullptr, &buffer, nullptr,
                                     &count, &mesh))) {
        use.loaded = true;
        auto* materials = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
        std::vector<IDirect3DTexture9*> textures(count, nullptr);
        for (DWORD i = 0; i < count; ++i)
            if (materials[i].pTextureFilename && *materials[i].pTextureFilename)
                D3DXCreateTextureFromFileA(device, materials[i].pTextureFilename, &textures[i]);
        use.loadMs = Ms(Clock::now() - t0);
        const uint64_t callsBefore = d3d9rec::CallCount();
        const Clock::time_point w0 = Clock::now();
        D3DMATERIAL9 saved;
        device->GetMaterial(&saved);
        for (DWORD i = 0; i < count; ++i) {
            device->SetMaterial(&materials[i].MatD3D);
            device->SetTexture(0, textures[i]);
            mesh->DrawSubset(i);
            device->SetMaterial(&saved);
        }
        use.walkUs = Ms(Clock::now() - w0) * 1000;
        use.walkCalls = d3d9rec::CallCount() - callsBefore;
        for (IDirect3DTexture9* t : textures)
            if (t) t->Release();
        mesh->Release();
        buffer->Release();
    } else {
        use.loadMs = Ms(Clock::now() - t0);
    }
    reports::Flush();
    use.lines = reportstest::GetCounters().printed;
    use.folderReads = filenamestest::FolderReads() - readsBefore;
    return use;
}

std::string HostileText(const std::string& kind) {
    const size_t limit = xfile::kMaxMaterials;
    if (kind == "missing_texture_at_limit")
        return hostile::XMaterialReferences("M", "data/TEXTURE/none.png", limit);
    if (kind == "used_materials_at_limit") return hostile::XUsedMaterials(limit);
    if (kind == "many_meshes_at_limit") return hostile::XManyMeshes(limit);
    for (hostile::XFileClass& c : hostile::XClasses(256 << 10))
        if (c.name == kind) return std::move(c.text);
    return std::string();
}

void BM_HostileXClass(benchmark::State& state, const std::string& kind) {
    d3d9::SetBackend(d3d9::Backend::Recording);
    if (!RecordingDevice()) return state.SkipWithError("no recording device");
    // Texture names are relative to a data folder with a texture folder in it, as the game's.
    const std::string folder = Scratch("xclass");
    std::filesystem::create_directories(folder + "/data/TEXTURE");
    std::ofstream(folder + "/data/TEXTURE/kusa.jpg", std::ios::binary) << "not read";
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    // The folder was made a moment ago; it is judged settled, as a game's installed data is.
    filenamestest::SetClock([] { return (int64_t)4000000000 * 1000000000; });
    const std::string text = HostileText(kind);
    std::ofstream("hostile.x", std::ios::binary) << text;
    std::ofstream("ordinary.x", std::ios::binary) << hostile::XOrdinaryModel(text.size());
    // The report lines are counted, not shown.
    std::fflush(stderr);
    const int savedStderr = dup(2), devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    close(devNull);
    ModelUse hostile, ordinary;
    double hostileMs = 0, ordinaryMs = 0;
    uint64_t firstFolderReads = UINT64_MAX;  // later uses find the folder's listing kept
    for (auto _ : state) {
        hostile = UseModel("hostile.x");
        if (firstFolderReads == UINT64_MAX) firstFolderReads = hostile.folderReads;
        ordinary = UseModel("ordinary.x");
        hostileMs += hostile.loadMs;
        ordinaryMs += ordinary.loadMs;
    }
    const double n = (double)state.iterations();
    state.counters["hostile_ms"] = hostileMs / n;
    state.counters["ordinary_ms"] = ordinaryMs / n;
    state.counters["hostile_over_ordinary"] = hostileMs / ordinaryMs;
    state.counters["hostile_kb"] = std::filesystem::file_size("hostile.x") / 1024.0;
    state.counters["ordinary_kb"] = std::filesystem::file_size("ordinary.x") / 1024.0;
    state.counters["hostile_peak_mb"] = PeakMb([] { return UseModel("hostile.x").loadMs >= 0; });
    state.counters["ordinary_peak_mb"] = PeakMb([] { return UseModel("ordinary.x").loadMs >= 0; });
    state.counters["hostile_loaded"] = hostile.loaded;
    state.counters["hostile_lines"] = (double)hostile.lines;
    state.counters["hostile_folder_reads"] = (double)firstFolderReads;
    state.counters["hostile_walk_us"] = hostile.walkUs;
    state.counters["ordinary_walk_us"] = ordinary.walkUs;
    state.counters["hostile_walk_calls"] = (double)hostile.walkCalls;
    state.counters["ordinary_walk_calls"] = (double)ordinary.walkCalls;
    std::fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    filenamestest::SetClock(nullptr);
    std::filesystem::current_path(home);
}

const bool kRegistered = [] {
    std::vector<std::string> kinds;
    for (const hostile::XFileClass& c : hostile::XClasses(4096)) kinds.push_back(c.name);
    for (const char* k : {"missing_texture_at_limit", "used_materials_at_limit", "many_meshes_at_limit"})
        kinds.push_back(k);
    for (const std::string& kind : kinds)
        benchmark::RegisterBenchmark(("BM_HostileXClass/" + kind).c_str(), BM_HostileXClass, kind)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    return true;
}();

}  // namespace
