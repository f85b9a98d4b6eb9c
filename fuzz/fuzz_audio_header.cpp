// libFuzzer target for the audio header reader the sound engine runs before
// libsndfile sees a file: any bytes are read or refused with a reason, the
// reader reads each byte of the file at most once, and what it
// admits is charged within the most a decoder may take or said to be over it.
// A mutated Ogg page almost always fails its checksum, so each Ogg input is
// also tried with its pages' checksums made right, which lets the fuzzer
// reach the Vorbis headers.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/soundengine/audio_header.h"
#include "tools/hostile/sound_files.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    uint64_t bytesRead = 0, reads = 0;
    const soundengine::ReadAtFn read = [&](uint64_t position, void* out, size_t n) {
        ++reads;
        bytesRead += n;
        if (position > size || n > size - position) return false;
        std::memcpy(out, data + position, n);
        return true;
    };
    soundengine::AudioHeader header;
    std::string reason;
    const bool admitted = soundengine::ReadAudioHeader(read, size, header, reason);
    // Each byte is read once, a few kilobytes at a time.
    if (bytesRead > (uint64_t)size + 8192 || reads > (uint64_t)size / 1024 + 64) __builtin_trap();
    if (!admitted && reason.empty()) __builtin_trap();
    if (admitted && (soundengine::DecoderCharge(header) == 0 || header.length > size)) __builtin_trap();
    if (admitted && header.format == soundengine::AudioHeader::Format::Vorbis)
        for (int b = 0; b < header.vorbis.codebooks; ++b) {
            const auto& book = header.vorbis.books[b];
            if (book.entries > soundengine::audiolimits::kCodebookEntries ||
                (book.lookup &&
                 (uint64_t)book.entries * book.dim > soundengine::audiolimits::kCodebookValues))
                __builtin_trap();
        }
}

// The bytes with each Ogg page's checksum made right, as far as pages follow one another.
std::string WithChecksums(const uint8_t* data, size_t size) {
    std::string out(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at + 27 <= out.size() && out.compare(at, 4, "OggS") == 0;) {
        const size_t segments = (unsigned char)out[at + 26];
        if (at + 27 + segments > out.size()) break;
        size_t length = 27 + segments;
        for (size_t s = 0; s < segments; ++s) length += (unsigned char)out[at + 27 + s];
        if (at + length > out.size()) break;
        std::memset(&out[at + 22], 0, 4);
        const uint32_t crc = hostile::OggCrc(out.substr(at, length));
        for (int i = 0; i < 4; ++i) out[at + 22 + i] = (char)(crc >> 8 * i);
        at += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        const std::string fixed = WithChecksums(data, size);
        Run(reinterpret_cast<const uint8_t*>(fixed.data()), fixed.size());
    }
    return 0;
}
