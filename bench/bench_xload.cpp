// Loading a ~1.5 MB text .x file: our reader (read, parse, triangulate: the
// part of D3DXLoadMeshFromXA that does not touch the device) against Assimp's X
// importer on the same file. BM_XLoadRatio runs both in one benchmark and
// reports their times and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9_file.h"
#include "platform/d3dx9/xfile_parser.h"

#ifdef DRIVEGAME_HAVE_ASSIMP
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif

namespace {

// A gently waved grid with normals, texture coordinates and two materials
// (a checkerboard of quads), inside a frame; deterministic.
std::string MakeGridFile(int n) {
    // Fixed notation with six decimals gives every float the same textual form.
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(6);
    s << "xof 0303txt 0032\n";
    // The root frame carries an identity transform, so parsing it adds work without moving the
    // mesh.
    s << "Frame Root {\n FrameTransformMatrix {\n  "
         "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
         "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n }\n Mesh Grid {\n";
    // For n = 100 this gives 101 * 101 = 10201 vertices and 10000 quads.
    const int verts = (n + 1) * (n + 1);
    s << "  " << verts << ";\n";
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            // Heights lie in 0..0.25 * 16/17. For example, x = 1, z = 1 gives 20 % 17 = 3, so h ≈
            // 0.044.
            float h = 0.25f * (float)((x * 7 + z * 13) % 17) / 17.0f;
            // Every list in the file ends its last entry with ";;" and separates the others with
            // ";,". The same pattern recurs below.
            s << "  " << (float)x << ";" << h << ";" << (float)z << (z == n && x == n ? ";;\n" : ";,\n");
        }
    s << "  " << n * n << ";\n";
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Corner a is (x, z), a + n + 1 is the same x one row on, and a + 1 is the next x. For
            // n = 100, the first quad is 0,101,102,1.
            int a = z * (n + 1) + x;
            s << "  4;" << a << "," << a + n + 1 << "," << a + n + 2 << "," << a + 1
              << (z == n - 1 && x == n - 1 ? ";;\n" : ";,\n");
        }
    s << "  MeshNormals {\n   " << verts << ";\n";
    for (int i = 0; i < verts; ++i) {
        // Normals are (t, 1, -t) with t cycling through 0..10/110 by vertex index.
        float t = (float)(i % 11) / 110.0f;
        s << "   " << t << ";" << 1.0f << ";" << -t << (i == verts - 1 ? ";;\n" : ";,\n");
    }
    // The normal faces repeat the position faces index for index.
    s << "   " << n * n << ";\n";
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            int a = z * (n + 1) + x;
            s << "   4;" << a << "," << a + n + 1 << "," << a + n + 2 << "," << a + 1
              << (z == n - 1 && x == n - 1 ? ";;\n" : ";,\n");
        }
    s << "  }\n  MeshTextureCoords {\n   " << verts << ";\n";
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            s << "   " << (float)x / n << ";" << (float)z / n << (z == n && x == n ? ";;\n" : ";,\n");
    // Lists two materials and one index per quad, alternating as (x + z) & 1 to form a
    // checkerboard.
    s << "  }\n  MeshMaterialList {\n   2;\n   " << n * n << ";\n";
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            s << "   " << ((x + z) & 1) << (z == n - 1 && x == n - 1 ? ";;\n" : ",\n");
    s << "   Material { 0.8;0.8;0.8;1.0;; 8.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; TextureFilename { \"grass.png\"; "
         "} }\n";
    s << "   Material { 0.3;0.6;0.3;1.0;; 8.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; }\n  }\n }\n}\n";
    return s.str();
}

const std::string& GridPath() {
    // The lambda runs on the first call only and writes a 100 x 100 grid to a fixed path. Later
    // calls return that path without rewriting it.
    static const std::string path = [] {
        std::string p = "/tmp/drivegame_bench_grid.x";
        std::ofstream(p, std::ios::binary) << MakeGridFile(100);
        return p;
    }();
    return path;
}

// Returns the triangle count, or 0 if reading, parsing or triangulating fails. The read is capped
// at 256u << 20 bytes, which is 256 MiB.
size_t LoadOurs(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!d3dx9::ReadWholeFile(path.c_str(), 256u << 20, bytes, error)) return 0;
    xfile::Scene scene;
    xfile::TriangleMesh mesh;
    if (!xfile::Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), scene, error) ||
        !xfile::Triangulate(scene, mesh, error))
        return 0;
    return mesh.indices.size() / 3;
}

#ifdef DRIVEGAME_HAVE_ASSIMP
size_t LoadAssimp(const std::string& path) {
    Assimp::Importer importer;
    // aiProcess_Triangulate splits each quad into two triangles, so the face sum is comparable to
    // LoadOurs' triangle count: 20000 for this grid.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene) return 0;
    size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
    return faces;
}
#endif

void BM_XLoadOurs(benchmark::State& state) {
    const std::string& path = GridPath();
    for (auto _ : state) benchmark::DoNotOptimize(LoadOurs(path));
    // Opening at the end makes tellg give the file size for the byte rate.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.tellg());
}
BENCHMARK(BM_XLoadOurs)->Unit(benchmark::kMillisecond);

#ifdef DRIVEGAME_HAVE_ASSIMP
void BM_XLoadAssimp(benchmark::State& state) {
    const std::string& path = GridPath();
    for (auto _ : state) benchmark::DoNotOptimize(LoadAssimp(path));
}
BENCHMARK(BM_XLoadAssimp)->Unit(benchmark::kMillisecond);

// Both loaders on the same file in every iteration; "assimp_over_ours" > 1
// means ours is faster.
void BM_XLoadRatio(benchmark::State& state) {
    const std::string& path = GridPath();
    using Clock = std::chrono::steady_clock;
    double ours = 0, assimp = 0;
    size_t oursFaces = 0, assimpFaces = 0;
    // Both loads share t1, so each iteration's two spans add up to one back-to-back interval.
    for (auto _ : state) {
        auto t0 = Clock::now();
        oursFaces = LoadOurs(path);
        auto t1 = Clock::now();
        assimpFaces = LoadAssimp(path);
        auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        assimp += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    // Only the last iteration's counts are compared, and a zero count from our loader also counts
    // as a failure.
    if (oursFaces == 0 || oursFaces != assimpFaces)
        state.SkipWithError("the loaders disagree on the face count");
    const double n = (double)state.iterations();
    state.counters["ours_ms"] = ours / n;
    state.counters["assimp_ms"] = assimp / n;
    // The ratio reads 0 instead of dividing by zero when our total time is 0.
    state.counters["assimp_over_ours"] = ours > 0 ? assimp / ours : 0;
    state.counters["faces"] = (double)oursFaces;
}
BENCHMARK(BM_XLoadRatio)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
