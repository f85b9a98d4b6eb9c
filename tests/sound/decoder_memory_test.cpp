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
    for (size_t kb : {100, 1024})
        cases.push_back({"title.ogg with a cover picture of " + std::to_string(kb) + " KB", [kb] {
                             return hostile::WithComments(
                                 GameFile("title.ogg"), {"TITLE=Title", hostile::CoverArtComment(kb * 1024)});
                         }});
    // Tags that libsndfile keeps a copy of, besides libvorbis's.
    cases.push_back(
        {"title.ogg with seven kept tags of 100 KB", [] {
             std::vector<std::string> tags;
             for (const char* name : {"TITLE", "ARTIST", "ALBUM", "GENRE", "COMMENT", "DATE", "COPYRIGHT"})
                 tags.push_back(std::string(name) + "=" + std::string(100 * 1024, 'x'));
             return hostile::WithComments(GameFile("title.ogg"), tags);
         }});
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

// Every file the header check admits: the game's music, with cover art too,
// ordinary Vorbis files of every rate, channel count and quality, the hostile
// files just within the limits or with what users' files have (tags, a
// cut-short end, other streams), FLAC and WAV at their layouts' limits. Each
// decodes to its end and back, and takes no more than it is charged.
TEST(DecoderCharge, CoversWhatOpeningDecodingToTheEndAndSeekingBackTake) {
    for (const Case& c : AdmittedFiles()) ExpectDecodesWithinItsCharge(c.label, c.make());
}

namespace {

// Where libsndfile's view of an Ogg file should end, worked out apart from
// the check: after the pages that follow one another from the start with
// their checksums right, the first stream's numbered one after another, up
// to its last page.
uint64_t GoodPages(const std::string& file) {
    uint64_t end = 0;
    const std::vector<hostile::OggPage> pages = hostile::OggPages(file);
    uint32_t next = pages.empty() ? 0 : pages[0].sequence;
    for (const hostile::OggPage& page : pages) {
        const std::string bytes = hostile::OggPageBytes(page);
        const bool ours = page.serial == pages[0].serial;
        if (file.compare(end, bytes.size(), bytes) != 0 || (ours && page.sequence != next++)) break;
        end += bytes.size();
        if (ours && (page.flags & 4)) break;
    }
    return end;
}

}  // namespace

// The check reads each byte once, and libsndfile is given the file up to
// its last good page: never a damaged page or what it hides, trailing tags
// or bytes, a cut-short page, or the pages after the stream's end. A page
// that would take a packet past what a decoder may be charged ends it too.
TEST(DecoderCharge, LibsndfileIsGivenTheGoodPagesOfAnOggFile) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"title.ogg", "game.ogg", "result.ogg"}) files.emplace_back(name, GameFile(name));
    files.emplace_back("vorbis by libsndfile", Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 1.0));
    for (const hostile::SoundClass& c : hostile::SoundClasses())
        if (!c.refused && std::string(c.name).rfind("vorbis_", 0) == 0) files.emplace_back(c.name, c.make());
    for (const auto& [label, bytes] : files) {
        Memory file{bytes};
        AudioHeader header;
        std::string reason;
        ASSERT_TRUE(ReadHeader(file, header, reason)) << label << ": " << reason;
        EXPECT_LE(file.headerBytesRead, bytes.size() + 4096) << label;
        if (label == "vorbis_packet_past_the_charge") {
            EXPECT_LT(file.length, GoodPages(bytes)) << label;
            EXPECT_LE(soundengine::DecoderCharge(header), limits::kDecoderCharge) << label;
        } else {
            EXPECT_EQ(file.length, GoodPages(bytes)) << label;
        }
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
        {"vorbis_mode_without_mapping", "a damaged Vorbis setup header"},
        {"vorbis_setup_without_framing", "a damaged Vorbis setup header"},
    };
    for (const hostile::SoundClass& c : hostile::SoundClasses()) {
        if (!c.refused) continue;
        Memory file{c.make()};
        AudioHeader header;
        std::string reason;
        const heapcount::Scope heap;
        const bool read = ReadHeader(file, header, reason);
        EXPECT_LT(heap.PeakAbove(), 4096) << c.name;  // the reader keeps nothing of the file
        EXPECT_LE(file.headerBytesRead, file.bytes.size()) << c.name;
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
        {"a cover picture of 2 MB", hostile::WithComments(title, {hostile::CoverArtComment(2 << 20)}),
         "decoding it takes "},
    };
    for (const auto& c : cases) ExpectRefusedFromItsHeader(c.label, c.bytes, c.reason);
    // The file they were made from is whole.
    Memory whole{file};
    AudioHeader header;
    std::string reason;
    EXPECT_TRUE(ReadHeader(whole, header, reason)) << reason;
}
