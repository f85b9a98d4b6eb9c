/*
 * Runs the engine's header check over a file held in memory, then hands libsndfile only the bytes
 * that check verified and measures what decoding them takes from the heap. ReadHeader sets
 * Memory's length, and Size caps every libsndfile callback at it, so the header is read before
 * sf_open_virtual. Encode makes test audio through a temporary file, and FixChecksums rewrites Ogg
 * page CRCs after a test edits page bytes.
 */
#include "sound/decode_measure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/soundengine/ogg_crc.h"
#include "support/heap_counter.h"

namespace decodemeasure {

namespace {

// The visible size is the smaller of the bytes held and the verified length, which starts at
// UINT64_MAX: a 10,000-byte file whose check verified 9,000 shows 9,000.
sf_count_t Size(const Memory& m) { return (sf_count_t)std::min<uint64_t>(m.bytes.size(), m.length); }
sf_count_t Length(void* m) { return Size(*static_cast<Memory*>(m)); }
sf_count_t Seek(sf_count_t offset, int whence, void* p) {
    Memory& m = *static_cast<Memory*>(p);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.at : Size(m);
    // Targets before 0 or past the visible end return -1 and leave the position unchanged; seeking
    // exactly to the end is allowed.
    if (base + offset < 0 || base + offset > Size(m)) return -1;
    return m.at = base + offset;
}
sf_count_t Read(void* out, sf_count_t n, void* p) {
    Memory& m = *static_cast<Memory*>(p);
    // Clamps the count to what is left before the visible end, never below 0, so libsndfile never
    // reads past what the check verified.
    n = std::max<sf_count_t>(0, std::min<sf_count_t>(n, Size(m) - m.at));
    std::memcpy(out, m.bytes.data() + m.at, (size_t)n);
    m.at += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* m) { return static_cast<Memory*>(m)->at; }

Decoded Decode(const std::string& bytes, bool toTheEnd) {
    Decoded d;
    Memory file{bytes};
    soundengine::AudioHeader header;
    d.admitted = ReadHeader(file, header, d.reason);
    d.charge = soundengine::DecoderCharge(header);
    d.length = file.length;
    // A file passes only if the check succeeds and its charge fits the decoder limit; a refused
    // file is never opened.
    d.admitted = d.admitted && d.charge <= soundengine::audiolimits::kDecoderCharge;
    if (!d.admitted) return d;
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    SF_INFO info = {};
    std::vector<short> buffer(2 * 4096);
    // Counting starts once the header check and the buffer exist, so peak and lasting hold only
    // what libsndfile and its codecs allocate.
    const heapcount::Scope heap;
    if (SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file)) {
        if (toTheEnd) {
            // Reads to the end, seeks back and reads one buffer more: frames come to the total
            // plus the smaller of it and 4,096, the count the chunk tests expect.
            for (sf_count_t got; (got = sf_readf_short(sf, buffer.data(), 4096)) > 0;) d.frames += got;
            sf_seek(sf, 0, SEEK_SET);
            d.frames += sf_readf_short(sf, buffer.data(), 4096);
        } else {
            for (int pass = 0; pass < 2; ++pass) {
                if (pass) sf_seek(sf, 0, SEEK_SET);
                for (int i = 0; i < 4; ++i) d.frames += sf_readf_short(sf, buffer.data(), 4096);
            }
        }
        sf_close(sf);
    } else {
        d.reason = sf_strerror(nullptr);
    }
    d.peak = heap.PeakAbove();
    d.lasting = heap.LiveAbove();
    return d;
}

}  // namespace

std::string GameFile(const std::string& name) {
    std::ifstream in(std::string(DRIVEGAME_SOURCE_DIR) + "/wwisePrj/GeneratedSoundBanks/Windows/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ReadHeader(Memory& file, soundengine::AudioHeader& header, std::string& reason) {
    const soundengine::ReadAtFn read = [&file](uint64_t position, void* out, size_t size) {
        // Written as a subtraction so position plus size cannot overflow; a read past the bytes
        // fails.
        if (position > file.bytes.size() || size > file.bytes.size() - position) return false;
        std::memcpy(out, file.bytes.data() + position, size);
        file.headerBytesRead += size;
        return true;
    };
    if (!soundengine::ReadAudioHeader(read, file.bytes.size(), header, reason)) return false;
    file.length = header.length;
    return true;
}

Decoded OpenAndDecode(const std::string& bytes) { return Decode(bytes, false); }
Decoded DecodeToTheEnd(const std::string& bytes) { return Decode(bytes, true); }

void ExpectDecodesWithinItsCharge(const std::string& label, const std::string& bytes) {
    ASSERT_FALSE(bytes.empty()) << label;
    const Decoded d = DecodeToTheEnd(bytes);
    ASSERT_TRUE(d.admitted) << label << ": " << d.reason << " (charge " << d.charge << ")";
    EXPECT_GT(d.frames, 0) << label << ": " << d.reason;
    EXPECT_LE(d.peak, (int64_t)d.charge) << label;
    EXPECT_LE(d.length, bytes.size()) << label;
    EXPECT_LE(d.lasting, 0) << label;
}

void ExpectRefusedFromItsHeader(const std::string& label, const std::string& bytes,
                                const std::string& reason) {
    Memory file{bytes};
    soundengine::AudioHeader header;
    std::string said;
    EXPECT_FALSE(ReadHeader(file, header, said)) << label;
    EXPECT_EQ(said.rfind(reason, 0), 0u) << label << ": " << said;
}

std::string Encode(int format, int channels, int rate, double seconds, double quality) {
    char path[] = "/tmp/drivegame-encoded-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sf = sf_open(path, SFM_WRITE, &info);
    if (!sf) return "";
    sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const int frames = (int)(seconds * rate);
    std::vector<float> samples((size_t)frames * channels);
    uint32_t noise = 1;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1103515245u + 12345u;
            samples[(size_t)i * channels + c] =
                (float)(0.3 * std::sin(i * 0.05 * (c + 1)) + ((int)((noise >> 16) % 2001) - 1000) / 20000.0);
        }
    sf_writef_float(sf, samples.data(), frames);
    sf_close(sf);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(path);
    return bytes;
}

void FixChecksums(std::string& ogg) {
    for (size_t at = 0; at + 27 <= ogg.size();) {
        // An Ogg page is 27 header bytes, a segment table as long as byte 26 says, then the
        // segments: two segments of 255 and 10 make 27 + 2 + 265 = 294 bytes.
        size_t length = 27 + (unsigned char)ogg[at + 26];
        for (size_t s = 0; s < (unsigned char)ogg[at + 26]; ++s) length += (unsigned char)ogg[at + 27 + s];
        if (at + length > ogg.size()) break;
        // The CRC field at bytes 22 to 25 is zeroed before the sum, then written back least
        // significant byte first; a page running past the end stops the loop.
        std::memset(&ogg[at + 22], 0, 4);
        const uint32_t crc = soundengine::OggCrc(0, reinterpret_cast<const uint8_t*>(&ogg[at]), length);
        for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = (char)(crc >> 8 * i);
        at += length;
    }
}

}  // namespace decodemeasure
