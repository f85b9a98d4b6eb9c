// State shared by the files of the sound engine. Nothing outside
// platform/soundengine/ includes this.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/soundengine/bank_format.h"
#include "platform/soundengine/engine_memory.h"
#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/soundengine/sound_engine_testing.h"

namespace soundengine {

class Output;
class Decoder;
class StreamMgrImpl;
struct Engine;

// Guards every piece of engine state. Recursive: callbacks and the file
// layer call back into the engine on the same thread.
std::recursive_mutex& EngineMutex();

struct Globals {
    // Test controls.
    soundtest::Output requestedOutput = soundtest::Output::Auto;
    std::function<uint64_t()> clock;
    std::vector<std::string> failures;
    bool recordCalls = false;
    std::vector<std::string> calls;
    std::function<void(const std::string&)> callObserver;
    std::string lastError;

    bool memoryMgrInitialized = false;
    AkUInt32 maxPools = 0;
    AkUInt32 poolsInUse = 0;

    Engine* engine = nullptr;  // non-null while the sound engine is initialised
    // Playing identifiers stay unique across restarts of the engine, so a
    // callback of a later run never matches a record left from an earlier one.
    AkPlayingID nextPlayingID = 1;
    bool musicInitialized = false;
    bool commInitialized = false;
};
Globals& GetGlobals();

// Appends one line to the call record when recording is on, and hands it to
// the test's observer when there is one.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when a test asked this call to fail.
bool ShouldFail(const char* call);
// One line to stderr, prefixed "sound: ", kept as the last error. Lines of
// one format collapse as one place (see report_lines.h).
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for reports that a bank can make by the thousand, under a place
// that names them for the line that counts those not shown.
void ReportAt(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));
uint64_t NowMicroseconds();

std::string ToUtf8(const AkOSChar* text);
std::wstring FromUtf8(const char* text);

// ---- files, through the stream manager's resolver and its blocking device -----
struct OpenFile {
    AkFileDesc desc;
    AK::StreamMgr::IAkIOHookBlocking* hook = nullptr;
    // The file itself, however it was named, and its size and times, when
    // the file layer can tell.
    bool identified = false;
    CAkDefaultIOHookBlocking::FileIdentity identity;
};
// AK_FileNotFound, AK_StreamMgrNotInitialized or AK_Fail, with `reason` filled.
AKRESULT OpenForRead(const char* utf8Name, OpenFile& out, std::string& reason);
AKRESULT ReadAt(OpenFile& file, uint64_t position, void* buffer, uint32_t size);
void CloseFile(OpenFile& file);

// One granule of a device's I/O memory, committed while held.
struct StreamBlock {
    void* data = nullptr;
    uint32_t size = 0;
    AkDeviceID device = AK_INVALID_DEVICE_ID;
};
bool AcquireBlock(AkDeviceID device, StreamBlock& out);
void ReleaseBlock(StreamBlock& block);

// ---- the sound engine ---------------------------------------------------------
constexpr int kQueueBuffers = 8;  // OpenAL buffers per streamed voice

// Sounds that play at once. Each holds a decoder (one of the game's music
// is charged some 270 KB, the most it may take), a granule of streaming
// memory and an OpenAL source. 16 of them take about 4.3 MB of the 6 MB of
// sound memory the game gives the engine, which must also hold its banks (a
// bank up to 1 MiB takes twice that while it loads); that is far more than
// the game plays (one music loop per screen) and stays well inside the
// streaming device's 128 granules and OpenAL Soft's 256 sources. A play
// beyond them is refused before any file is touched.
constexpr size_t kMaxVoices = 16;
// Files that plays may open between two renders (each is found, opened and
// its header decoded): twice the voices, so that a screen's sounds start
// even where some fail; beyond it a play waits for no file. However many
// events are posted in one frame, only so many files are tried.
constexpr size_t kMaxFilesOpenedPerRender = 2 * kMaxVoices;
// The audio files a bank names that are checked as it loads; any further
// ones are checked as they first play. Each check finds, opens and reads the
// header of one file.
constexpr size_t kMaxFilesCheckedAtLoad = 1024;

struct GameObject {
    mem::String name;
    bool positioned = false;
    AkTransform transform;
};

struct Voice {
    AkPlayingID playingID = 0;
    AkUniqueID eventID = 0;
    AkGameObjectID gameObj = 0;
    mem::String file;
    bool loop = false;
    float gain = 1.0f;

    Decoder* decoder = nullptr;
    StreamBlock block;
    bool started = false;
    bool ended = false;
    bool stopped = false;  // stopped on request, not played out

    // OpenAL output.
    unsigned source = 0;
    unsigned buffers[kQueueBuffers] = {};
    bool drained = false;  // the decoder has nothing more to give

    // Null output: frames advanced by the clock.
    double playedFrames = 0.0;
    uint64_t lastMicroseconds = 0;
};

struct PlayingEvent {
    AkPlayingID playingID = 0;
    AkUniqueID eventID = 0;
    AkGameObjectID gameObj = 0;
    AkUInt32 flags = 0;
    AkCallbackFunc callback = nullptr;
    void* cookie = nullptr;
};

// What a check of a file found, kept while the file stays as it was: what
// its decoder is charged, and how much of the file libsndfile is given.
struct CheckedFile {
    uint64_t charge = 0;
    uint64_t length = 0;
};

// What the engine knows of one of a bank's audio files: the result of its
// last check, with the file as it was then (device, inode, size, times).
// While the file stays the same, a play opens it only to compare, and
// decodes what the check verified without reading its header again; a file
// that has changed, or that the file layer cannot identify, is checked
// again. A file that was missing or would not open keeps no record, and is
// looked for again at its next play.
struct MediaRecord {
    enum Status : uint8_t {
        Checked,  // it passed: its charge (the room its next play needs) and verified length
        Refused,  // for what it holds, with the reason
    };
    Status status = Checked;
    bool identified = false;
    CAkDefaultIOHookBlocking::FileIdentity identity;
    CheckedFile checked;
    mem::String reason;
};

struct LoadedBank {
    mem::String fileName;
    AkBankID bankID = 0;
    Bank bank;
    // At most one for each of bank.media, by its index, and only for those
    // checked: replacing a file however often keeps one record.
    mem::Map<uint32_t, MediaRecord> records;
};

struct Engine {
    AkInitSettings init;
    AkPlatformInitSettings platform;
    mem::Map<AkGameObjectID, GameObject> objects;
    mem::Vector<AkGameObjectID> defaultListeners;
    mem::List<LoadedBank> banks;
    mem::List<Voice> voices;
    mem::List<PlayingEvent> events;
    mem::Map<AkRtpcID, AkRtpcValue> rtpcs;
    mem::Map<AkStateGroupID, AkStateID> states;
    float masterGain = 1.0f;
    Output* output = nullptr;
    int renderCount = 0;
    size_t filesOpenedSinceRender = 0;  // by plays
    uint64_t budget = 0;                // bytes the two pools allow
};

// Stops and frees the voices reading from a device that is going away.
void StopVoicesOnDevice(AkDeviceID device);

// Decibels to a linear gain.
float DbToGain(float db);

}  // namespace soundengine
