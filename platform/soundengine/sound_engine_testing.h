// Hooks that tests use to drive and observe the sound engine without a
// sound card: the output to use, a replaceable clock for the null output,
// failures on purpose, a log of the calls made into the engine, and what
// the engine holds (objects, positions, voices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/soundengine/sound_engine_types.h"

namespace soundtest {

enum class Output {
    Auto,      // a real device when one opens, else the null output (the game's choice)
    Null,      // silent; voices advance by the clock
    Loopback,  // OpenAL Soft's loopback device; RenderLoopback mixes on demand
    Device,    // a real audio device (only ever reported by ActiveOutput)
};
// Takes effect at the next SoundEngine::Init. DRIVEGAME_AUDIO=null in the
// environment also forces the null output under Auto.
void SetOutput(Output output);
// The output the running engine uses (Null when it is not running).
Output ActiveOutput();

// Loopback output: renders interleaved stereo float frames at LoopbackRate().
// False when the loopback output is not the one running.
bool RenderLoopback(float* out, int frames);
int LoopbackRate();

// Replaces the microsecond clock that the null output advances voices by; an
// empty function restores the steady clock.
void SetClock(std::function<uint64_t()> microseconds);

// Steps that fail on purpose, by the name of the call: "MemoryMgr::Init",
// "StreamMgr::Create", "StreamMgr::CreateDevice", "SoundEngine::Init",
// "MusicEngine::Init", "Comm::Init". Empty clears.
void SetFailures(std::vector<std::string> calls);

// Records every call into the engine (not the queries) as one line, e.g.
// "SoundEngine::RegisterGameObj 1234 MainListener".
void RecordCalls(bool on);
std::vector<std::string> TakeCalls();
// Hears each such line as the call is made, recording on or not, until
// Reset() or an empty function: where engine calls fall among other events.
void SetCallObserver(std::function<void(const std::string&)> observer);

// A registered game object with its name and last position.
struct ObjectInfo {
    AkGameObjectID id;
    std::string name;
    bool positioned;
    AkTransform transform;
};
std::vector<ObjectInfo> Objects();
// The last transform that SetPosition gave the object; false when it is not
// registered or was never positioned.
bool LastPosition(AkGameObjectID id, AkTransform* out);
std::vector<AkGameObjectID> DefaultListeners();

struct VoiceInfo {
    AkPlayingID playingID;
    AkUniqueID eventID;
    AkGameObjectID gameObj;
    std::string file;
    bool loop;
};
std::vector<VoiceInfo> Voices();
// Playing identifiers of events still running (voices or not).
std::vector<AkPlayingID> PlayingEvents();

// Calls the engine made into the program's memory hooks, and bytes held.
struct MemoryStats {
    uint64_t allocCalls;
    uint64_t freeCalls;
    uint64_t virtualAllocCalls;
    uint64_t virtualFreeCalls;
    uint64_t bytesInUse;  // through AllocHook
    uint64_t virtualBytesInUse;
    uint64_t decoderBytes;    // what open decoders hold, counted against the engine's pools
    uint64_t decodersOpened;  // files handed to the decoding library, in all
    uint64_t decodersOpen;
    uint64_t peakInUse;  // the most bytesInUse + decoderBytes has been since ResetMemoryPeak
};
MemoryStats Memory();
void ResetMemoryPeak();

// What the engine asked of the file layer: files to open (found or not), and bytes read.
struct FileStats {
    uint64_t opens;
    uint64_t bytesRead;
};
FileStats Files();

// Sounds that play at once; a play beyond them is refused.
size_t MaxVoices();
// The audio files a bank names that are checked as it loads.
size_t MaxFilesCheckedAtLoad();
// Makes AllocHook allocations fail once the engine holds `bytes` (0: back to
// its pools' size while it runs), as when its pools are full.
void SetMemoryLimit(uint64_t bytes);

int RenderCount();
// The reason of the last failed LoadBank, or of the last voice that could not start.
std::string LastError();

// Back to defaults: Auto output, real clock, no failures, no recording, no observer.
void Reset();

}  // namespace soundtest
