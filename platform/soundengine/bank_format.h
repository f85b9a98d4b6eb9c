// Our sound bank format: a small, line-based text file that lists events by
// 32-bit identifier (with an optional name) and their actions. Described in
// docs/bank-format.md. Parsing is bounded and never trusts the input: its
// time and memory follow the bank's size, since every name a line gives (an
// event's, a stop's target, a file's) is found in an ordered index rather
// than compared with every earlier line, and a file is kept once however
// many plays name it and however they spell it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/soundengine/engine_memory.h"
#include "platform/soundengine/sound_engine_types.h"

namespace soundengine {

constexpr size_t kMaxBankBytes = 1024 * 1024;
constexpr size_t kMaxBankLineBytes = 1024;
constexpr size_t kMaxBankTokenBytes = 255;
constexpr size_t kMaxBankNameBytes = 64;
constexpr size_t kMaxBankEvents = 4096;
constexpr size_t kMaxBankActions = 16;
constexpr float kMinVolumeDb = -96.0f;
constexpr float kMaxVolumeDb = 24.0f;

// The engine's identifier of a name: FNV-1, 32 bits, of the lower-cased bytes.
AkUInt32 HashName(const char* text, size_t length);
inline AkUInt32 HashName(const char* text) { return HashName(text, std::char_traits<char>::length(text)); }

struct BankAction {
    enum Kind { Play, Stop, StopAll };
    Kind kind = Play;
    uint32_t media = 0;     // Play: the file, an index into Bank::media
    bool loop = false;      // Play
    float volumeDb = 0.0f;  // Play
    AkUniqueID target = 0;  // Stop: the event whose voices stop on the same object
};

struct BankEvent {
    AkUniqueID id = 0;
    mem::String name;  // empty when the event has none
    mem::Vector<BankAction> actions;
};

// One audio file, however many plays name it and however they spell it:
// "Title.OGG", "./title.ogg" and ".\TITLE.ogg" are one file to Windows.
struct BankMedia {
    uint32_t offset = 0;  // of its name in Bank::fileNames, spelt as the first play spells it
    uint32_t length = 0;
    AkUniqueID firstEvent = 0;  // the event of that first play
};

struct Bank {
    mem::String name;
    bool hasMasterVolume = false;
    float masterVolumeDb = 0.0f;
    mem::Vector<BankEvent> events;
    mem::Vector<BankMedia> media;  // in the order the bank first names them
    mem::String fileNames;         // the media's names, one after another

    std::string_view FileName(size_t media) const;
    const BankEvent* Find(AkUniqueID id) const;
    // The event of that name, compared without regard to case; null when none has it.
    const BankEvent* FindName(std::string_view name) const;
    // Makes Find and FindName see the events as they are now; after a change to `events`.
    void Index();

private:
    mem::Vector<std::pair<AkUniqueID, uint32_t>> m_byId;  // sorted
    mem::Vector<uint32_t> m_byName;                       // events with names, in the order of their names
};

// Names compared so far, one with another (event names, stop targets, file
// spellings): the work that finding names costs, for tests that bound it.
uint64_t NameComparisons();

// Parses a whole bank. On failure returns false, leaves `out` empty and sets
// `error` to "line N: reason".
bool ParseBank(const char* data, size_t size, Bank& out, std::string& error);

}  // namespace soundengine
