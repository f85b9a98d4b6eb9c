#include <algorithm>
#include <cstring>

#include "platform/soundengine/audio_header_internal.h"

namespace soundengine {
namespace audioheader {

namespace {

using namespace audiolimits;

// ---- FLAC and WAV ------------------------------------------------------------------

// Whether a comment ("NAME=value") names a tag libsndfile keeps.
bool KnownTag(const char* comment) {
    static const char* const kTags[] = {"title",       "copyright", "software", "artist",      "comment",
                                        "description", "date",      "album",    "license",     "tracknumber",
                                        "genre",       "performer", "encoder",  "organization"};
    for (const char* tag : kTags) {
        const size_t n = std::strlen(tag);
        if (comment[n] != '=' && comment[n] != '\0') continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) same = (comment[i] | 0x20) == tag[i];
        if (same) return true;
    }
    return false;
}

// libsndfile's record of an open file with libFLAC's decoder, and what the
// decoder keeps for each channel whatever the block size.
constexpr uint64_t kFlacFixed = 80 * 1024;
constexpr uint64_t kFlacChannel = 256 * 1024;

// STREAMINFO gives the layout and the largest block, whose samples libFLAC
// holds for each channel (decoded, residual, and a wider copy for stereo
// decorrelation). Every metadata block is walked: libFLAC keeps the seek table
// (24 bytes a point), and reads comments, pictures and application data into
// memory before libsndfile looks at them.
}  // namespace

bool ReadFlac(Window& file, AudioHeader& out, std::string& reason) {
    out.format = AudioHeader::Format::Flac;
    uint8_t h[4 + 4 + 34];
    if (!file.Get(0, h, sizeof h) || (h[4] & 0x7F) != 0 || Be24(h + 5) < 34)
        return Fail(reason, "a damaged FLAC header");
    const uint8_t* info = h + 8;
    const uint32_t maxBlock = (uint32_t)info[2] << 8 | info[3];
    const long rate = (long)info[10] << 12 | info[11] << 4 | info[12] >> 4;
    const int channels = ((info[12] >> 1) & 7) + 1;
    if (!CheckLayout(channels, rate, reason)) return false;
    if (maxBlock < 16) return Fail(reason, "a damaged FLAC header");
    out.channels = channels;
    out.rate = rate;
    uint64_t metadata = 0;
    uint64_t at = 4;
    for (bool last = false; !last;) {
        uint8_t b[4];
        if (!file.Get(at, b, 4)) return Fail(reason, "cut short in its FLAC metadata");
        last = b[0] & 0x80;
        const int type = b[0] & 0x7F;
        const uint64_t length = Be24(b + 1);
        const uint64_t body = at + 4;
        if (body + length > file.Size()) return Fail(reason, "cut short in its FLAC metadata");
        if (type == 3) {
            metadata += Chunk(length / 18 * 24);
        } else if (type == 4) {
            // A vendor string and a count of comments, each with its length.
            uint8_t n[4];
            uint64_t p = body;
            if (length < 8 || !file.Get(p, n, 4)) return Fail(reason, "a damaged FLAC comment block");
            p += 4 + Le32(n);
            metadata += Chunk((uint64_t)Le32(n) + 1);
            if (p + 4 > body + length || !file.Get(p, n, 4))
                return Fail(reason, "a damaged FLAC comment block");
            const uint64_t count = Le32(n);
            p += 4;
            if (count > length / 4) return Fail(reason, "a damaged FLAC comment block");
            metadata += Chunk(count * 16);
            for (uint64_t c = 0; c < count; ++c) {
                if (p + 4 > body + length || !file.Get(p, n, 4))
                    return Fail(reason, "a damaged FLAC comment block");
                const uint64_t size = Le32(n);
                metadata += Chunk(size + 1);
                // libsndfile copies the tags it knows (a title, an artist...)
                // to a store that doubles as it grows.
                char name[13] = {};
                if (file.Get(p + 4, (uint8_t*)name, (size_t)std::min<uint64_t>(size, 12)) && KnownTag(name))
                    metadata += 3 * size;
                p += 4 + size;
            }
        } else if (type != 0 && type != 1) {
            metadata += Chunk(length) + 1024;  // application data, cue sheets, pictures
        }
        at = body + length;
    }
    out.charge = kFlacFixed + (uint64_t)channels * (kFlacChannel + (uint64_t)maxBlock * 12) +
                 (uint64_t)maxBlock * 8 + metadata;
    return true;
}

namespace {

// libsndfile's record of an open WAV file, and of each chunk it finds (kept
// in an array that grows as it goes); the text of LIST chunks it copies.
constexpr uint64_t kWavFixed = kLeastCharge;
constexpr uint64_t kWavChunk = 256;

}  // namespace

bool ReadWav(Window& file, AudioHeader& out, std::string& reason) {
    out.format = AudioHeader::Format::Wav;
    uint64_t charge = kWavFixed;
    for (uint64_t at = 12; at + 8 <= file.Size();) {
        uint8_t c[8];
        if (!file.Get(at, c, 8)) return Fail(reason, "read error");
        const uint64_t length = Le32(c + 4);
        charge += kWavChunk;
        if (std::memcmp(c, "LIST", 4) == 0) charge += 3 * std::min<uint64_t>(length, 64 * 1024);
        at += 8 + length + (length & 1);
    }
    out.charge = charge;
    return true;
}

}  // namespace audioheader
}  // namespace soundengine
