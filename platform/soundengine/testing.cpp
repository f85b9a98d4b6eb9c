/*
 * Test hooks into the sound engine's shared globals. Each hook except the memory and file ones
 * takes the engine mutex, then either sets a field the engine reads (requested output, clock,
 * failure list, call recording, observer) or copies a snapshot out of the live engine's objects,
 * voices and events. With no engine, queries return empty, zero, false or Output::Null. The memory
 * and file counters are atomics and are read without the lock. Reset puts every hook field back to
 * its default and restores the memory limit.
 */
#include "platform/soundengine/decoder.h"
#include "platform/soundengine/engine_internal.h"
#include "platform/soundengine/output.h"

namespace soundtest {

using namespace soundengine;

namespace {
// Returning the lock_guard by value relies on C++17 guaranteed copy elision, since lock_guard
// cannot be copied. The mutex is recursive, so a thread that already holds it does not deadlock
// here.
std::lock_guard<std::recursive_mutex> Lock() { return std::lock_guard<std::recursive_mutex>(EngineMutex()); }
}  // namespace

void SetOutput(Output output) {
    auto lock = Lock();
    GetGlobals().requestedOutput = output;
}

Output ActiveOutput() {
    auto lock = Lock();
    Engine* e = GetGlobals().engine;
    return e ? e->output->Kind() : Output::Null;
}

bool RenderLoopback(float* out, int frames) {
    auto lock = Lock();
    Engine* e = GetGlobals().engine;
    // Short-circuits, so a missing engine or a null buffer gives false without rendering.
    return e && out && e->output->RenderLoopback(out, frames);
}

int LoopbackRate() {
    auto lock = Lock();
    Engine* e = GetGlobals().engine;
    return e ? e->output->Rate() : 0;
}

void SetClock(std::function<uint64_t()> microseconds) {
    auto lock = Lock();
    GetGlobals().clock = std::move(microseconds);
}

void SetFailures(std::vector<std::string> calls) {
    auto lock = Lock();
    GetGlobals().failures = std::move(calls);
}

void RecordCalls(bool on) {
    auto lock = Lock();
    GetGlobals().recordCalls = on;
    // Turning recording off also discards calls already recorded; turning it on keeps them.
    if (!on) GetGlobals().calls.clear();
}

void SetCallObserver(std::function<void(const std::string&)> observer) {
    auto lock = Lock();
    GetGlobals().callObserver = std::move(observer);
}

std::vector<std::string> TakeCalls() {
    auto lock = Lock();
    std::vector<std::string> calls;
    // The swap leaves the global list empty, so each recorded call is handed out once.
    calls.swap(GetGlobals().calls);
    return calls;
}

std::vector<ObjectInfo> Objects() {
    auto lock = Lock();
    std::vector<ObjectInfo> out;
    if (Engine* e = GetGlobals().engine) {
        for (const auto& [id, obj] : e->objects)
            out.push_back({id, std::string(obj.name.data(), obj.name.size()), obj.positioned, obj.transform});
    }
    return out;
}

bool LastPosition(AkGameObjectID id, AkTransform* out) {
    auto lock = Lock();
    Engine* e = GetGlobals().engine;
    if (!e) return false;
    auto it = e->objects.find(id);
    if (it == e->objects.end() || !it->second.positioned) return false;
    // A null out only tests whether the object has a recorded position.
    if (out) *out = it->second.transform;
    return true;
}

std::vector<AkGameObjectID> DefaultListeners() {
    auto lock = Lock();
    Engine* e = GetGlobals().engine;
    if (!e) return {};
    return std::vector<AkGameObjectID>(e->defaultListeners.begin(), e->defaultListeners.end());
}

std::vector<VoiceInfo> Voices() {
    auto lock = Lock();
    std::vector<VoiceInfo> out;
    if (Engine* e = GetGlobals().engine) {
        for (const Voice& v : e->voices)
            out.push_back(
                {v.playingID, v.eventID, v.gameObj, std::string(v.file.data(), v.file.size()), v.loop});
    }
    return out;
}

std::vector<AkPlayingID> PlayingEvents() {
    auto lock = Lock();
    std::vector<AkPlayingID> out;
    if (Engine* e = GetGlobals().engine)
        for (const PlayingEvent& p : e->events) out.push_back(p.playingID);
    return out;
}

MemoryStats Memory() {
    mem::Counters& c = mem::GetCounters();
    return {c.allocCalls.load(),       c.freeCalls.load(),      c.virtualAllocCalls.load(),
            c.virtualFreeCalls.load(), c.bytesInUse.load(),     c.virtualBytesInUse.load(),
            c.decoderBytes.load(),     c.decodersOpened.load(), c.decodersOpen.load(),
            c.peakInUse.load()};
}

void ResetMemoryPeak() {
    mem::Counters& c = mem::GetCounters();
    // The peak restarts from the current total, e.g. 1000 bytes in use plus 200 decoder bytes
    // gives a peak of 1200.
    c.peakInUse = c.bytesInUse + c.decoderBytes;
}

FileStats Files() {
    mem::Counters& c = mem::GetCounters();
    return {c.fileOpens.load(), c.fileBytesRead.load()};
}

size_t MaxVoices() { return kMaxVoices; }

size_t MaxFilesCheckedAtLoad() { return kMaxFilesCheckedAtLoad; }

void SetMemoryLimit(uint64_t bytes) {
    auto lock = Lock();
    Engine* e = GetGlobals().engine;
    // A limit of 0 means restore the engine's budget, or 0 when there is no engine.
    mem::SetLimit(bytes ? bytes : e ? e->budget : 0);
}

int RenderCount() {
    auto lock = Lock();
    Engine* e = GetGlobals().engine;
    return e ? e->renderCount : 0;
}

std::string LastError() {
    auto lock = Lock();
    return GetGlobals().lastError;
}

void Reset() {
    auto lock = Lock();
    Globals& g = GetGlobals();
    g.requestedOutput = Output::Auto;
    g.clock = nullptr;
    g.failures.clear();
    g.recordCalls = false;
    g.calls.clear();
    g.callObserver = nullptr;
    g.lastError.clear();
    mem::SetLimit(g.engine ? g.engine->budget : 0);
}

}  // namespace soundtest
