// What a decoder is charged, read from its file's header before libsndfile
// sees the file, against what libsndfile and the codecs under it take from the
// C heap while they open the file, decode a few buffers and seek back to its
// start, as a decoder of a looping sound does.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/soundengine/audio_header.h"
#include "support/heap_counter.h"
#include "tools/hostile/sound_files.h"

namespace {

using soundengine::AudioHeader;
namespace limits = soundengine::audiolimits;

std::string GameFile(const std::string& name) {
    std::ifstream in(std::string(DRIVEGAME_SOURCE_DIR) + "/wwisePrj/GeneratedSoundBanks/Windows/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file in memory, read as the engine reads it (the header) and as libsndfile does.
struct Memory {
    std::string bytes;
    sf_count_t at = 0;
    uint64_t headerBytesRead = 0;
};

sf_count_t Length(void* m) { return (sf_count_t) static_cast<Memory*>(m)->bytes.size(); }
sf_count_t Seek(sf_count_t offset, int whence, void* p) {
    Memory& m = *static_cast<Memory*>(p);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.at : (sf_count_t)m.bytes.size();
    if (base + offset < 0 || base + offset > (sf_count_t)m.bytes.size()) return -1;
    return m.at = base + offset;
}
sf_count_t Read(void* out, sf_count_t n, void* p) {
    Memory& m = *static_cast<Memory*>(p);
    n = std::min<sf_count_t>(n, (sf_count_t)m.bytes.size() - m.at);
    std::memcpy(out, m.bytes.data() + m.at, (size_t)n);
    m.at += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* m) { return static_cast<Memory*>(m)->at; }

bool ReadHeader(Memory& file, AudioHeader& header, std::string& reason) {
    const soundengine::ReadAtFn read = [&file](uint64_t position, void* out, size_t size) {
        if (position > file.bytes.size() || size > file.bytes.size() - position) return false;
        std::memcpy(out, file.bytes.data() + position, size);
        file.headerBytesRead += size;
        return true;
    };
    return soundengine::ReadAudioHeader(read, file.bytes.size(), header, reason);
}

struct Decoded {
    bool admitted = false;
    std::string reason;
    uint64_t charge = 0;
    int64_t peak = 0;     // of this thread's C heap, above the start
    int64_t frames = 0;   // decoded in all
    int64_t lasting = 0;  // left once closed
};

// The header as the engine reads it, then libsndfile over the file: four
// buffers of 4,096 frames, back to the start, four more.
Decoded OpenAndDecode(const std::string& bytes) {
    Decoded d;
    Memory file{bytes};
    AudioHeader header;
    d.admitted = ReadHeader(file, header, d.reason) && header.charge <= limits::kDecoderCharge;
    d.charge = header.charge;
    if (!d.admitted) return d;
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    SF_INFO info = {};
    std::vector<short> buffer(2 * 4096);
    const heapcount::Scope heap;
    if (SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file)) {
        for (int pass = 0; pass < 2; ++pass) {
            if (pass) sf_seek(sf, 0, SEEK_SET);
            for (int i = 0; i < 4; ++i) d.frames += sf_readf_short(sf, buffer.data(), 4096);
        }
        sf_close(sf);
    } else {
        d.reason = sf_strerror(nullptr);
    }
    d.peak = heap.PeakAbove();
    d.lasting = heap.LiveAbove();
    return d;
}

// A quiet tone with some noise, so that packets are of the size music makes.
std::string Encode(int format, int channels, int rate, double seconds, double quality = 0.4) {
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

struct Case {
    std::string label;
    std::function<std::string()> make;
};

std::vector<Case> AdmittedFiles() {
    std::vector<Case> cases;
    for (const char* name : {"title.ogg", "game.ogg", "result.ogg"})
        cases.push_back({name, [name] { return GameFile(name); }});
    cases.push_back({"title.ogg on pages of 65,025 bytes",
                     [] { return hostile::OggRepaged(GameFile("title.ogg"), 255 * 255); }});
    for (int rate : {8000, 22050, 44100, 96000})
        for (int channels : {1, 2})
            for (double quality : {0.0, 0.5, 1.0})
                cases.push_back(
                    {"vorbis " + std::to_string(rate) + " Hz " + std::to_string(channels) + " ch quality " +
                         std::to_string(quality),
                     [=] { return Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, channels, rate, 0.3, quality); }});
    for (const hostile::SoundClass& c : hostile::SoundClasses())
        if (!c.refused) cases.push_back({c.name, c.make});
    hostile::FlacRecipe flac;
    cases.push_back({"flac of 4,096-frame blocks", [=] { return hostile::FlacFile(flac); }});
    cases.push_back({"flac, stereo, of 65,535-frame blocks", [=] {
                         hostile::FlacRecipe r = flac;
                         r.blocksize = 65535;
                         return hostile::FlacFile(r);
                     }});
    cases.push_back({"flac with a seek table of 40,000 points", [=] {
                         hostile::FlacRecipe r = flac;
                         r.seekPoints = 40000;
                         return hostile::FlacFile(r);
                     }});
    cases.push_back({"flac with 10,000 comments of 100 bytes", [=] {
                         hostile::FlacRecipe r = flac;
                         r.comments = 10000;
                         r.commentBytes = 100;
                         return hostile::FlacFile(r);
                     }});
    cases.push_back({"flac with 20,000 empty comments", [=] {
                         hostile::FlacRecipe r = flac;
                         r.comments = 20000;
                         return hostile::FlacFile(r);
                     }});
    cases.push_back({"flac with a megabyte of application data and padding", [=] {
                         hostile::FlacRecipe r = flac;
                         r.applicationBytes = 1 << 20;
                         r.paddingBlocks = 10000;
                         return hostile::FlacFile(r);
                     }});
    cases.push_back(
        {"flac by libsndfile", [] { return Encode(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 0.3); }});
    cases.push_back({"wav, stereo, at 384 kHz", [] { return hostile::Wav(2, 384000, 20000); }});
    cases.push_back({"wav with 64 KB of comment", [] { return hostile::WavWithComment(64 * 1024, 100); }});
    cases.push_back({"wav with a megabyte of comment", [] { return hostile::WavWithComment(1 << 20, 100); }});
    cases.push_back({"wav of 1,000 chunks", [] { return hostile::WavOfManyChunks(1000, 2); }});
    return cases;
}

}  // namespace

TEST(HeapCounter, CountsTheCallingThreadsBlocksAsTheyMove) {
    const heapcount::Scope scope;
    void* volatile a = std::malloc(100000);
    void* volatile b = std::calloc(1000, 100);
    void* c = nullptr;
    ASSERT_EQ(posix_memalign(&c, 64, 50000), 0);
    EXPECT_GE(scope.LiveAbove(), 250000);
    const int64_t before = scope.LiveAbove();
    std::thread([] {
        void* volatile other = std::malloc(1 << 20);  // another thread's: not this one's
        std::free(other);
    }).join();
    EXPECT_LT(scope.LiveAbove() - before, 4096);  // the thread's own record, made here
    // A block that moves is counted twice at its peak, as both are live while it is copied.
    a = std::realloc(a, 400000);
    EXPECT_GE(scope.PeakAbove(), before + 400000);
    std::free(a);
    std::free(b);
    std::free(c);
    EXPECT_LT(scope.LiveAbove(), 4096);
}

// Every file the header check admits: the game's music, ordinary Vorbis files
// of every rate, channel count and quality, the hostile files just within the
// limits, FLAC and WAV at their layouts' limits. Each decodes, and takes no
// more than it is charged.
TEST(DecoderCharge, CoversWhatOpeningDecodingAndSeekingBackTake) {
    for (const Case& c : AdmittedFiles()) {
        const std::string bytes = c.make();
        ASSERT_FALSE(bytes.empty()) << c.label;
        const Decoded d = OpenAndDecode(bytes);
        ASSERT_TRUE(d.admitted) << c.label << ": " << d.reason << " (charge " << d.charge << ")";
        EXPECT_GT(d.frames, 0) << c.label << ": " << d.reason;
        EXPECT_LE(d.peak, (int64_t)d.charge) << c.label;
        EXPECT_LE(d.lasting, 0) << c.label;
    }
}

// The game's music is charged near what it takes at most, so that 16 such
// decoders and a bank fit the game's 6 MB of sound memory.
TEST(DecoderCharge, OfTheGamesMusicIsNearWhatItTakes) {
    for (const char* name : {"title.ogg", "game.ogg", "result.ogg"}) {
        const Decoded d = OpenAndDecode(GameFile(name));
        ASSERT_TRUE(d.admitted) << name << ": " << d.reason;
        EXPECT_LE(d.charge, 3 * (uint64_t)d.peak / 2) << name;
        EXPECT_LE(d.charge, 280u * 1024) << name;
    }
}

// ---- refused from the header ---------------------------------------------------------

// Each class of hostile Vorbis file is refused from its header, with a reason
// that says what is wrong, having read no more than the header's pages.
TEST(DecoderCharge, HostileVorbisIsRefusedFromItsHeaderAlone) {
    const std::vector<std::pair<std::string, std::string>> reasons = {
        {"vorbis_book_of_8388607_entries", "codebook 0 has 8388607 entries (at most 8192)"},
        {"vorbis_8_books_of_4095x4095", "codebook 0 unpacks to 16769025 values (at most 262144)"},
        {"vorbis_64_books_of_4095x4095", "codebook 0 unpacks to 16769025 values"},
        {"vorbis_256_books_of_4095x4095", "codebook 0 unpacks to 16769025 values"},
        {"vorbis_256_books_of_8388607_entries", "codebook 0 has 8388607 entries"},
        {"vorbis_64_residue_maps", ""},  // within every limit but the charge
        {"vorbis_setup_over_the_cap", "a Vorbis setup header longer than 64 KB"},
    };
    for (const hostile::SoundClass& c : hostile::SoundClasses()) {
        if (!c.refused) continue;
        Memory file{c.make()};
        AudioHeader header;
        std::string reason;
        const heapcount::Scope heap;
        const bool read = ReadHeader(file, header, reason);
        EXPECT_LT(heap.PeakAbove(), 4096) << c.name;  // the reader keeps nothing of the file
        EXPECT_LE(file.headerBytesRead, 2 * file.bytes.size() + 8192) << c.name;
        auto expected =
            std::find_if(reasons.begin(), reasons.end(), [&](auto& r) { return r.first == c.name; });
        ASSERT_NE(expected, reasons.end()) << c.name;
        if (expected->second.empty()) {
            ASSERT_TRUE(read) << c.name << ": " << reason;
            EXPECT_GT(header.charge, limits::kDecoderCharge) << c.name;
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_EQ(reason.rfind(expected->second, 0), 0u) << c.name << ": " << reason;
        }
    }
}

namespace {

// Page checksums made right again after a byte of a page has been changed.
void FixChecksums(std::string& ogg) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    for (size_t at = 0; at + 27 <= ogg.size();) {
        size_t length = 27 + (unsigned char)ogg[at + 26];
        for (size_t s = 0; s < (unsigned char)ogg[at + 26]; ++s) length += (unsigned char)ogg[at + 27 + s];
        std::memset(&ogg[at + 22], 0, 4);
        uint32_t crc = 0;
        for (size_t i = at; i < at + length; ++i)
            crc = crc << 8 ^ table[(crc >> 24 ^ (unsigned char)ogg[i]) & 0xFF];
        for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = (char)(crc >> 8 * i);
        at += length;
    }
}

// The file with one byte changed where `marker` starts, plus `offset`, its checksums made right.
std::string Changed(std::string ogg, const std::string& marker, size_t offset, char to) {
    ogg[ogg.find(marker) + offset] = to;
    FixChecksums(ogg);
    return ogg;
}

}  // namespace

TEST(DecoderCharge, DamagedVorbisHeadersAreRefused) {
    const std::string title = GameFile("title.ogg");
    hostile::VorbisRecipe plain;
    plain.pageBytes = 100;  // headers over several pages
    const std::string file = hostile::VorbisFile(plain);
    const std::string setup("\x05vorbis", 7), comment("\x03vorbis", 7), id("\x01vorbis", 7);
    hostile::VorbisRecipe missingBook;
    missingBook.classifications = 2;  // classified by a second codebook, which it does not have
    hostile::VorbisRecipe largeBlocks;
    largeBlocks.blocksizes[1] = 16384;
    hostile::VorbisRecipe surround;
    surround.channels = 6;
    std::string swapped = file;
    {
        // The second and third pages traded places.
        auto pageAt = [&](size_t at) {
            size_t length = 27 + (unsigned char)swapped[at + 26];
            for (size_t s = 0; s < (unsigned char)swapped[at + 26]; ++s)
                length += (unsigned char)swapped[at + 27 + s];
            return length;
        };
        const size_t second = pageAt(0), third = second + pageAt(second);
        swapped = swapped.substr(0, second) + swapped.substr(third, pageAt(third)) +
                  swapped.substr(second, third - second) + swapped.substr(third + pageAt(third));
    }
    std::string badChecksum = title;
    badChecksum[title.find(setup) + 100] ^= 0x40;
    const struct {
        const char* label;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut short in the setup header", title.substr(0, title.find(setup) + 1000),
         "cut short in its Ogg pages"},
        {"a bad checksum", badChecksum, "an Ogg page with a bad checksum"},
        {"pages out of order", swapped, "Ogg pages out of order"},
        {"a codebook's sync pattern", Changed(file, setup, 8, 'X'), "a damaged Vorbis setup header"},
        {"the identification header's framing bit", Changed(file, id, 29, 0),
         "a damaged Vorbis identification header"},
        {"a comment header where the setup header goes", Changed(file, setup, 0, 3),
         "a damaged Vorbis setup header"},
        {"a setup header where the comment header goes", Changed(file, comment, 0, 5),
         "a damaged Vorbis comment header"},
        {"a residue classified by a codebook it does not have", hostile::VorbisFile(missingBook),
         "a damaged Vorbis setup header"},
        {"blocks of 16,384 samples", hostile::VorbisFile(largeBlocks),
         "a damaged Vorbis identification header"},
        {"six channels", hostile::VorbisFile(surround), "unsupported layout: 6 channels at 44100 Hz"},
        {"an audio page cut short", title.substr(0, title.size() - 100), "cut short in its Ogg pages"},
    };
    for (const auto& c : cases) {
        Memory m{c.bytes};
        AudioHeader header;
        std::string reason;
        EXPECT_FALSE(ReadHeader(m, header, reason)) << c.label;
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.label << ": " << reason;
    }
    // The file they were made from is whole.
    Memory whole{file};
    AudioHeader header;
    std::string reason;
    EXPECT_TRUE(ReadHeader(whole, header, reason)) << reason;
}
