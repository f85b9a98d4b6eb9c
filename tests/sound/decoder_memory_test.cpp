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
#include "sound/decode_measure.h"
#include "support/heap_counter.h"
#include "tools/hostile/sound_files.h"

namespace {

using soundengine::AudioHeader;
namespace limits = soundengine::audiolimits;
using namespace decodemeasure;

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
            EXPECT_GT(soundengine::DecoderCharge(header), limits::kDecoderCharge) << c.name;
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_EQ(reason.rfind(expected->second, 0), 0u) << c.name << ": " << reason;
        }
    }
}

namespace {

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
