#include "platform/win32/report_lines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Place {
    int shown = 0;             // lines printed in this burst
    std::vector<size_t> texts; // hashes of the lines printed in this burst
    uint64_t last = 0;         // when the place last reported
    uint64_t held = 0;         // lines held back since the last count line
    uint64_t counted = 0;      // lines already summed up by count lines in this burst
};

// Places are fixed strings, so this stays small; the cap only guards
// against a caller that builds places from data.
constexpr size_t kMaxPlaces = 4096;
constexpr size_t kMaxTaken = 4096;

struct State {
    std::mutex mutex;  // the sound engine reports from its own threads
    std::unordered_map<std::string, Place> places;
    std::atomic<bool> anyHeld{false};
    reportstest::Counters counters;
    std::function<uint64_t()> clock;
    std::deque<std::string> taken;
    bool exitHooked = false;
};

State& S() {
    static State* s = new State();  // outlives every static that reports from its destructor
    return *s;
}

uint64_t Now(State& s) {
    if (s.clock) return s.clock();
    using namespace std::chrono;
    return (uint64_t)duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void Print(State& s, const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    ++s.counters.printed;
    if (s.taken.size() >= kMaxTaken) s.taken.pop_front();
    s.taken.push_back(line);
}

void PrintCount(State& s, const std::string& place, Place& p) {
    Print(s, place + ": " + std::to_string(p.held) + " more like this not shown");
    p.counted += p.held;
    p.held = 0;
}

void FlushLocked(State& s, bool force) {
    if (!s.anyHeld.load(std::memory_order_relaxed)) return;
    bool stillHeld = false;
    for (auto& [place, p] : s.places) {
        if (p.held == 0) continue;
        if (force || p.held >= p.counted) {
            PrintCount(s, place, p);
        } else {
            stillHeld = true;
        }
    }
    s.anyHeld.store(stillHeld, std::memory_order_relaxed);
}

void FlushAtExit() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    FlushLocked(s, true);
}

}  // namespace

namespace reports {

void Line(const std::string& place, const std::string& text) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const uint64_t now = Now(s);
    if (s.places.size() >= kMaxPlaces && s.places.find(place) == s.places.end()) {
        FlushLocked(s, true);
        s.places.clear();
    }
    Place& p = s.places[place];
    if (p.shown > 0 && now - p.last >= kQuietMicroseconds) {
        if (p.held > 0) PrintCount(s, place, p);
        p = Place();
    }
    p.last = now;
    const size_t hash = std::hash<std::string>()(text);
    const bool repeat = std::find(p.texts.begin(), p.texts.end(), hash) != p.texts.end();
    if (!repeat && p.shown < kShownPerBurst) {
        ++p.shown;
        p.texts.push_back(hash);
        Print(s, text);
        return;
    }
    ++p.held;
    ++s.counters.held;
    s.anyHeld.store(true, std::memory_order_relaxed);
    if (!s.exitHooked) {
        s.exitHooked = true;
        std::atexit(FlushAtExit);
    }
}

void Linef(const std::string& place, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Line(place, buffer);
}

void Flush() {
    State& s = S();
    if (!s.anyHeld.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(s.mutex);
    FlushLocked(s, false);
}

}  // namespace reports

namespace reportstest {

Counters GetCounters() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.counters;
}

void Reset() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.places.clear();
    s.counters = Counters();
    s.anyHeld.store(false);
    s.taken.clear();
}

void SetClock(std::function<uint64_t()> clock) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.clock = std::move(clock);
}

std::vector<std::string> TakePrinted() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::string> out(s.taken.begin(), s.taken.end());
    s.taken.clear();
    return out;
}

}  // namespace reportstest
