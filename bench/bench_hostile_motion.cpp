// What a hostile motion script costs against a well-formed one of the same
// size, in the same run:
// - BM_HostileMotion: a figure of 256 parts whose one motion set asks for
//   1,024 keys with no text for them, against a well-formed script of 16
//   parts and as many keys as make it the same size. "hostile_over_ordinary"
//   is the ratio of their load times; "*_peak_mb" what one load adds to the
//   resident size at its peak.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_files.h"
#include "scene/motionmanager.h"
#include "scene/scene.h"
#include "tools/hostile/hostile_common.h"
#include "tools/hostile/motion_files.h"

namespace {

using namespace benchfiles;

bool LoadMotion(const std::string& path) {
    CMotionManager::Load(path);
    CMotionManager::ReleaseAll();
    CScene::ReleaseAll();
    return true;
}

void BM_HostileMotion(benchmark::State& state) {
    const std::string hostileText = hostile::MotionKeysWithoutText(256, 1024);
    int keys = 1;
    while (hostile::MotionWellFormed(16, keys, 1).size() < hostileText.size()) ++keys;
    const std::string hostilePath = Scratch("keys_without_text.txt"), ordinaryPath = Scratch("motion.txt");
    hostile::WriteFile(hostilePath, hostileText);
    hostile::WriteFile(ordinaryPath, hostile::MotionWellFormed(16, keys, 1));
    TimeAgainstOrdinary(state, [&] { return LoadMotion(hostilePath); }, [&] { return LoadMotion(ordinaryPath); });
    state.counters["hostile_kb"] = FileMb(hostilePath) * 1024;
    state.counters["ordinary_kb"] = FileMb(ordinaryPath) * 1024;
    state.counters["hostile_peak_mb"] = PeakMb([&] { return LoadMotion(hostilePath); });
    state.counters["ordinary_peak_mb"] = PeakMb([&] { return LoadMotion(ordinaryPath); });
}
BENCHMARK(BM_HostileMotion)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
