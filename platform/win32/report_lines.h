// Lines the program prints to stderr about bad data and failed calls. A data
// file can make one place report thousands of times (every material of a
// model naming one missing texture, every play of a bank naming one missing
// file), so each place shows only the first few lines of a burst; the rest
// are counted and summed up in one line when the reports are flushed.
//
// A place is a short fixed string naming where the report comes from (a
// function, a source line); the lines it prints are what the user reads.
// A burst of a place ends once the place has been quiet for a while, so a
// later, unrelated failure of the same place is shown in full again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reports {

// Different lines of a burst shown in full; the rest, and any line the
// burst has already shown, are counted. Enough for every file of the game's
// own data to be named when the whole data folder is missing.
constexpr int kShownPerBurst = 20;
// A place quiet for this long starts a new burst.
constexpr uint64_t kQuietMicroseconds = 2000000;

// Prints `text` (one line, no newline) for `place`, or counts it when the
// place's burst has shown its lines.
void Line(const std::string& place, const std::string& text);
void Linef(const std::string& place, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints, for each place with lines held back since its last count line,
// "<place>: N more like this not shown". Within one burst a count line is
// printed only once the held lines reach the number already counted, so a
// place that reports every frame prints a handful of count lines, not one
// per frame. Cheap when nothing is held. The message loop calls it; loaders
// call it when they finish; it runs once more at exit.
void Flush();

}  // namespace reports

namespace reportstest {

struct Counters {
    uint64_t printed = 0;  // lines written to stderr, count lines included
    uint64_t held = 0;     // lines counted instead of printed
};
Counters GetCounters();

// Forgets every place's burst and zeroes the counters.
void Reset();

// Replaces the clock that ends bursts (microseconds); empty restores it.
void SetClock(std::function<uint64_t()> clock);

// Lines printed since the last call, oldest first (at most the newest 4096).
std::vector<std::string> TakePrinted();

}  // namespace reportstest
