// What hostile PNG and JPEG files cost, each against an ordinary file of its
// format and of about the same size, in the same run:
// - BM_HostileImage/<class>: one class of tools/hostile/image_files.h, its
//   file decoded as D3DXCreateTextureFromFileA decodes it, then a noisy
//   photograph-like picture of the same format and size. "hostile_ms" and
//   "ordinary_ms" are their times, "hostile_over_ordinary" the ratio,
//   "*_peak_mb" what one decode adds to the resident size at its peak,
//   "refused" whether the hostile file is refused, "scans" and "mcus" the
//   JPEG scans it begins and their work, "lines" the lines one load of it
//   through D3DXCreateTextureFromFileA prints.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/bench_files.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/d3dx9_image.h"
#include "platform/win32/report_lines.h"
#include "tools/hostile/hostile_common.h"
#include "tools/hostile/image_files.h"

namespace {

using namespace benchfiles;

struct Pair {
    std::string hostile, ordinary;
};

const Pair& FilesOf(const hostile::ImageClass& c) {
    static std::map<std::string, Pair> made;
    Pair& pair = made[c.name];
    if (pair.hostile.empty()) {
        pair.hostile = c.make();
        pair.ordinary = hostile::OrdinaryImageLike(pair.hostile, pair.hostile.size());
    }
    return pair;
}

bool Decode(const std::string& file) {
    d3dx9::DecodedImage image;
    std::string error;
    return d3dx9::DecodeImage(reinterpret_cast<const unsigned char*>(file.data()), file.size(), image, error);
}

// Lines printed by one load of the file, as the game loads a texture.
double LinesOfOneLoad(const std::string& file, const char* name) {
    static IDirect3DDevice9* device = d3d9test::CreateDevice(d3d9::Backend::Recording);
    const bool png = file.compare(1, 3, "PNG") == 0;
    const std::string path = Scratch(std::string(name) + (png ? ".png" : ".jpg"));
    if (!device || !hostile::WriteFile(path, file)) return -1;
    reports::Flush();
    const uint64_t before = reportstest::GetCounters().printed;
    IDirect3DTexture9* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) texture->Release();
    reports::Flush();
    return (double)(reportstest::GetCounters().printed - before);
}

void BM_HostileImage(benchmark::State& state, const hostile::ImageClass* c) {
    d3d9::SetBackend(d3d9::Backend::Recording);
    const Pair& files = FilesOf(*c);
    if (files.hostile.empty() || files.ordinary.empty()) return state.SkipWithError("a file was not made");
    const bool decoded =
        TimeAgainstOrdinary(state, [&] { return Decode(files.hostile); }, [&] { return Decode(files.ordinary); });
    state.counters["hostile_mb"] = (double)files.hostile.size() / (1 << 20);
    state.counters["ordinary_mb"] = (double)files.ordinary.size() / (1 << 20);
    state.counters["refused"] = decoded ? 0 : 1;
    d3dx9::ResetImageCounters();
    state.counters["hostile_peak_mb"] = PeakMb([&] { return Decode(files.hostile) || true; });
    const d3dx9::ImageCounters costs = d3dx9::GetImageCounters();
    state.counters["scans"] = (double)costs.jpegScans;
    state.counters["mcus"] = (double)costs.jpegMcus;
    state.counters["ordinary_peak_mb"] = PeakMb([&] { return Decode(files.ordinary); });
    state.counters["lines"] = LinesOfOneLoad(files.hostile, c->name);
}

const bool g_registered = [] {
    for (const hostile::ImageClass& c : hostile::ImageClasses())
        benchmark::RegisterBenchmark((std::string("BM_HostileImage/") + c.name).c_str(), BM_HostileImage, &c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    return true;
}();

}  // namespace
