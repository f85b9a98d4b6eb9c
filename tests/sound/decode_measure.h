// Measures what libsndfile and its codecs take while they open and decode a
// file held in memory, against what the engine's header check charges for it.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "platform/soundengine/audio_header.h"

namespace decodemeasure {

// One of the game's own audio files, as shipped.
std::string GameFile(const std::string& name);

// A file in memory, read as the engine reads it (the header) and as libsndfile
// does: libsndfile sees its first `length` bytes (the whole file until a
// header check says how much of it was verified).
struct Memory {
    std::string bytes;
    sf_count_t at = 0;
    uint64_t headerBytesRead = 0;
    uint64_t length = UINT64_MAX;
};

// The engine's header check over the file; on success, libsndfile's view of
// the file ends where the check ended.
bool ReadHeader(Memory& file, soundengine::AudioHeader& header, std::string& reason);

struct Decoded {
    bool admitted = false;
    std::string reason;
    uint64_t charge = 0;
    uint64_t length = 0;  // of the file, as libsndfile saw it
    int64_t peak = 0;     // of this thread's C heap, above the start
    int64_t frames = 0;   // decoded in all
    int64_t lasting = 0;  // left once closed
};

// The header as the engine reads it, then libsndfile over what it verified:
// four buffers of 4,096 frames, back to the start, four more.
Decoded OpenAndDecode(const std::string& bytes);

// Every frame libsndfile decodes of the file as the check verified it, to
// its end, then back to the start; peak as above.
Decoded DecodeToTheEnd(const std::string& bytes);

// That the check admits the file, that it decodes, takes no more than it is
// charged while decoding to its end and back, and leaves nothing behind, and
// that libsndfile is given no more than the file.
void ExpectDecodesWithinItsCharge(const std::string& label, const std::string& bytes);

// That the check refuses the file with a reason that starts with `reason`.
void ExpectRefusedFromItsHeader(const std::string& label, const std::string& bytes,
                                const std::string& reason);

// A quiet tone with some noise, encoded by libsndfile, so that packets are of
// the size music makes.
std::string Encode(int format, int channels, int rate, double seconds, double quality = 0.4);

// Page checksums made right again after bytes of an Ogg file have been changed.
void FixChecksums(std::string& ogg);

}  // namespace decodemeasure
