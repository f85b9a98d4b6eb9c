/*
 * Keeps the recording backend's process-wide state in function-local statics: the logged lines,
 * the failures armed per call name, a logging switch and a call counter. Log appends only while
 * logging is on, and CallsNamed filters lines by their leading call name. FailNext arms failures,
 * TakeFailure consumes them, and Reset restores every piece of state. The Format overloads turn
 * Direct3D structs into the brace-and-comma text used in log lines.
 */
#include "platform/d3d9/recording/rec_log.h"

#include <cstdio>
#include <initializer_list>
#include <map>

#include "platform/d3d9/d3d9_backend.h"

namespace {

// A function-local static is created on first use, so it is ready even when called during other
// static initialization.
std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

// "{a,b,c}"
std::string Braced(std::initializer_list<std::string> parts) {
    std::string s(1, '{');
    for (const std::string& part : parts) {
        // A size above 1 means something follows the brace, so later parts get a comma; an empty
        // first part leaves size at 1, so {"", "b"} gives "{b}".
        if (s.size() > 1) s += ',';
        s += part;
    }
    s += '}';
    return s;
}

// One armed entry: skip calls pass first, then count calls fail, and the entry is removed after
// the last failure.
struct Pending {
    int count;
    int skip;  // calls let through before the failures begin
};

std::map<std::string, Pending>& PendingFailures() {
    static std::map<std::string, Pending> failures;
    return failures;
}

bool& LogOn() {
    static bool on = true;
    return on;
}

// Counts only what CountCall reports, which is separate from the log's length; the log stops
// growing while logging is off.
uint64_t& CallCounter() {
    static uint64_t count = 0;
    return count;
}

}  // namespace

namespace d3d9rec {

const std::vector<std::string>& Calls() {
    return LogLines();
}

void ClearCalls() {
    LogLines().clear();
}

std::vector<std::string> CallsNamed(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
        // Matches "name(" exactly, so "Lock" does not select "LockRect(...)" lines.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '(')
            out.push_back(line);
    }
    return out;
}

void FailNext(const std::string& name, int count, int skip) {
    // A non-positive count disarms the name; otherwise the new entry replaces any earlier one, and
    // a negative skip is treated as 0.
    if (count <= 0) {
        PendingFailures().erase(name);
        return;
    }
    // For example, FailNext("Lock", 2, 1) lets the next Lock pass, fails the two after it, and
    // lets later ones pass.
    PendingFailures()[name] = Pending{count, skip > 0 ? skip : 0};
}

void Reset() {
    LogLines().clear();
    PendingFailures().clear();
    LogOn() = true;
    CallCounter() = 0;
}

void SetLogging(bool on) { LogOn() = on; }

uint64_t CallCount() { return CallCounter(); }

void CountCall() { ++CallCounter(); }

bool Logging() { return LogOn(); }

void Log(const std::string& line) {
    // While logging is off, lines are dropped rather than held back.
    if (LogOn()) LogLines().push_back(line);
}

std::string FormatFloat(double value) {
    char buf[48];
    // "%g" keeps six significant digits and drops trailing zeros, so 0.5 prints as 0.5 and 1e-07
    // stays in exponent form.
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

// All 16 values go row by row, separated by spaces: the identity prints [1 0 0 0 0 1 0 0 ...].
std::string Format(const D3DMATRIX& m) {
    std::string s = "[";
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (r || c) s += ' ';
            s += FormatFloat(m.m[r][c]);
        }
    }
    return s + "]";
}

std::string Format(const D3DCOLORVALUE& c) {
    return Braced({FormatFloat(c.r), FormatFloat(c.g), FormatFloat(c.b), FormatFloat(c.a)});
}

std::string Format(const D3DVECTOR& v) {
    return Braced({FormatFloat(v.x), FormatFloat(v.y), FormatFloat(v.z)});
}

std::string Format(const D3DLIGHT9& l) {
    return Braced({Arg(l.Type), Format(l.Diffuse), Format(l.Specular), Format(l.Ambient), Format(l.Position),
                   Format(l.Direction), FormatFloat(l.Range), FormatFloat(l.Falloff),
                   FormatFloat(l.Attenuation0), FormatFloat(l.Attenuation1), FormatFloat(l.Attenuation2),
                   FormatFloat(l.Theta), FormatFloat(l.Phi)});
}

std::string Format(const D3DMATERIAL9& m) {
    return Braced(
        {Format(m.Diffuse), Format(m.Ambient), Format(m.Specular), Format(m.Emissive), FormatFloat(m.Power)});
}

std::string Format(const D3DVIEWPORT9& v) {
    return Braced(
        {Arg(v.X), Arg(v.Y), Arg(v.Width), Arg(v.Height), FormatFloat(v.MinZ), FormatFloat(v.MaxZ)});
}

std::string Format(const D3DPRESENT_PARAMETERS& p) {
    std::string window =
        p.hDeviceWindow ? std::to_string(reinterpret_cast<uintptr_t>(p.hDeviceWindow)) : std::string("null");
    return Braced({Arg(p.BackBufferWidth), Arg(p.BackBufferHeight), Arg(p.BackBufferFormat),
                   Arg(p.BackBufferCount), Arg(p.MultiSampleType), Arg(p.MultiSampleQuality),
                   Arg(p.SwapEffect), window, Arg(p.Windowed), Arg(p.EnableAutoDepthStencil),
                   Arg(p.AutoDepthStencilFormat), Arg(p.Flags), Arg(p.FullScreen_RefreshRateInHz),
                   Arg(p.PresentationInterval)});
}

std::string Format(const RECT& r) {
    return Braced({Arg(r.left), Arg(r.top), Arg(r.right), Arg(r.bottom)});
}

std::string Format(const D3DRECT& r) {
    return Braced({Arg(r.x1), Arg(r.y1), Arg(r.x2), Arg(r.y2)});
}

}  // namespace d3d9rec

namespace d3d9rec::internal {

bool TakeFailure(const std::string& name) {
    auto it = PendingFailures().find(name);
    if (it == PendingFailures().end()) return false;
    // Skips are spent before any failure fires, and a skipped call reports false.
    if (it->second.skip > 0) {
        --it->second.skip;
        return false;
    }
    // The entry is erased once its last failure is taken, so later calls with the same name
    // succeed.
    if (--it->second.count <= 0) PendingFailures().erase(it);
    return true;
}

}  // namespace d3d9rec::internal
