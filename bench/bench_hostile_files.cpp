// What hostile .x files cost, each against an ordinary file of its kind in
// the same run:
// - BM_HostileXFile: a 22 MB text .x of two million meshes without faces and
//   one triangle, against a grid mesh with normals, texture coordinates and
//   two materials written to about the same size; each loaded whole by
//   D3DXLoadMeshFromXA on the recording device. "hostile_over_grid" is the
//   ratio of their times; "*_peak_mb" is what one load adds to the
//   resident size at its peak.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_files.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"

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

}  // namespace
