// WAV and FLAC files: what a decoder is charged from the header against what
// libsndfile and libFLAC take from the C heap while they open the file, decode
// it to its end and seek back; what the header check reads of a file whose
// apparent size is far beyond its header; and the headers it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/soundengine/audio_header.h"
#include "sound/decode_measure.h"
#include "tools/hostile/sound_files.h"

namespace {

using soundengine::AudioHeader;
using namespace decodemeasure;

struct Case {
    std::string label;
    std::function<std::string()> make;
};

// MP3 as libsndfile's LAME encoder writes it (no ID3v2 tag), and in a WAV as
// ffmpeg writes it: a 30-byte fmt chunk of format 0x55, a fact chunk, then
// the frames in the data chunk; `before` goes before the data chunk.
std::string Mp3(int channels, int rate, double quality = 0.4) {
    std::string mp3 = Encode(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, channels, rate, 2.0, quality);
    if (mp3.compare(0, 3, "ID3") == 0)
        mp3 = mp3.substr(
            ((mp3[6] & 0x7F) << 21 | (mp3[7] & 0x7F) << 14 | (mp3[8] & 0x7F) << 7 | (mp3[9] & 0x7F)) + 10);
    return mp3;
}

std::string Mp3InWav(const std::string& frames, int channels, int rate, const std::string& before = "") {
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += (char)(v >> 8 * i);
        return out;
    };
    auto chunk = [&](const char* id, const std::string& body) {
        return std::string(id, 4) + le((uint32_t)body.size(), 4) + body + (body.size() & 1 ? "\0" : "");
    };
    const std::string fmt = le(0x55, 2) + le(channels, 2) + le(rate, 4) + le(16000, 4) + le(1, 2) + le(0, 2) +
                            le(12, 2) + le(1, 2) + le(2, 4) + le(417, 2) + le(1, 2) + le(1393, 2);
    const std::string body =
        "WAVE" + chunk("fmt ", fmt) + chunk("fact", le(2 * rate, 4)) + before + chunk("data", frames);
    return "RIFF" + le((uint32_t)body.size(), 4) + body;
}

// A camera's model name, its NUL in its field.
const std::string kModel = std::string("FinePix X100") + std::string(2, '\0');

// An ID3v2 tag's header claiming 256 MB.
const std::string kId3v2Claim("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10);

hostile::FlacRecipe Flac(int blocksize, int declared = 0) {
    hostile::FlacRecipe r;
    r.blocksize = blocksize;
    r.declaredBlocksize = declared;
    return r;
}

std::vector<Case> WavAndFlacFiles() {
    std::vector<Case> cases;
    for (const hostile::SoundClass& c : hostile::SoundClasses())
        if (!c.refused && (std::strncmp(c.name, "wav_", 4) == 0 || std::strncmp(c.name, "flac_", 5) == 0))
            cases.push_back({c.name, c.make});
    // What libsndfile writes: every codec the engine plays, at rates from 8 to 192 kHz.
    const struct {
        const char* label;
        int format, channels, rate;
    } encoded[] = {
        {"wav pcm 16, stereo, 44.1 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
        {"wav pcm 24, mono, 96 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 96000},
        {"wav float, stereo, 48 kHz", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000},
        {"wav u-law, mono, 8 kHz", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000},
        {"wav gsm 6.10, mono, 8 kHz", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000},
        {"wav ima adpcm, mono, 22.05 kHz", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050},
        {"wav ima adpcm, stereo, 192 kHz", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 192000},
        {"wav ms adpcm, mono, 8 kHz", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 8000},
        {"wav ms adpcm, stereo, 192 kHz", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 192000},
        {"wavex pcm 16, stereo, 44.1 kHz", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 44100},
        {"flac 16, stereo, 44.1 kHz", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100},
        {"flac 24, mono, 96 kHz", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 96000},
    };
    for (const auto& e : encoded)
        cases.push_back({e.label, [e] { return Encode(e.format, e.channels, e.rate, 0.5); }});
    cases.push_back(
        {"flac 24, stereo, 96 kHz", [] { return Encode(SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 96000, 0.5); }});
    cases.push_back(
        {"flac 16, mono, 8 kHz", [] { return Encode(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, 0.5); }});
    cases.push_back({"flac of 16-frame blocks", [] { return hostile::FlacFile(Flac(16)); }});
    cases.push_back({"flac of 65,535-frame blocks", [] { return hostile::FlacFile(Flac(65535)); }});
    cases.push_back({"flac 24, mono, of 65,535-frame blocks", [] {
                         hostile::FlacRecipe r = Flac(65535);
                         r.channels = 1;
                         r.bits = 24;
                         return hostile::FlacFile(r);
                     }});
    cases.push_back({"mono flac, its STREAMINFO of 16 frames, frames of 65,535 after one of 16", [] {
                         hostile::FlacRecipe r = Flac(65535, 16);
                         r.channels = 1;
                         r.honestFrames = 1;
                         return hostile::FlacFile(r);
                     }});
    // The string store grows to its largest (71 KB, and 35 KB being copied) at
    // the 17th string, with less of the header read than at the 32nd.
    cases.push_back({"wav of 17 LIST/INFO strings of 2,046 bytes",
                     [] { return hostile::WavWithStrings(17, 2046, 100); }});
    // sox writes Microsoft ADPCM in blocks of 256 bytes for each channel and each 11 kHz.
    cases.push_back({"wav ms adpcm as sox writes it, stereo, 192 kHz",
                     [] { return hostile::WavAdpcm(0x02, 2, 192000, 256 * 2 * 17, 8); }});
    cases.push_back({"wav of 1,000 chunks", [] { return hostile::WavOfManyChunks(1000, 2); }});
    // Exif data as cameras write it: libsndfile's walk goes on from the LIST
    // chunk's end, or, with a short user comment, from inside it.
    cases.push_back({"wav of exif data before its data",
                     [] { return hostile::WavWithExif(false, kModel, "A comment", 1000); }});
    cases.push_back({"wav of exif data after its data",
                     [] { return hostile::WavWithExif(true, kModel, "A comment", 1000); }});
    cases.push_back({"wav of exif data, a model name without its NUL, no user comment",
                     [] { return hostile::WavWithExif(false, "EX-Z1050", "", 1000); }});
    cases.push_back({"wav of mp3, stereo, 44.1 kHz", [] { return Mp3InWav(Mp3(2, 44100), 2, 44100); }});
    cases.push_back({"wav of mp3, mono, 8 kHz", [] { return Mp3InWav(Mp3(1, 8000), 1, 8000); }});
    cases.push_back(
        {"wav of mp3, stereo, 48 kHz, best quality", [] { return Mp3InWav(Mp3(2, 48000, 1.0), 2, 48000); }});
    // mpg123 would read the tag at its claimed size; it is left out.
    cases.push_back({"wav of mp3, an ID3v2 tag of 256 MB claimed after its frames",
                     [] { return Mp3InWav(Mp3(2, 44100) + kId3v2Claim + "xx", 2, 44100); }});
    return cases;
}

}  // namespace

// Each decodes, and takes no more than it is charged. The counts of these
// files are at the most libsndfile and libFLAC allow: a charge that misses
// what one of them sizes from a header comes out below its peak here.
TEST(FlacWavCharge, CoversWhatDecodingToTheEndTakes) {
    for (const Case& c : WavAndFlacFiles()) ExpectDecodesWithinItsCharge(c.label, c.make());
}

// ---- what the check reads -----------------------------------------------------------

namespace {

// A file of `size` bytes that holds `header`, then nothing: a hole, on disk.
class SparseFile {
public:
    SparseFile(const std::string& header, uint64_t size) {
        char path[] = "/tmp/drivegame-sparse-XXXXXX";
        m_fd = mkstemp(path);
        m_path = path;
        if (m_fd < 0) return;
        m_ok = write(m_fd, header.data(), header.size()) == (ssize_t)header.size() &&
               ftruncate(m_fd, (off_t)size) == 0;
    }
    ~SparseFile() {
        if (m_fd >= 0) close(m_fd);
        unlink(m_path.c_str());
    }
    bool Ok() const { return m_ok; }
    // The engine's check over the file, counting what it reads.
    bool Check(uint64_t size, AudioHeader& header, std::string& reason, uint64_t& bytesRead) const {
        bytesRead = 0;
        const soundengine::ReadAtFn read = [&](uint64_t position, void* out, size_t n) {
            bytesRead += n;
            return pread(m_fd, out, n, (off_t)position) == (ssize_t)n;
        };
        return soundengine::ReadAudioHeader(read, size, header, reason);
    }

private:
    int m_fd = -1;
    std::string m_path;
    bool m_ok = false;
};

}  // namespace

// A sparse file of 1 or 4 GB costs what its header says: a few reads, never a
// walk over its apparent size.
TEST(FlacWavHeader, OfASparseFileReadsItsHeaderAlone) {
    constexpr uint64_t kGiB = 1ull << 30;
    const std::string riff = hostile::Wav(1, 22050, 0).substr(0, 12);
    const std::string wav = hostile::WavClaiming(2, 44100, 0xFFFFFFD4u, 0);
    hostile::FlacRecipe bare;
    bare.frames = 0;
    const std::string flac = hostile::FlacFile(bare);
    const std::string oneFrame = hostile::FlacFile(Flac(4096));
    const struct {
        const char* label;
        std::string header;
        uint64_t size;
        const char* reason;  // empty when it plays...
        uint64_t length;     // ... this much of it
    } cases[] = {
        {"a RIFF header, then 1 GB of nothing", riff, kGiB, "a WAV without a fmt chunk", 0},
        {"a RIFF header, then 4 GB of nothing", riff, 4 * kGiB, "a WAV without a fmt chunk", 0},
        {"a WAV header whose data chunk is 4 GB of nothing", wav, 4 * kGiB, "", 4 * kGiB},
        {"fLaC and STREAMINFO, then 1 GB of nothing", flac, kGiB, "no FLAC frame where its metadata ends", 0},
        {"fLaC and STREAMINFO, then 4 GB of nothing", flac, 4 * kGiB, "no FLAC frame where its metadata ends",
         0},
        // The last frame's walk runs into the hole up to the largest a frame
        // of STREAMINFO's layout may be (22 KB here), read 16 KB at a time.
        {"a FLAC of two frames, then 4 GB of nothing", oneFrame, 4 * kGiB, "", oneFrame.size()},
    };
    for (const auto& c : cases) {
        const SparseFile file(c.header, c.size);
        ASSERT_TRUE(file.Ok()) << c.label;
        AudioHeader header;
        std::string reason;
        uint64_t bytesRead = 0;
        const bool read = file.Check(c.size, header, reason, bytesRead);
        EXPECT_LE(bytesRead, 64u * 1024) << c.label;
        if (*c.reason) {
            EXPECT_FALSE(read) << c.label;
            EXPECT_EQ(reason, c.reason) << c.label;
        } else {
            EXPECT_TRUE(read) << c.label << ": " << reason;
            EXPECT_EQ(header.length, c.length) << c.label;
        }
    }
}

// A header that needs more than the budget to check is refused, having read
// about the budget: chunks or metadata blocks by the hundred thousand.
TEST(FlacWavHeader, NeedingMoreThanItsBudgetIsRefused) {
    hostile::FlacRecipe padded;
    padded.paddingBlocks = 300000;
    const struct {
        const char* label;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a WAV of 200,000 empty chunks", hostile::WavOfManyChunks(200000, 0),
         "its WAV chunks take more than 1024 KB to check"},
        {"a WAV of 1,000 chunks of 10 KB", hostile::WavOfManyChunks(1000, 10000),
         "its WAV chunks take more than 1024 KB to check"},
        {"a FLAC of 300,000 padding blocks", hostile::FlacFile(padded),
         "its FLAC metadata blocks take more than 1024 KB to check"},
    };
    for (const auto& c : cases) {
        Memory file{c.bytes};
        AudioHeader header;
        std::string reason;
        EXPECT_FALSE(ReadHeader(file, header, reason)) << c.label;
        EXPECT_EQ(reason, c.reason) << c.label;
        EXPECT_LE(file.headerBytesRead, 1024u * 1024 + 16 * 1024) << c.label;
    }
}

namespace {

std::string Le32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = (char)(v >> 8 * i);
    return out;
}

std::string WavChunk(const char* id, const std::string& body) {
    return std::string(id, 4) + Le32((uint32_t)body.size()) + body;
}

}  // namespace

// libsndfile is given the file up to the end of the last whole chunk the walk
// verified: never trailing bytes, an ID3v1 tag, or a chunk cut short, which
// it would walk into; audio data cut short plays what it holds.
TEST(FlacWavHeader, GivesLibsndfileTheChunksItVerified) {
    const std::string wav = hostile::Wav(2, 44100, 1000);
    const std::string tag = "TAG" + std::string(125, 'x');
    const std::string list = "LIST" + std::string("\x40\0\0\0INFO", 8);  // a LIST chunk cut short
    // RIFF, WAVE, fmt, then a LIST chunk holding a string and the data chunk.
    std::string inList =
        wav.substr(0, 36) + WavChunk("LIST", "INFO" + WavChunk("INAM", "ab") + wav.substr(36));
    inList.replace(4, 4, Le32((uint32_t)inList.size() - 8));
    // The same, a cue table of 2,500 points after the data chunk in the LIST
    // chunk, which libsndfile reads walking on from the data chunk.
    std::string cues(4 + 2500 * 24, '\0');
    cues.replace(0, 4, Le32(2500));
    std::string inListCues =
        wav.substr(0, 36) + WavChunk("LIST", "INFO" + wav.substr(36) + WavChunk("cue ", cues));
    inListCues.replace(4, 4, Le32((uint32_t)inListCues.size() - 8));
    // LIST chunks of exif data as cameras write them (see WavWithExif).
    auto exif = [](const std::string& model, const std::string& comment) {
        const std::string file = hostile::WavWithExif(false, model, comment, 0);
        return file.substr(36, file.size() - 36 - 8);
    };
    const std::string exifList = exif(kModel, "A comment"), shortExif = exif("EX-Z1050", "");
    auto withList = [&](const std::string& list) {
        std::string out = wav.substr(0, 36) + list + wav.substr(36);
        out.replace(4, 4, Le32((uint32_t)out.size() - 8));
        return out;
    };
    // Zeros after its strings: libsndfile's walk goes on from them, inside
    // the chunk, and stops there.
    const std::string padded = WavChunk("LIST", exifList.substr(8) + std::string(16, '\0'));
    const struct {
        const char* label;
        std::string bytes;
        uint64_t length;
        uint64_t header = 44;  // the bytes before the audio
    } cases[] = {
        {"a whole WAV", wav, wav.size()},
        {"three zero bytes after it", wav + std::string(3, '\0'), wav.size()},
        {"an ID3v1 tag after it", wav + tag, wav.size()},
        {"a chunk cut short after it", wav + list, wav.size()},
        {"a chunk of no printable name after it",
         wav + std::string("\x01\x02\x03\x04\x10\0\0\0", 8) + "0123456789abcdef", wav.size()},
        {"its audio cut short", wav.substr(0, wav.size() - 1001), wav.size() - 1001},
        // libsndfile takes a data chunk inside a LIST chunk for the file's own.
        {"its data chunk inside a LIST chunk", inList, inList.size(), 44 + 22},
        {"a cue table after it in the LIST chunk", inListCues, inListCues.size(),
         inListCues.size() - (wav.size() - 44)},
        {"exif data before its data", withList(exifList), wav.size() + exifList.size(), 44 + exifList.size()},
        {"exif data after it", wav + exifList, wav.size() + exifList.size(), 44 + exifList.size()},
        {"exif data ending in a short user comment before its data", withList(shortExif),
         wav.size() + shortExif.size(), 44 + shortExif.size()},
        {"exif data ending in zeros after it", wav + padded, wav.size()},
    };
    for (const auto& c : cases) {
        const Decoded d = DecodeToTheEnd(c.bytes);
        ASSERT_TRUE(d.admitted) << c.label << ": " << d.reason;
        EXPECT_EQ(d.length, c.length) << c.label;
        EXPECT_LE(d.peak, (int64_t)d.charge) << c.label;
        EXPECT_EQ(d.frames,
                  (int64_t)((c.length - c.header) / 4) + std::min<int64_t>(4096, (c.length - c.header) / 4))
            << c.label;
    }
}

namespace {

const std::string kId3v1 = "TAG" + std::string(124, 'x') + "\x0c";

// An ID3v2.3 tag of `bytes` after its ten-byte header, as taggers put in front of a FLAC file.
std::string Id3v2(uint32_t bytes) {
    std::string tag("ID3\x03\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7) tag += (char)(bytes >> shift & 0x7F);
    return tag + "TIT2" + std::string(bytes - 4, '\0');
}
using Hidden = hostile::FlacRecipe::HiddenHeader;

hostile::FlacRecipe Frames(size_t frames, size_t honest = 0) {
    hostile::FlacRecipe r;
    r.frames = frames;
    r.honestFrames = honest;
    return r;
}

// `recipe` with its frames after the honest ones making a claim.
hostile::FlacRecipe Claiming(int blocksize, int declared, int channels, int bits) {
    hostile::FlacRecipe r = Frames(2, 1);
    r.blocksize = blocksize;
    r.declaredBlocksize = declared;
    r.frameChannels = channels;
    r.frameBits = bits;
    return r;
}

hostile::FlacRecipe With(hostile::FlacRecipe r, const std::function<void(hostile::FlacRecipe&)>& change) {
    change(r);
    return r;
}

}  // namespace

// libsndfile is given the FLAC up to the end of the last frame the walk
// verified: before the first frame that disagrees with STREAMINFO, is
// damaged or cut short; never a tag or bytes after the last frame. What it
// is given plays, and the walk reads each byte of the file about once.
TEST(FlacWavHeader, GivesLibsndfileTheFramesItVerified) {
    const std::string encoded = Encode(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 2.0);
    std::string flippedBit = encoded;
    flippedBit[flippedBit.size() / 2] ^= 0x04;
    auto size = [](const hostile::FlacRecipe& r) { return hostile::FlacFile(r).size(); };
    const hostile::FlacRecipe wide = With(Frames(3), [](auto& r) { r.blocksize = 65535; });
    const struct {
        const char* label;
        std::string bytes;
        uint64_t length;  // 0: before where it was damaged or cut
    } cases[] = {
        {"libsndfile's FLAC", encoded, encoded.size()},
        {"an ID3v1 tag after it", encoded + kId3v1, encoded.size()},
        {"an ID3v2 tag in front of it", Id3v2(516) + encoded, 526 + encoded.size()},
        {"an ID3v2 tag of 100 KB in front of it, an ID3v1 tag after it", Id3v2(100000) + encoded + kId3v1,
         100010 + encoded.size()},
        {"a newline after it", encoded + "\n", encoded.size()},
        {"zeros after it", encoded + std::string(100, '\0'), encoded.size()},
        {"a bit of its audio flipped", flippedBit, 0},
        {"cut short in its last frame", encoded.substr(0, encoded.size() - 100), 0},
        {"cut short in a middle frame", encoded.substr(0, encoded.size() / 2), 0},
        {"frames of 65,535, a tag after them",
         hostile::FlacFile(With(wide, [](auto& r) { r.trailer = kId3v1; })), size(wide)},
        {"frames of 8 channels after one of 2", hostile::FlacFile(Claiming(65535, 65535, 8, 0)),
         size(Frames(0, 1))},
        {"frames of 32 bits after one of 16", hostile::FlacFile(Claiming(4096, 4096, 2, 32)),
         size(Frames(0, 1))},
        {"frames of 8 bits after one of 16", hostile::FlacFile(Claiming(4096, 4096, 2, 8)),
         size(Frames(0, 1))},
        {"frames of 65,535 after one of STREAMINFO's 4,096", hostile::FlacFile(Claiming(65535, 4096, 2, 0)),
         size(Frames(0, 1))},
        {"frames of 4,097 after one of STREAMINFO's 4,096", hostile::FlacFile(Claiming(4097, 4096, 2, 0)),
         size(Frames(0, 1))},
        {"cut short in its third frame", hostile::FlacFile(With(Frames(3), [](auto& r) { r.cutBytes = 4; })),
         size(Frames(2))},
        {"its third frame of five damaged",
         hostile::FlacFile(With(Frames(5), [](auto& r) { r.damagedFrame = 2; })), size(Frames(2))},
        // libFLAC hunts for a frame from inside one it cannot decode.
        {"a header of 8 channels inside a frame of a reserved type",
         hostile::FlacFile(With(Frames(3),
                                [](auto& r) {
                                    r.hiddenHeaderFrame = 1;
                                    r.hiddenHeader = Hidden::Unparseable;
                                })),
         size(Frames(1))},
        {"a header of 8 channels inside a frame whose sample does not fit",
         hostile::FlacFile(With(Frames(3),
                                [](auto& r) {
                                    r.hiddenHeaderFrame = 1;
                                    r.hiddenHeader = Hidden::OutOfRange;
                                })),
         size(Frames(1))},
        {"a header of 8 channels among the samples of a frame that decodes",
         hostile::FlacFile(With(Frames(3),
                                [](auto& r) {
                                    r.hiddenHeaderFrame = 1;
                                    r.hiddenHeader = Hidden::Decodes;
                                })),
         size(With(Frames(3),
                   [](auto& r) {
                       r.hiddenHeaderFrame = 1;
                       r.hiddenHeader = Hidden::Decodes;
                   }))},
        {"its last frame damaged, a tag after it",
         hostile::FlacFile(With(Frames(3),
                                [](auto& r) {
                                    r.damagedFrame = 2;
                                    r.trailer = kId3v1;
                                })),
         size(Frames(2))},
    };
    for (const auto& c : cases) {
        Memory file{c.bytes};
        AudioHeader header;
        std::string reason;
        ASSERT_TRUE(ReadHeader(file, header, reason)) << c.label << ": " << reason;
        if (c.length)
            EXPECT_EQ(header.length, c.length) << c.label;
        else
            EXPECT_LE(header.length, c.bytes == flippedBit ? flippedBit.size() / 2 : c.bytes.size() - 1)
                << c.label;
        EXPECT_LE(file.headerBytesRead, c.bytes.size() + 8192) << c.label;
        const Decoded d = DecodeToTheEnd(c.bytes);
        EXPECT_GT(d.frames, 0) << c.label << ": " << d.reason;
    }
}

// MP3 in a WAV: libsndfile (through mpg123) is given the frames that follow
// one another from the data chunk's start, and nothing after the last.
TEST(FlacWavHeader, GivesMpg123TheMpegFramesAlone) {
    const std::string frames = Mp3(2, 44100);
    std::string otherRate = frames.substr(0, 4);
    otherRate[2] ^= 0x04;  // 48 kHz
    const size_t start = Mp3InWav("", 2, 44100).size();
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"an ID3v2 tag claiming 256 MB after its frames", Mp3InWav(frames + kId3v2Claim + "xx", 2, 44100)},
        {"a frame header of another rate after them",
         Mp3InWav(frames + otherRate + std::string(400, 'x'), 2, 44100)},
        {"an ID3v1 tag after them", Mp3InWav(frames + "TAG" + std::string(125, 't'), 2, 44100)},
    };
    for (const auto& c : cases) {
        const Decoded d = DecodeToTheEnd(c.bytes);
        ASSERT_TRUE(d.admitted) << c.label << ": " << d.reason;
        EXPECT_EQ(d.length, start + frames.size()) << c.label;
        EXPECT_GT(d.frames, 0) << c.label;
        EXPECT_LE(d.peak, (int64_t)d.charge) << c.label;
    }
}

// ---- refused from the header ---------------------------------------------------------

TEST(FlacWavHeader, HostileHeadersAreRefusedWithTheirReasons) {
    const std::string wav = hostile::Wav(1, 22050, 100);  // RIFF, WAVE, fmt (at 12), data (at 36)
    const std::string fmt = wav.substr(12, 24), data = wav.substr(36);
    auto riff = [](const std::string& chunks) {
        return "RIFF" + Le32((uint32_t)chunks.size() + 4) + "WAVE" + chunks;
    };
    std::string mpeg = wav;
    mpeg[20] = 0x50;
    std::string freeFormat = Mp3(2, 44100);
    freeFormat[2] &= 0x0F;  // the first frame's bitrate: free format
    const std::string flac = hostile::FlacFile(Flac(4096));
    std::string longInfo = flac;
    longInfo[7] = 40;  // STREAMINFO of 40 bytes
    std::string surround = flac;
    surround[8 + 12] = (char)((surround[8 + 12] & 0xF1) | (5 << 1));  // six channels
    hostile::FlacRecipe bare;
    bare.frames = 0;
    const std::string streaminfo = hostile::FlacFile(bare).substr(4);  // a STREAMINFO block, the last
    // libFLAC cannot place a frame numbered by frame where blocks may differ.
    std::string numbered = flac;
    numbered[8] = 0, numbered[9] = 16;  // STREAMINFO's smallest block: 16
    std::string twice = "fLaC" + streaminfo + streaminfo + flac.substr(42);
    twice[4] &= 0x7F;
    const struct {
        const char* label;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a WAV without a data chunk", riff(fmt), "a WAV without a data chunk"},
        {"a WAV whose data chunk comes first", riff(data),
         "a WAV whose data chunk comes before its fmt chunk"},
        {"a WAV of 1,024 channels", hostile::WavClaiming(1024, 44100, 20480, 10),
         "unsupported layout: 1024 channels"},
        {"MPEG layer 2 audio in a WAV", mpeg, "a WAV of MPEG audio"},
        {"MP3 in a WAV, an ID3v2 tag of 256 MB claimed at its data's start",
         Mp3InWav(kId3v2Claim + Mp3(2, 44100), 2, 44100), "no MPEG frame where a WAV's data chunk begins"},
        {"MP3 in a WAV, \"data\" and an ID3v2 claim in a LIST chunk before its data",
         Mp3InWav(Mp3(2, 44100), 2, 44100,
                  WavChunk("LIST", "INFO" + WavChunk("INAM", "data1234" + kId3v2Claim))),
         "a WAV of MPEG audio with \"data\" in its header"},
        {"MP3 in a WAV, its first frame of free format", Mp3InWav(freeFormat, 2, 44100),
         "no MPEG frame where a WAV's data chunk begins"},
        {"a cue table of 2,500 points in 4 bytes", riff(fmt + WavChunk("cue ", Le32(2500)) + data),
         "a damaged WAV cue chunk"},
        // libsndfile backs out to the data chunk's id, skips the LIST chunk's
        // pad byte from there, and finds no data chunk.
        {"a data chunk inside a LIST chunk of odd length",
         riff(fmt + WavChunk("LIST", "INFO" + WavChunk("INAM", "ab") + data + "x") + std::string(1, '\0')),
         "a WAV without a data chunk"},
        {"an exif string running past the end of the file",
         riff(fmt + data + WavChunk("LIST", "exifetim" + Le32(1000) + "12:3")),
         "a WAV LIST chunk whose exif data runs past the end of the file"},
        {"exif data ending in zeros before its data",
         riff(fmt + WavChunk("LIST", "exif" + WavChunk("etim", "12:34") + std::string(8, '\0')) + data),
         "a WAV without a data chunk"},
        {"a LIST sub-chunk whose size wraps around 4 GB",
         riff(fmt + WavChunk("LIST", "INFO" + std::string("abcd") + Le32(0xFFFFFFF8u)) + data),
         "a damaged WAV LIST chunk"},
        {"a second fmt chunk, a cue table inside it",
         riff(fmt + WavChunk("fmt ", "cue " + Le32(4) + Le32(2500)) + data), "a WAV with two fmt chunks"},
        {"a fact chunk of 2 bytes", riff(fmt + WavChunk("fact", "ab") + data), "a damaged WAV chunk"},
        {"a STREAMINFO of 40 bytes", longInfo, "a damaged FLAC header"},
        {"an ID3v2 tag claiming more than the file",
         Id3v2(516).substr(0, 6) + std::string("\x7f\x7f\x7f\x7f", 4) + flac,
         "not a WAV, FLAC or Ogg Vorbis file"},
        {"an ID3v2 tag in front of a WAV", Id3v2(516) + wav, "not a WAV, FLAC or Ogg Vorbis file"},
        {"two ID3v2 tags in front of a FLAC", Id3v2(516) + Id3v2(516) + flac,
         "not a WAV, FLAC or Ogg Vorbis file"},
        {"two STREAMINFO blocks", twice, "a damaged FLAC metadata block"},
        {"a FLAC of six channels", surround, "unsupported layout: 6 channels"},
        {"bytes that are not a frame after the metadata", flac.substr(0, 42) + "ID3 tags",
         "no FLAC frame where its metadata ends"},
        {"frames numbered by frame where STREAMINFO's blocks differ", numbered,
         "no FLAC frame where its metadata ends"},
        {"a first frame of 8 channels",
         hostile::FlacFile(Claiming(4096, 4096, 8, 0)).substr(0, 42) +
             hostile::FlacFile(Claiming(4096, 4096, 8, 0)).substr(42 + 16),
         "no FLAC frame where its metadata ends"},
    };
    for (const auto& c : cases) ExpectRefusedFromItsHeader(c.label, c.bytes, c.reason);
}
