// Lines the program prints to stderr about bad data and failed calls. A data
// file can make one place report thousands of times (every material of a
// model naming one missing texture, every play of a bank naming one missing
// file), so each place shows only the first few lines of a burst; the rest
// are counted and summed up in count lines when the reports are flushed.
//
// A place is a short fixed string naming where the report comes from (a
// function, a source line); the lines it prints are what the user reads.
// A burst of a place ends once the place has been quiet for a while, so a
// later, unrelated failure of the same place is shown in full again. A place
// that is never quiet (one that reports every frame) still shows a line it
// has not shown in the last minute, and sums up what it holds back, within a
// minute; and however it is driven, it prints a few dozen lines a minute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reports {

// Different lines of a burst shown at once; the rest, and any line the
// burst has shown in the last minute, are counted. Enough for every file of
// the game's own data to be named when the whole data folder is missing.
constexpr int kShownPerBurst = 20;
// A place quiet for this long starts a new burst.
constexpr uint64_t kQuietMicroseconds = 2000000;

// The budget of one place. A burst shows at most kShownPerBurst lines of text
// in any minute, and a place at most kLinesPerMinute over all its bursts, so
// that a place starting a burst every few seconds is held to it too. Count
// lines have a budget of their own, besides the one due for held lines a
// minute old.
constexpr uint64_t kMinuteMicroseconds = 60000000;
constexpr int kLinesPerMinute = 30;
constexpr int kCountLinesPerMinute = 8;
// A new line that finds the budget spent waits for it, unless it comes in a
// flood (a flush pass in which its place has shown lines at once): no more
// wait than the budget of a minute can show, so each is shown within a
// minute; beyond them, new lines are counted.
constexpr int kWaitingLines = 10;

// The most bytes of a line's text, however it is printed (at once, after waiting, through
// Linef or the sound engine): a longer line is cut at a character boundary and ends in
// kCutMark, within the bound. A path or a name from a data file can be any length.
constexpr size_t kLineBytes = 1024;
constexpr const char* kCutMark = " [...]";
// How many bytes of `text` (`size` bytes of UTF-8) a printed line keeps: all of them
// within kLineBytes; otherwise room for kCutMark, never splitting a character.
size_t KeptBytes(const char* text, size_t size);

// Prints `text` (one line, no newline) for `place`, or holds it back and
// counts it, or keeps it waiting for the place's budget.
void Line(const std::string& place, const std::string& text);
void Linef(const std::string& place, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints what is due: the waiting lines the budget now allows, and for each
// place with lines held back, "<place>: N more like this not shown". Within
// one burst a count line is printed once the held lines reach the number
// already counted, so a place that reports every frame prints a handful of
// count lines, not one per frame; and in any case once the oldest held line
// is a minute old. It takes no lock when nothing is held or waiting, and
// reads the clock once when nothing is due yet. The message loop calls it;
// loaders call it when they finish; at exit whatever is held or waiting is
// summed up.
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

// Starts or stops keeping the lines printed, for TakePrinted. Only tests read them, so
// the game keeps none; the test programs' main starts keeping them.
void KeepPrinted(bool keep);

// Lines printed since the last call while kept, oldest first (at most the newest 4096).
std::vector<std::string> TakePrinted();

}  // namespace reportstest
