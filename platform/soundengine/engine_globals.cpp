// Shared engine state, the call record, failure injection and text helpers.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/soundengine/engine_internal.h"
#include "platform/win32/report_lines.h"
#include "platform/win32/win_assert.h"

namespace {

void DefaultAssertHook(const char* expression, const char* file, int line) {
    ReportAssertion(expression, file, line);
}

}  // namespace

// Starts as a hook that hands each assertion's expression, file and line to ReportAssertion; other
// code may assign a different hook.
AkAssertHook g_pAssertHook = DefaultAssertHook;

namespace soundengine {

std::recursive_mutex& EngineMutex() {
    static std::recursive_mutex* mutex = new std::recursive_mutex;  // outlives static teardown
    return *mutex;
}

Globals& GetGlobals() {
    // Allocated once and never freed, like the mutex above, so code that runs while statics are
    // torn down still finds the state.
    static Globals* globals = new Globals;
    return *globals;
}

// Formats nothing unless a record or an observer wants the line; vsnprintf cuts anything longer
// than 511 bytes, so each recorded line fits the buffer.
void Trace(const char* format, ...) {
    Globals& g = GetGlobals();
    if (!g.recordCalls && !g.callObserver) return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (g.recordCalls) g.calls.emplace_back(buffer);
    if (g.callObserver) g.callObserver(buffer);
}

// An exact, case-sensitive match against each name a test listed, scanned in order.
bool ShouldFail(const char* call) {
    for (const std::string& name : GetGlobals().failures)
        if (name == call) return true;
    return false;
}

namespace {

void ReportLine(const char* place, const char* format, va_list args) {
    // The line is made whole here, one byte past the bound of a printed line, so that it
    // is cut where the report lines cut it, at a character, in each place it goes.
    constexpr char kPrefix[] = "sound: ";
    constexpr size_t kPrefixBytes = sizeof kPrefix - 1;
    char line[reports::kLineBytes + 2];
    std::memcpy(line, kPrefix, kPrefixBytes);
    std::vsnprintf(line + kPrefixBytes, sizeof line - kPrefixBytes, format, args);
    const size_t size = std::strlen(line);
    // KeptBytes decides how much of the whole line a printed line keeps; when it keeps less, the
    // cut mark follows what is kept in the last error and on stderr.
    const size_t keep = reports::KeptBytes(line, size);
    const char* mark = keep < size ? reports::kCutMark : "";
    try {
        reports::Line(std::string(kPrefix) + place, std::string(line, size));
        // The last error drops the "sound: " prefix but keeps the same cut, so it reads as the
        // printed line does.
        GetGlobals().lastError = std::string(line + kPrefixBytes, keep - kPrefixBytes) + mark;
    } catch (const std::bad_alloc&) {
        // Often the very thing reported; the line goes out as it is.
        std::fprintf(stderr, "%.*s%s\n", (int)keep, line, mark);
    }
}

}  // namespace

void Report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The format names the place: one kind of report collapses however many files it names.
    ReportLine(format, format, args);
    va_end(args);
}

void ReportAt(const char* place, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportLine(place, format, args);
    va_end(args);
}

uint64_t NowMicroseconds() {
    Globals& g = GetGlobals();
    // A test's clock, when set, replaces the steady clock, so timings in tests follow the test.
    if (g.clock) return g.clock();
    using namespace std::chrono;
    return (uint64_t)duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string ToUtf8(const AkOSChar* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) {
        uint32_t c = (uint32_t)*text;
        // Surrogate halves and values past U+10FFFF become U+FFFD; for example 0xE9 takes the
        // two-byte branch as 0xC3 0xA9.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring FromUtf8(const char* text) {
    std::wstring out;
    if (!text) return out;
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        uint32_t c = *p;
        // The lead byte gives the count of continuation bytes: 110xxxxx one, 1110xxxx two,
        // 11110xxx three; a stray continuation byte or 0xF8 and above becomes one U+FFFD.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out += (wchar_t)0xFFFD;
            ++p;
            continue;
        }
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // A bad byte, the terminating NUL included, ends the sequence without being consumed,
            // so it is read again as a lead and the loop never reads past the string's end.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        out += ok ? (wchar_t)c : (wchar_t)0xFFFD;
    }
    return out;
}

// For example, -6 dB gives about 0.501 and 0 dB gives 1.
float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace soundengine
