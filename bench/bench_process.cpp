// Whole programs, each in a process of its own, started the way a player
// starts them, beside a reference program measured in the same run:
// - BM_ColdStart: exec to the first presented frame. The game against
//   bench_reference_gl first-frame (an SDL window, a GL 2.1 context, a clear
//   and a swap), alternating, after one untimed pair that fills the page
//   cache; median and range of each.
// - BM_TitleCpuShare: the game left on its title screen, then the
//   reference's sleeping loop (a clear, one textured quad, a swap, a sleep
//   to the next 16 ms deadline), each watched for 10 s after a warm-up: the
//   main thread's share of a core (its on-CPU time from /proc), presents
//   per second, and the median and 99th percentile of the intervals
//   between presents.
// Presents are timed by a preloaded probe (reference/present_probe.cpp) that
// writes the moment each SDL_GL_SwapWindow returns to a pipe read here.
// Run from the repository root (the game reads data/ from there), on a
// display; DRIVEGAME_BENCH_PROGRAM names another build of the game to
// measure instead of this one's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_stats.h"

extern char** environ;

namespace {

using benchstats::Median;
using benchstats::Percentile;

constexpr int kColdRuns = 12;
constexpr double kWarmUpS = 2.0;  // the title's particle pools fill in about 1.5 s
constexpr double kWatchS = 10.0;
constexpr int64_t kFirstPresentTimeoutNs = 30'000'000'000;

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::string GameProgram() {
    const char* other = std::getenv("DRIVEGAME_BENCH_PROGRAM");
    return other && *other ? other : DRIVEGAME_PROGRAM;
}

// A program under the probe, and the pipe its presents arrive on.
class Child {
public:
    bool Start(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
        }
        env.push_back(std::string("LD_PRELOAD=") + BENCH_PRESENT_PROBE);
        env.push_back("DRIVEGAME_PRESENT_FD=" + std::to_string(fds[1]));
        env.push_back("DRIVEGAME_NO_DIALOGS=1");
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
        if (failed) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    // Present times (CLOCK_MONOTONIC ns) that arrive before `until`; false
    // once the program has ended.
    bool Read(int64_t until, std::vector<int64_t>* presents) {
        for (;;) {
            const int64_t left = until - NowNs();
            if (left <= 0) return true;
            pollfd p = {m_fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, 1000)));
            if (ready <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0) return false;
            m_partial.append(buffer, static_cast<size_t>(got));
            size_t end;
            while ((end = m_partial.find('\n')) != std::string::npos) {
                if (presents) presents->push_back(std::atoll(m_partial.substr(0, end).c_str()));
                m_partial.erase(0, end + 1);
            }
        }
    }

    // The first present, or -1 when none came in time.
    int64_t FirstPresent() {
        std::vector<int64_t> presents;
        const int64_t until = NowNs() + kFirstPresentTimeoutNs;
        while (presents.empty() && NowNs() < until) {
            if (!Read(std::min(until, NowNs() + 10'000'000), &presents)) break;
        }
        return presents.empty() ? -1 : presents.front();
    }

    // CPU time of the main thread so far.
    int64_t MainThreadCpuNs() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/schedstat");
        long long ns = -1;
        in >> ns;
        return ns;
    }

    // Asks the program to end as the session would (SIGTERM), and waits.
    void Stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            const int64_t until = NowNs() + 10'000'000'000;
            int status = 0;
            while (waitpid(m_pid, &status, WNOHANG) == 0) {
                if (NowNs() > until) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, &status, 0);
                    break;
                }
                Read(NowNs() + 10'000'000, nullptr);  // keep the pipe from filling up
            }
            m_pid = -1;
        }
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

    ~Child() { Stop(); }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_partial;
};

// Milliseconds from exec to the first present, or -1.
double ToFirstPresent(const std::vector<std::string>& args) {
    Child child;
    const int64_t start = NowNs();
    if (!child.Start(args)) return -1;
    const int64_t first = child.FirstPresent();
    child.Stop();
    return first < 0 ? -1 : static_cast<double>(first - start) / 1e6;
}

bool CanRun(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display");
        return false;
    }
    if (access("data", F_OK) != 0) {
        state.SkipWithError("run from the repository root");
        return false;
    }
    return true;
}

void BM_ColdStart(benchmark::State& state) {
    if (!CanRun(state)) return;
    const std::vector<std::string> game = {GameProgram()};
    const std::vector<std::string> bare = {BENCH_REFERENCE_GL, "first-frame"};
    for (auto _ : state) {
        std::vector<double> gameMs, bareMs;
        for (int run = 0; run <= kColdRuns; ++run) {
            const double g = ToFirstPresent(game);
            const double b = ToFirstPresent(bare);
            if (g < 0 || b < 0) {
                state.SkipWithError(g < 0 ? "the game presented nothing" : "the reference presented nothing");
                return;
            }
            if (run == 0) continue;
            gameMs.push_back(g);
            bareMs.push_back(b);
        }
        state.SetIterationTime(Median(gameMs) / 1e3);
        state.counters["runs"] = kColdRuns;
        state.counters["program_ms"] = Median(gameMs);
        state.counters["program_min_ms"] = *std::min_element(gameMs.begin(), gameMs.end());
        state.counters["program_max_ms"] = *std::max_element(gameMs.begin(), gameMs.end());
        state.counters["bare_ms"] = Median(bareMs);
        state.counters["bare_min_ms"] = *std::min_element(bareMs.begin(), bareMs.end());
        state.counters["bare_max_ms"] = *std::max_element(bareMs.begin(), bareMs.end());
        state.counters["program_over_bare"] = Median(gameMs) / Median(bareMs);
    }
}
BENCHMARK(BM_ColdStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Steady {
    double cpuShare = -1;  // of one core
    double presentsPerS = 0;
    double medianMs = 0, p99Ms = 0;
};

Steady Watch(const std::vector<std::string>& args) {
    Steady out;
    Child child;
    if (!child.Start(args)) return out;
    const int64_t first = child.FirstPresent();
    if (first < 0 || !child.Read(first + static_cast<int64_t>(kWarmUpS * 1e9), nullptr)) return out;
    const int64_t cpu0 = child.MainThreadCpuNs(), wall0 = NowNs();
    std::vector<int64_t> presents;
    const bool running = child.Read(wall0 + static_cast<int64_t>(kWatchS * 1e9), &presents);
    const int64_t cpu1 = child.MainThreadCpuNs(), wall1 = NowNs();
    child.Stop();
    if (!running || cpu0 < 0 || cpu1 < cpu0 || presents.size() < 2) return out;
    const double seconds = static_cast<double>(wall1 - wall0) / 1e9;
    std::vector<double> intervals;
    for (size_t i = 1; i < presents.size(); ++i)
        intervals.push_back(static_cast<double>(presents[i] - presents[i - 1]) / 1e6);
    out.cpuShare = static_cast<double>(cpu1 - cpu0) / 1e9 / seconds;
    out.presentsPerS = static_cast<double>(presents.size()) / seconds;
    out.medianMs = Median(intervals);
    out.p99Ms = Percentile(intervals, 99);
    return out;
}

void BM_TitleCpuShare(benchmark::State& state) {
    if (!CanRun(state)) return;
    for (auto _ : state) {
        const Steady game = Watch({GameProgram()});
        const Steady loop = Watch({BENCH_REFERENCE_GL, "loop"});
        if (game.cpuShare < 0 || loop.cpuShare < 0) {
            state.SkipWithError(game.cpuShare < 0 ? "the game did not run its title screen"
                                                  : "the reference loop did not run");
            return;
        }
        state.SetIterationTime(kWatchS);
        state.counters["program_cpu_pct"] = 100 * game.cpuShare;
        state.counters["program_presents_per_s"] = game.presentsPerS;
        state.counters["program_median_interval_ms"] = game.medianMs;
        state.counters["program_p99_interval_ms"] = game.p99Ms;
        state.counters["loop_cpu_pct"] = 100 * loop.cpuShare;
        state.counters["loop_presents_per_s"] = loop.presentsPerS;
        state.counters["loop_median_interval_ms"] = loop.medianMs;
        state.counters["loop_p99_interval_ms"] = loop.p99Ms;
        state.counters["cpu_over_loop"] = game.cpuShare / loop.cpuShare;
    }
}
BENCHMARK(BM_TitleCpuShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
