#include "platform/win32/report_lines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using reports::kCountLinesPerMinute;
using reports::kLinesPerMinute;
using reports::kMinuteMicroseconds;
using reports::kShownPerBurst;
using reports::kWaitingLines;

constexpr uint64_t kNever = UINT64_MAX;

// The last N things pushed. Its storage grows as it fills: a place that has printed
// one line costs little, which matters when that line says memory ran out.
template <typename T, int N>
class Ring {
public:
    void Push(const T& x) {
        if (items_.size() < (size_t)N) {
            items_.push_back(x);
        } else {
            items_[next_] = x;
        }
        next_ = (next_ + 1) % N;
    }
    int Size() const { return (int)items_.size(); }
    // The n-th pushed last (1 is the newest); n <= Size().
    const T& Ago(int n) const { return items_[(next_ + items_.size() - n) % items_.size()]; }
    const std::vector<T>& Items() const { return items_; }

private:
    std::vector<T> items_;
    int next_ = 0;
};

struct Shown {
    size_t hash;
    uint64_t at;
};

struct Waiting {
    size_t hash;
    std::string text;
};

struct Place {
    // The last lines of text the place printed. No more than this many are printed in a
    // minute, so every line printed in the last minute is among them.
    Ring<Shown, kLinesPerMinute> shown;
    Ring<uint64_t, kCountLinesPerMinute> counts;  // when the last count lines were printed
    std::vector<Waiting> waiting;                 // new lines waiting for the budget, oldest first
    uint64_t burstStart = 0;
    uint64_t last = 0;            // when the place last reported
    uint64_t held = 0;            // lines held back since the last count line
    uint64_t heldSince = 0;       // when the first of them was reported
    uint64_t counted = 0;         // lines already summed up by count lines in this burst
    uint64_t passShown = kNever;  // the last flush pass in which the place printed a line at once
    uint64_t due = kNever;        // when the place next has something to print
};

// Places are fixed strings, so this stays small; the cap only guards
// against a caller that builds places from data.
constexpr size_t kMaxPlaces = 4096;
constexpr size_t kMaxTaken = 4096;

struct State {
    // Lines may come from any thread: the game reports from its main thread, but the C
    // runtime's fopen refusal reports from whichever thread opens (tests open from threads
    // of their own), and the exit hook runs on the thread that exits.
    std::mutex mutex;
    std::unordered_map<std::string, Place> places;
    // The earliest time any place has something to print; kNever when none has. Read
    // without the lock, so that a flush with nothing held or waiting takes none.
    std::atomic<uint64_t> dueAt{kNever};
    std::atomic<uint64_t> pass{0};  // flushes so far
    reportstest::Counters counters;
    std::function<uint64_t()> clock;
    std::deque<std::string> taken;
    bool keepTaken = false;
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

// Whatever may run out of memory comes before the line is written: a caller that
// catches bad_alloc and writes the line itself then writes it once, not twice.
void Print(State& s, const std::string& line) {
    if (s.keepTaken) {
        if (s.taken.size() >= kMaxTaken) s.taken.pop_front();
        s.taken.push_back(line);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    ++s.counters.printed;
}

// When the place may next print a line of text: a burst shows kShownPerBurst lines
// in a minute, a place kLinesPerMinute over all its bursts.
uint64_t TextFreeAt(const Place& p) {
    uint64_t at = 0;
    if (p.shown.Size() >= kShownPerBurst) {
        const uint64_t t = p.shown.Ago(kShownPerBurst).at;
        if (t >= p.burstStart) at = t + kMinuteMicroseconds;
    }
    if (p.shown.Size() >= kLinesPerMinute)
        at = std::max(at, p.shown.Ago(kLinesPerMinute).at + kMinuteMicroseconds);
    return at;
}

uint64_t CountFreeAt(const Place& p) {
    return p.counts.Size() < kCountLinesPerMinute ? 0
                                                  : p.counts.Ago(kCountLinesPerMinute) + kMinuteMicroseconds;
}

// Whether the place has shown this line in its burst within the last minute, or has it waiting.
bool Known(const Place& p, size_t hash, uint64_t now) {
    for (const Shown& e : p.shown.Items()) {
        if (e.hash == hash && e.at >= p.burstStart && e.at + kMinuteMicroseconds > now) return true;
    }
    for (const Waiting& w : p.waiting)
        if (w.hash == hash) return true;
    return false;
}

void Show(State& s, Place& p, size_t hash, const std::string& text, uint64_t now) {
    p.shown.Push({hash, now});
    Print(s, text);
}

void Hold(State& s, Place& p, uint64_t now) {
    if (p.held == 0) p.heldSince = now;
    ++p.held;
    ++s.counters.held;
}

void PrintCount(State& s, const std::string& place, Place& p, uint64_t now) {
    const std::string line = place + ": " + std::to_string(p.held) + " more like this not shown";
    p.counts.Push(now);
    Print(s, line);
    p.counted += p.held;
    p.held = 0;
}

// Prints the waiting lines whose budget has come, oldest first.
void Release(State& s, Place& p, uint64_t now) {
    while (!p.waiting.empty() && TextFreeAt(p) <= now) {
        Show(s, p, p.waiting.front().hash, p.waiting.front().text, now);
        p.waiting.erase(p.waiting.begin());
    }
}

// Held lines are summed up once they match those already counted in the burst (so a
// place reporting every frame prints a count line a handful of times, not every frame),
// while the count lines' budget lasts; and in any case once they are a minute old.
bool CountDue(const Place& p, uint64_t now) {
    if (p.held == 0) return false;
    if (now >= p.heldSince + kMinuteMicroseconds) return true;
    return p.held >= p.counted && CountFreeAt(p) <= now;
}

uint64_t Due(const Place& p) {
    uint64_t due = kNever;
    if (!p.waiting.empty()) due = TextFreeAt(p);
    if (p.held > 0) {
        due = std::min(due, p.heldSince + kMinuteMicroseconds);
        if (p.held >= p.counted) due = std::min(due, CountFreeAt(p));
    }
    return due;
}

void Schedule(State& s, Place& p) {
    p.due = Due(p);
    if (p.due < s.dueAt.load(std::memory_order_relaxed)) s.dueAt.store(p.due, std::memory_order_relaxed);
}

// At exit, or when the places are forgotten: what is held or waiting is summed up now.
void SumUpAll(State& s) {
    for (auto& [place, p] : s.places) {
        p.held += p.waiting.size();
        s.counters.held += p.waiting.size();
        p.waiting.clear();
        if (p.held > 0) PrintCount(s, place, p, 0);
        p.due = kNever;
    }
    s.dueAt.store(kNever, std::memory_order_relaxed);
}

void FlushAtExit() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    SumUpAll(s);
}

}  // namespace

namespace reports {

size_t KeptBytes(const char* text, size_t size) {
    if (size <= kLineBytes) return size;
    size_t keep = kLineBytes - std::strlen(kCutMark);
    // A continuation byte at the cut belongs to a character begun at most 3 bytes before.
    for (int back = 0; back < 3 && ((unsigned char)text[keep] & 0xC0) == 0x80; ++back) --keep;
    return keep;
}

void Line(const std::string& place, const std::string& whole) {
    // Cut before anything else, so that what is compared, kept waiting and printed is the
    // same line, and a line costs the same however long a path a data file gave it.
    const size_t keep = KeptBytes(whole.data(), whole.size());
    const std::string cut = keep < whole.size() ? whole.substr(0, keep) + kCutMark : std::string();
    const std::string& text = keep < whole.size() ? cut : whole;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.exitHooked) {
        s.exitHooked = true;
        std::atexit(FlushAtExit);
    }
    const uint64_t now = Now(s);
    if (s.places.size() >= kMaxPlaces && s.places.find(place) == s.places.end()) {
        SumUpAll(s);
        s.places.clear();
    }
    Place& p = s.places[place];
    if (now - p.last >= kQuietMicroseconds) {
        // A new burst: what the last one held is summed up first, if the budget allows;
        // otherwise it is summed up within a minute like any held line.
        if (p.held > 0 && (CountFreeAt(p) <= now || now >= p.heldSince + kMinuteMicroseconds))
            PrintCount(s, place, p, now);
        p.burstStart = now;
        p.counted = 0;
    }
    p.last = now;
    // Lines that waited for the budget go before a new line.
    Release(s, p, now);
    const size_t hash = std::hash<std::string>()(text);
    const uint64_t pass = s.pass.load(std::memory_order_relaxed);
    if (Known(p, hash, now)) {
        Hold(s, p, now);
    } else if (p.waiting.empty() && TextFreeAt(p) <= now) {
        Show(s, p, hash, text, now);
        p.passShown = pass;
    } else if (p.passShown != pass && p.waiting.size() < (size_t)kWaitingLines) {
        // A new line while the budget is spent waits for it. One that comes in a pass that
        // has shown lines at once is part of a flood: its first lines and a count sum it up.
        p.waiting.push_back({hash, text});
    } else {
        Hold(s, p, now);
    }
    Schedule(s, p);
}

void Linef(const std::string& place, const char* format, ...) {
    // One byte past the bound, so that Line sees a longer line and cuts it where it may.
    char buffer[kLineBytes + 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Line(place, buffer);
}

void Flush() {
    State& s = S();
    s.pass.fetch_add(1, std::memory_order_relaxed);
    if (s.dueAt.load(std::memory_order_relaxed) == kNever) return;
    std::lock_guard<std::mutex> lock(s.mutex);
    const uint64_t now = Now(s);
    if (now < s.dueAt.load(std::memory_order_relaxed)) return;
    uint64_t next = kNever;
    for (auto& [place, p] : s.places) {
        if (p.due <= now) {
            Release(s, p, now);
            if (CountDue(p, now)) PrintCount(s, place, p, now);
            p.due = Due(p);
        }
        next = std::min(next, p.due);
    }
    s.dueAt.store(next, std::memory_order_relaxed);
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
    s.dueAt.store(kNever);
    s.taken.clear();
}

void KeepPrinted(bool keep) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.keepTaken = keep;
    if (!keep) s.taken.clear();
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
