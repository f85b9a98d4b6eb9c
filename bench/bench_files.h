// What the hostile-file benchmarks share: a scratch folder, timing, and the
// resident-size peak that one call adds.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace benchfiles {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A path in the benchmarks' own folder under the system's temporary folder.
inline std::string Scratch(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drivegame_bench_hostile";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

inline double FileMb(const std::string& path) { return (double)std::filesystem::file_size(path) / (1 << 20); }

inline long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

// What `run` adds to the resident size at its peak, in MiB: freed memory goes
// back to the system first, and the kernel's peak mark is reset. -1 when
// `run` returns false.
template <class F>
double PeakMb(F run) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    if (!run()) return -1;
    return (double)(StatusKb("VmHWM:") - before) / 1024;
}

// Times `hostile()` and `ordinary()` back to back in each iteration and sets
// "hostile_ms", "ordinary_ms" (per iteration) and "hostile_over_ordinary".
// The result is what `hostile()` returned last; `ordinary()` must succeed.
template <class H, class O>
bool TimeAgainstOrdinary(benchmark::State& state, H hostile, O ordinary) {
    double hostileMs = 0, ordinaryMs = 0;
    bool result = false, ordinaryOk = true;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        result = hostile();
        const Clock::time_point t1 = Clock::now();
        ordinaryOk = ordinary() && ordinaryOk;
        hostileMs += Ms(t1 - t0);
        ordinaryMs += Ms(Clock::now() - t1);
    }
    if (!ordinaryOk) state.SkipWithError("the ordinary file did not load");
    const double n = (double)state.iterations();
    state.counters["hostile_ms"] = hostileMs / n;
    state.counters["ordinary_ms"] = ordinaryMs / n;
    state.counters["hostile_over_ordinary"] = hostileMs / ordinaryMs;
    return result;
}

}  // namespace benchfiles
