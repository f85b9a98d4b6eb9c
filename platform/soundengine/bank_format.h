// Our sound bank format: a small, line-based text file that lists events by
// 32-bit identifier (with an optional name) and their actions. Described in
// docs/bank-format.md. Parsing is bounded and never trusts the input.
#pragma once

#include <cstddef>
#include <string>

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
    mem::String file;       // Play: relative to the bank folder
    bool loop = false;      // Play
    float volumeDb = 0.0f;  // Play
    AkUniqueID target = 0;  // Stop: the event whose voices stop on the same object
};

struct BankEvent {
    AkUniqueID id = 0;
    mem::String name;  // empty when the event has none
    mem::Vector<BankAction> actions;
};

struct Bank {
    mem::String name;
    bool hasMasterVolume = false;
    float masterVolumeDb = 0.0f;
    mem::Vector<BankEvent> events;
};

// Parses a whole bank. On failure returns false, leaves `out` empty and sets
// `error` to "line N: reason".
bool ParseBank(const char* data, size_t size, Bank& out, std::string& error);

}  // namespace soundengine
