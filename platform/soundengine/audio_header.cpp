#include "platform/soundengine/audio_header.h"

#include <algorithm>
#include <cstring>

#include "platform/soundengine/audio_header_internal.h"

namespace soundengine {

using namespace audioheader;

namespace {

// Taggers put an ID3v2 tag in front of FLAC files, and libsndfile passes
// over it by the size it declares, as long as the file goes on past it (one
// tag: a second one it does not recognise), and reads the FLAC stream after
// it. So does the check, which reads the tag's first ten bytes; libsndfile
// is given the tag, and the stream as far as the check verified it.
bool ReadTaggedFlac(const ReadAtFn& read, uint64_t size, AudioHeader& out, std::string& reason) {
    uint8_t h[10];
    uint64_t base = 0;
    if (size > sizeof h && read(0, h, sizeof h)) {
        const uint64_t length =
            ((uint64_t)(h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F)) + 10;
        if (length < size) base = length;
    }
    const ReadAtFn after = [&](uint64_t position, void* to, size_t n) {
        return read(base + position, to, n);
    };
    Window file(after, size - base);
    uint8_t magic[4];
    if (base == 0 || !file.Get(0, magic, 4) || std::memcmp(magic, "fLaC", 4) != 0)
        return Fail(reason, "not a WAV, FLAC or Ogg Vorbis file");
    if (!ReadFlac(file, out, reason)) return false;
    out.length += base;
    return true;
}

}  // namespace

bool CheckLayout(long channels, long rate, std::string& reason) {
    if (channels >= 1 && channels <= 2 && rate >= 1000 && rate <= 384000) return true;
    return Fail(reason, "unsupported layout: " + std::to_string(channels) + " channels at " +
                            std::to_string(rate) + " Hz (mono or stereo, 1-384 kHz)");
}

uint64_t DecoderCharge(const AudioHeader& header) {
    switch (header.format) {
        case AudioHeader::Format::Vorbis:
            return VorbisCharge(header);
        case AudioHeader::Format::Flac:
            return FlacCharge(header);
        case AudioHeader::Format::Wav:
            return WavCharge(header);
    }
    return 0;
}

bool ReadAudioHeader(const ReadAtFn& read, uint64_t size, AudioHeader& out, std::string& reason) {
    out = AudioHeader();
    out.length = size;  // a reader that verifies less says so
    Window file(read, size);
    uint8_t h[12] = {};
    const size_t n = (size_t)std::min<uint64_t>(size, sizeof h);
    if (n > 0 && !file.Get(0, h, n)) return Fail(reason, "read error");
    if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0)
        return ReadWav(file, out, reason);
    if (n >= 4 && std::memcmp(h, "fLaC", 4) == 0) return ReadFlac(file, out, reason);
    if (n >= 4 && std::memcmp(h, "ID3", 3) == 0 && h[3] >= 2 && h[3] <= 4)
        return ReadTaggedFlac(read, size, out, reason);
    if (n >= 4 && std::memcmp(h, "OggS", 4) == 0) {
        // The first packet names the codec.
        uint8_t page[27 + 255 + 7];
        const size_t got = (size_t)std::min<uint64_t>(size, sizeof page);
        if (got < 28 || !file.Get(0, page, got)) return Fail(reason, "an Ogg stream that is not Vorbis");
        const size_t packet = 27 + (size_t)page[26];
        if (got < packet + 7 || page[packet] != 1 || std::memcmp(page + packet + 1, "vorbis", 6) != 0)
            return Fail(reason, "an Ogg stream that is not Vorbis");
        return ReadVorbis(file, out, reason);
    }
    return Fail(reason, "not a WAV, FLAC or Ogg Vorbis file");
}

}  // namespace soundengine
