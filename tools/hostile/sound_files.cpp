/*
 * Builds sound inputs for tests and benchmarks: text sound banks of event, play and stop lines,
 * RIFF WAVE files, Ogg Vorbis streams and FLAC files, most valid in their format but with a count,
 * size, name set or page layout chosen to cost a reader far more than the bytes suggest. Small
 * writers (the little-endian Put16, Put32 and Put64, Chunk and Riff, the LowBits and HighBits
 * packers, OggWriter) are composed by the public builders, which take their shape from
 * VorbisRecipe and FlacRecipe. Many Ogg cases come from writing a whole file with VorbisFile,
 * splitting it with OggPages, editing or reordering the pages and joining them with OggJoin, which
 * recomputes every page checksum. SoundClasses gathers named cases into one static table whose
 * builders run only when called.
 */
#include "tools/hostile/sound_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/soundengine/ogg_crc.h"
#include "tools/hostile/hostile_common.h"

namespace hostile {

namespace {

// The first line of every bank built here: each bank builder starts its output with it, before any
// event.
const char kHeader[] = "drivegame-soundbank 1\n";

// ASCII letters only, so bytes of other alphabets keep their case in SpellingsOf and do not count
// as letters.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Swaps the case of an ASCII letter; callers pass only characters IsLetter accepted, since
// anything that is not lowercase is shifted as if it were uppercase.
char Flip(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : (char)(c - 'A' + 'a'); }

// Low byte first, and only the low 16 bits: 0x1234 is written as 0x34 then 0x12, and whatever lies
// above bit 15 is dropped.
void Put16(std::string& out, uint32_t v) {
    out += (char)(v & 0xFF);
    out += (char)((v >> 8) & 0xFF);
}

// Two halves, low first, so four bytes little-endian, the byte order every RIFF size and field
// here takes.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The size field counts the body only, not the pad byte: a 3-byte body gives size 3 and 4 + 4 + 3
// + 1 = 12 bytes in all.
std::string Chunk(const char id[4], const std::string& body) {
    std::string out(id, 4);
    Put32(out, (uint32_t)body.size());
    out += body;
    if (body.size() % 2) out += '\0';  // chunks are padded to an even length
    return out;
}

// A 16-bit PCM format chunk; the byte rate and block alignment follow from two bytes a sample, so
// stereo at 44,100 Hz gives 176,400 bytes a second and blocks of 4.
std::string Format(int channels, int rate) {
    std::string fmt;
    Put16(fmt, 1);  // PCM
    Put16(fmt, (uint32_t)channels);
    Put32(fmt, (uint32_t)rate);
    Put32(fmt, (uint32_t)(rate * channels * 2));
    Put16(fmt, (uint32_t)(channels * 2));
    Put16(fmt, 16);
    return Chunk("fmt ", fmt);
}

// Every frame holds the same sample in every channel, a sine of amplitude 3,000, so the data is
// exactly frames × channels × 2 bytes, which the reserve asks for up front.
std::string Samples(int channels, size_t frames) {
    std::string out;
    out.reserve(frames * (size_t)channels * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Negative samples pass through uint16_t, so Put16 writes their two's-complement bytes.
        const int16_t s = (int16_t)(3000.0 * std::sin((double)i * 0.0627));
        for (int c = 0; c < channels; ++c) Put16(out, (uint16_t)s);
    }
    return out;
}

// The RIFF size counts "WAVE" and the chunks, that is the whole file less its first 8 bytes.
std::string Riff(const std::string& chunks) {
    std::string out = "RIFF";
    Put32(out, (uint32_t)(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

// Uppercase ASCII letters are folded to lowercase before each byte is mixed, so names differing
// only in case hash alike; the caller gives the starting hash, so a name can be hashed block by
// block, each block continuing from the state the one before left.
uint32_t Fnv1(uint32_t hash, const std::string& text) {
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        hash = hash * 16777619u ^ (unsigned char)c;
    }
    return hash;
}

// Two blocks of five name characters that take `hash` to one value: a
// birthday search over some 100,000 blocks in a 32-bit space. (Blocks of
// four bytes cannot collide, FNV-1 takes them one to one; nor, it seems,
// can blocks of letters alone.)
std::pair<std::string, std::string> CollidingBlocks(uint32_t hash, uint32_t& next) {
    // Maps each hash reached from `hash` to the first block that reached it.
    std::unordered_map<uint32_t, std::string> seen;
    // The generator's state is seeded from the starting hash, so the search is deterministic and
    // each starting state draws its own sequence of blocks.
    uint64_t mix = 0x9E3779B97F4A7C15ull ^ hash;
    for (;;) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        std::string block(5, 'a');
        // The top 48 bits, read as five base-37 digits, pick each of the block's characters from
        // lowercase letters, digits and the underscore.
        uint64_t v = mix >> 16;
        for (char& c : block) {
            c = "abcdefghijklmnopqrstuvwxyz0123456789_"[v % 37];
            v /= 37;
        }
        const uint32_t h = Fnv1(hash, block);
        // A block that comes back with its own text is only a repeat; the search ends when a
        // different block lands on a hash already seen, and loops until it finds such a pair.
        auto [it, fresh] = seen.emplace(h, block);
        if (!fresh && it->second != block) {
            // Both blocks take `hash` to this value, so it is the state the next stage starts
            // from.
            next = h;
            return {it->second, block};
        }
    }
}

}  // namespace

// stages is the least n with 2^n ≥ count: a count of 5 gives 3 stages and 8 possible names, of
// which the first 5 are kept; a count of 0 or 1 gives no stages and at most the single name "n".
std::vector<std::string> NamesHashingAlike(size_t count) {
    size_t stages = 0;
    while (((size_t)1 << stages) < count) ++stages;
    // Each stage doubles the names: either block of a colliding pair leads to the same state.
    std::vector<std::pair<std::string, std::string>> pairs;
    uint32_t hash = Fnv1(2166136261u, "n");
    // hash goes in by value as the start and comes back by reference as the shared state after the
    // pair, so each stage continues from where every name built so far stands.
    for (size_t s = 0; s < stages; ++s) pairs.push_back(CollidingBlocks(hash, hash));
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name = "n";
        // Bit s of i picks the block of stage s; every i below 2^stages thus gives a different
        // name, and since both blocks of a stage lead to one state, every name ends on the same
        // hash.
        for (size_t s = 0; s < stages; ++s) name += (i >> s & 1) ? pairs[s].second : pairs[s].first;
        out.push_back(name);
    }
    return out;
}

std::string BankOfNamesHashingAlike(size_t events, size_t stops) {
    const std::vector<std::string> names = NamesHashingAlike(2 * events);
    std::string out = kHeader;
    size_t written = 0;
    // The first `events` names go to events and the other `events` to stops, reused in turn. Stops
    // go 16 to an event from the first event on until `stops` are written: 3 events and 20 stops
    // give 16, 4 and 0, and never more than 16 × events stops.
    for (size_t e = 1; e <= events; ++e) {
        out += "event " + std::to_string(e) + " " + names[e - 1] + "\n";
        for (size_t s = 0; s < 16 && written < stops; ++s, ++written)
            out += "stop " + names[events + written % events] + "\n";
        out += "end\n";
    }
    return out;
}

// With L letters there are 2^min(L, 20) case patterns, and each further run of them takes a longer
// prefix. For "a.ogg" (4 letters) indices 0 to 15 are the 16 case patterns, 16 adds "./", 32 adds
// ".\" and 48 adds "././"; each index gives a different string.
std::vector<std::string> SpellingsOf(const std::string& file, size_t count) {
    size_t letters = 0;
    for (char c : file) letters += IsLetter(c) ? 1 : 0;
    const size_t cases = letters >= 20 ? (size_t)1 << 20 : (size_t)1 << letters;
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The case of each letter from the low bits; the prefix from the rest,
        // read as a number written with the digits "./" and ".\".
        std::string name = file;
        // The low bits of i choose which letters are flipped, one bit for each letter in order;
        // letters past the twentieth keep their case.
        size_t mask = i % cases, bit = 0;
        for (char& c : name) {
            if (!IsLetter(c)) continue;
            if (bit < 20 && (mask >> bit & 1)) c = Flip(c);
            ++bit;
        }
        std::string prefix;
        // p is written in bijective base 2, least digit first, "./" for 1 and ".\" for 2: p = 1
        // gives "./", 2 ".\", 3 "././", 4 ".\./", so distinct p give distinct prefixes.
        for (size_t p = i / cases; p > 0; p = (p - 1) / 2) prefix += (p - 1) % 2 ? ".\\" : "./";
        out.push_back(prefix + name);
    }
    return out;
}

// At least four lowercase hex digits and ".ogg": 255 becomes "00ff.ogg" and 65,536 "10000.ogg";
// the 32-byte buffer holds any size_t.
std::vector<std::string> MissingFiles(size_t count) {
    std::vector<std::string> out;
    out.reserve(count);
    char name[32];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%04zx.ogg", i);
        out.push_back(name);
    }
    return out;
}

// Events take their ids from firstIds in order, then number on from 1: firstIds {7, 9} with 4
// events gives ids 7, 9, 1 and 2. Plays walk through `files` in turn across all events, so event 2
// begins where event 1 left off; with no files each event is written empty.
std::string BankOfPlays(const std::vector<std::string>& files, size_t events, size_t playsPerEvent, bool loop,
                        const std::vector<uint32_t>& firstIds) {
    std::string out = kHeader;
    size_t k = 0;
    for (size_t e = 1; e <= events; ++e) {
        const uint64_t id = e <= firstIds.size() ? firstIds[e - 1] : e - firstIds.size();
        out += "event " + std::to_string(id) + "\n";
        for (size_t p = 0; p < playsPerEvent && !files.empty(); ++p, ++k) {
            out += "play " + files[k % files.size()];
            out += loop ? " loop\n" : "\n";
        }
        out += "end\n";
    }
    return out;
}

std::string BankOfStopsByName(size_t events, size_t stops) {
    // Names of 64 characters that differ only in their last four.
    auto name = [](const char* stem, size_t i) {
        char tail[8];
        // The four digits are i modulo 10,000, so i = 10,001 gives the same name as i = 1; a stem
        // longer than 60 characters is cut.
        std::snprintf(tail, sizeof tail, "%04zu", i % 10000);
        std::string n(stem);
        n.resize(60, 'x');
        return n + tail;
    };
    std::string out = kHeader;
    size_t written = 0;
    // Event names use the stem "event_" and stop names "gone_", so no stop names an event written
    // in this bank.
    for (size_t e = 1; e <= events; ++e) {
        out += "event " + std::to_string(e) + " " + name("event_", e) + "\n";
        // The stops go to the first events, 16 to an event.
        for (size_t s = 0; s < 16 && written < stops; ++s, ++written)
            out += "  stop " + name("gone_", written) + "\n";
        out += "end\n";
    }
    return out;
}

// Writes 1,024 events, each playing `file` at -3, and pads the text toward `bytes` with comment
// lines; if the header and events alone pass `bytes`, no comment is written and the bank comes out
// larger.
std::string OrdinaryBank(size_t bytes, const std::string& file) {
    constexpr size_t kEvents = 1024;
    std::string out = kHeader;
    out += "bank ordinary\n";
    for (size_t e = 1; e <= kEvents; ++e) {
        const std::string event = "event " + std::to_string(e) + " sound_" + std::to_string(e) + "\n  play " +
                                  file + " volume -3\nend\n";
        // The comment takes this event's share of what is left to fill.
        const size_t left = bytes > out.size() + event.size() ? bytes - out.size() - event.size() : 0;
        // Each comment line is exactly `share` bytes ("# ", share − 3 characters, a newline): with
        // 102,400 bytes left at the first event the share is 100. The cap of 1,000 a line limits
        // the padding to about 1 MB in all, and a share below 3 writes nothing.
        size_t share = left / (kEvents - e + 1);
        if (share > 1000) share = 1000;
        // Repeat gives at least share − 3 characters, and substr trims them to that length.
        if (share >= 3) out += "# " + Repeat("Sound ", (share - 3) / 6 + 1).substr(0, share - 3) + "\n";
        out += event;
    }
    return out;
}

// The plain layout: format chunk, then one data chunk of the sine samples.
std::string Wav(int channels, int rate, size_t frames) {
    return Riff(Format(channels, rate) + Chunk("data", Samples(channels, frames)));
}

// The data size is written by hand as claimedBytes rather than the bytes that follow, and no pad
// byte is added; the RIFF size still counts only the bytes actually written.
std::string WavClaiming(int channels, int rate, uint32_t claimedBytes, size_t actualFrames) {
    std::string data = "data";
    Put32(data, claimedBytes);
    data += Samples(channels, actualFrames);
    return Riff(Format(channels, rate) + data);
}

// The text is exactly commentBytes characters plus a NUL inside ICMT, so that chunk's size is
// commentBytes + 1, padded when odd, inside LIST/INFO before the data.
std::string WavWithComment(size_t commentBytes, size_t frames) {
    std::string text = Repeat("A comment that goes on. ", commentBytes / 24 + 1).substr(0, commentBytes);
    std::string info = "INFO" + Chunk("ICMT", text + '\0');
    return Riff(Format(1, 22050) + Chunk("LIST", info) + Chunk("data", Samples(1, frames)));
}

// `chunks` copies of one unknown "junk" chunk of `bytes` bytes (plus a pad when odd) sit between
// the format chunk and a data chunk of a single frame.
std::string WavOfManyChunks(size_t chunks, size_t bytes) {
    std::string body = Format(1, 22050);
    const std::string unknown = Chunk("junk", std::string(bytes, 'j'));
    body += Repeat(unknown, chunks);
    return Riff(body + Chunk("data", Samples(1, 1)));
}

// The cue chunk holds a count and 24 bytes a point: 2,500 points make a body of 60,004 bytes.
std::string WavWithCues(size_t points, size_t frames) {
    std::string cue;
    Put32(cue, (uint32_t)points);
    for (size_t i = 0; i < points; ++i) {
        Put32(cue, (uint32_t)i);  // its id, position, chunk, chunk start, block start and offset
        // Positions and offsets wrap modulo frames + 1, so every point stays in 0..frames.
        Put32(cue, (uint32_t)(i % (frames + 1)));
        cue += "data";
        Put32(cue, 0);
        Put32(cue, 0);
        Put32(cue, (uint32_t)(i % (frames + 1)));
    }
    return Riff(Format(1, 22050) + Chunk("cue ", cue) + Chunk("data", Samples(1, frames)));
}

std::string WavWithStrings(size_t strings, size_t bytes, size_t frames) {
    // Each ICMT string is bytes − 1 characters and its NUL, bytes in all (2,046 make a chunk of
    // 2,054, needing no pad); a bytes of 0 leaves just the NUL.
    std::string info = "INFO";
    for (size_t i = 0; i < strings; ++i)
        info += Chunk("ICMT", Repeat("Comment. ", bytes / 9 + 1).substr(0, bytes ? bytes - 1 : 0) + '\0');
    return Riff(Format(1, 22050) + Chunk("LIST", info) + Chunk("data", Samples(1, frames)));
}

namespace {

// An exif string: its marker, size and text with its NUL, padded to even.
std::string ExifString(const char id[4], const std::string& text) { return Chunk(id, text + '\0'); }

// A cue chunk of `points` points, all at the first frame.
std::string CueTable(size_t points) {
    // The same point layout as WavWithCues, 24 bytes each.
    std::string cue;
    Put32(cue, (uint32_t)points);
    for (size_t i = 0; i < points; ++i) {
        Put32(cue, (uint32_t)i);
        Put32(cue, 0);
        cue += "data";
        // Chunk start, block start and sample offset, all zero: twelve bytes.
        cue += std::string(12, '\0');
    }
    return Chunk("cue ", cue);
}

}  // namespace

// A LIST/exif chunk of the ever, erel, etim, ecor, emdl, emnt and eucm fields; ever and emdl are
// written by hand rather than through Chunk. afterData puts the LIST after the data chunk instead
// of before it.
std::string WavWithExif(bool afterData, const std::string& model, const std::string& comment, size_t frames) {
    std::string exif = "exif";
    exif += "ever";
    // The ever field has size 4 and four characters, so it needs no pad.
    Put32(exif, 4);
    exif += "0220";
    exif += ExifString("erel", "DSCF0001.JPG") + ExifString("etim", "12:34:56.78") +
            ExifString("ecor", "FUJIFILM");
    // A model name that fills its field comes with two bytes its size leaves out.
    exif += "emdl";
    Put32(exif, (uint32_t)model.size());
    // Written without Chunk, so no pad follows: a model holding a NUL goes in as it is, whatever
    // its length's parity.
    exif += model.find('\0') == std::string::npos ? model + std::string(2, '\0') : model;
    exif += ExifString("emnt", "Design note");
    // The comment carries an 8-byte "ASCII" code before its text and is padded by Chunk when its
    // size is odd.
    exif += Chunk("eucm", std::string("ASCII\0\0\0", 8) + comment);
    const std::string list = Chunk("LIST", exif), data = Chunk("data", Samples(1, frames));
    return Riff(Format(1, 22050) + (afterData ? data + list : list + data));
}

std::string WavExifStringHidingCues(size_t points, size_t frames) {
    // The LIST chunk holds the string's marker, its size and its first 4
    // bytes; the rest runs over the JUNK chunk's header and into its body.
    constexpr uint32_t kString = 1000;
    // The LIST body: "exif", the "etim" marker, its size of 1,000 and 4 text bytes, 16 bytes in
    // all.
    std::string exif = "exifetim";
    Put32(exif, kString);
    exif += "12:3";
    // The string's other 996 bytes cover the JUNK header (8) and its 988 'j's, so following the
    // string's size lands exactly on the cue table inside JUNK, while walking chunks finds the
    // table as part of JUNK's body.
    const std::string junk = Chunk("JUNK", std::string(kString - 4 - 8, 'j') + CueTable(points));
    return Riff(Format(1, 22050) + Chunk("LIST", exif) + junk + Chunk("data", Samples(1, frames)));
}

// Here the cue chunk's 12-byte head ends the LIST/exif body while its points follow LIST at the
// top level of the RIFF.
std::string WavExifCountHidingCues(size_t points, size_t frames) {
    const std::string cues = CueTable(points);
    std::string exif = "exif" + ExifString("erel", "DSCF0001.JPG") + ExifString("etim", "12:34:56.78") +
                       ExifString("ecor", "FUJIFILM") + ExifString("emdl", "X100") +
                       ExifString("emnt", "Design note");
    exif += cues.substr(0, 12);  // its id, size and count of points
    // The points, 24 bytes each, follow LIST directly, so the cue chunk's header lies inside the
    // LIST and its body outside it.
    return Riff(Format(1, 22050) + Chunk("LIST", exif) + cues.substr(12) + Chunk("data", Samples(1, frames)));
}

// IMA (0x11) or Microsoft (0x02) ADPCM at 4 bits a sample; blockAlign must exceed the per-channel
// block headers (4 or 7 bytes) for the frame count to hold.
std::string WavAdpcm(int format, int channels, int rate, uint32_t blockAlign, size_t blocks) {
    // Frames a block decodes to: IMA has a sample and a step index for each
    // channel, then 4 bits a sample; Microsoft's a 7-byte header, two samples in it.
    const uint32_t frames = format == 0x11 ? (blockAlign - 4 * channels) * 8 / (4 * channels) + 1
                                           : 2 + 2 * (blockAlign - 7 * channels) / channels;
    // With the blocks of SoundClasses: stereo IMA in 65,528 bytes gives (65,528 − 8) × 8 / 8 + 1 =
    // 65,521 frames; stereo Microsoft in 65,534 bytes gives 2 + 2 × (65,534 − 14) / 2 = 65,522.
    std::string fmt;
    Put16(fmt, (uint32_t)format);
    Put16(fmt, (uint32_t)channels);
    Put32(fmt, (uint32_t)rate);
    // The byte rate from the block rate, worked in 64 bits so rate × blockAlign cannot overflow:
    // 44,100 × 65,528 / 65,521 comes to 44,104.
    Put32(fmt, (uint32_t)((uint64_t)rate * blockAlign / frames));
    Put16(fmt, blockAlign);
    Put16(fmt, 4);
    if (format == 0x11) {
        // IMA's extra field: its size of 2, then the frames a block holds.
        Put16(fmt, 2);
        Put16(fmt, frames);
    } else {
        static const int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                    {240, 0}, {460, -208}, {392, -232}};
        // Microsoft's extra field is 32 bytes: frames a block (2), coefficient count (2) and 7
        // pairs of 2 + 2 bytes (28).
        Put16(fmt, 32);
        Put16(fmt, frames);
        Put16(fmt, 7);
        for (const auto& c : kCoefficients) {
            Put16(fmt, (uint16_t)c[0]);
            Put16(fmt, (uint16_t)c[1]);
        }
    }
    std::string fact;
    // The fact chunk's total: frames a block times blocks, cut to 32 bits.
    Put32(fact, (uint32_t)(frames * blocks));
    // Silent blocks: each channel's header at rest (a step of 16 for Microsoft's), then zeros.
    std::string block(blockAlign, '\0');
    // In a Microsoft block each channel has a predictor byte first, then its 16-bit delta, so
    // channel c's delta starts at channels + 2c (bytes 2 and 4 in stereo); IMA blocks stay all
    // zero.
    if (format == 0x02)
        for (int c = 0; c < channels; ++c) block[(size_t)channels + 2 * (size_t)c] = 16;
    return Riff(Chunk("fmt ", fmt) + Chunk("fact", fact) + Chunk("data", Repeat(block, blocks)));
}

// ---- Ogg Vorbis ---------------------------------------------------------------------

uint32_t OggCrc(const std::string& page) {
    // Over a page whose checksum bytes (22..25) still hold zeros; callers then store the result
    // there, low byte first.
    return soundengine::OggCrc(0, reinterpret_cast<const uint8_t*>(page.data()), page.size());
}

namespace {

// Fields packed from the low bit of each byte up, as Vorbis packs them.
class LowBits {
public:
    // Bit i of value goes to the next free bit from the low end of the current byte, and a byte is
    // emitted when its eighth bit fills: Put(5, 3) then Put(1, 1) leaves the bits 1101, the byte
    // 0x0D.
    void Put(uint64_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            m_acc |= (uint32_t)(value >> i & 1) << m_n;
            if (++m_n == 8) Flush();
        }
    }
    // Zero-fills the high bits of a part byte and moves the buffer out, so each writer is finished
    // once.
    std::string Done() {
        if (m_n) Flush();
        return std::move(m_out);
    }

private:
    void Flush() {
        m_out += (char)m_acc;
        m_acc = 0;
        m_n = 0;
    }
    std::string m_out;
    uint32_t m_acc = 0;
    int m_n = 0;
};

// The number of significant bits: Ilog(0) = 0, Ilog(7) = 3, Ilog(8) = 4.
int Ilog(uint64_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// Low word first, so eight bytes little-endian, as a page's granule position is stored.
void Put64(std::string& out, uint64_t v) {
    Put32(out, (uint32_t)v);
    Put32(out, (uint32_t)(v >> 32));
}

// An Ogg stream of one logical stream, paged as it is written.
class OggWriter {
public:
    // The page body limit is capped at 65,025 bytes, what 255 segments of 255 bytes hold.
    explicit OggWriter(size_t pageBytes, uint32_t serial = 0x5EED, uint32_t firstSequence = 0)
        : m_pageBytes(std::min<size_t>(pageBytes, 255 * 255)), m_serial(serial), m_sequence(firstSequence) {}
    // Adds a packet; `granule` is where the stream stands once it is decoded.
    void Packet(const std::string& packet, uint64_t granule) {
        // A packet is cut into 255-byte segments and ends at the first shorter one, so a 600-byte
        // packet takes 255, 255 and 90, and one whose size is a multiple of 255, an empty one
        // included, ends with a zero segment. The page is closed before a segment that would make
        // 256 lacing values or pass the byte limit, letting a packet run over pages.
        size_t at = 0;
        for (;;) {
            const size_t segment = std::min<size_t>(255, packet.size() - at);
            if (m_lacing.size() == 255 || m_body.size() + segment > m_pageBytes) Page(false);
            m_lacing += (char)segment;
            m_body.append(packet, at, segment);
            at += segment;
            if (segment < 255) break;
        }
        // The page gets this granule because a packet ends on it; a page on which none ends is
        // written with all ones.
        m_granule = granule;
        m_ended = true;
    }
    // Closes the page, marked as the last when `last`.
    void Page(bool last) {
        // An empty page is skipped unless it is the last, so Done always writes an end-of-stream
        // page, empty if need be.
        if (m_lacing.empty() && !last) return;
        std::string page = "OggS";
        page += '\0';
        // The header flags: 1 continues a packet from the page before, 2 begins the stream, 4 ends
        // it.
        page += (char)((m_continued ? 1 : 0) | (m_first ? 2 : 0) | (last ? 4 : 0));
        m_first = false;
        Put64(page, m_ended ? m_granule : ~(uint64_t)0);
        Put32(page, m_serial);
        Put32(page, m_sequence++);
        Put32(page, 0);
        page += (char)m_lacing.size();
        page += m_lacing + m_body;
        const uint32_t crc = OggCrc(page);
        // The checksum is computed with its field zero, then stored low byte first at offset 22.
        for (int i = 0; i < 4; ++i) page[22 + i] = (char)(crc >> 8 * i);
        // A page whose last lacing value is 255 leaves its packet unfinished, so the next page is
        // marked as continuing it.
        m_continued = !m_lacing.empty() && (unsigned char)m_lacing.back() == 255;
        m_out += page;
        m_lacing.clear();
        m_body.clear();
        m_ended = false;
    }
    std::string Done() {
        Page(true);
        return std::move(m_out);
    }

private:
    size_t m_pageBytes;
    std::string m_out, m_lacing, m_body;
    uint32_t m_serial, m_sequence;
    uint64_t m_granule = 0;
    bool m_first = true, m_continued = false, m_ended = false;
};

// The common start of Vorbis headers: the packet type (1 identification, 3 comment, 5 setup) then
// "vorbis".
void PutPreamble(LowBits& bits, int type) {
    bits.Put((uint32_t)type, 8);
    for (const char* c = "vorbis"; *c; ++c) bits.Put((uint8_t)*c, 8);
}

// The largest v with v^dim ≤ entries, each product checked by division before multiplying so it
// cannot overflow: 8,192 entries of 8 dimensions give 3 (3^8 = 6,561, 4^8 = 65,536), and 4,095 of
// 4,095 give 1.
uint64_t Lookup1Values(uint64_t entries, uint32_t dim) {
    uint64_t v = 1;
    for (;;) {
        uint64_t acc = 1, next = v + 1;
        bool fits = true;
        for (uint32_t i = 0; i < dim && fits; ++i) {
            if (acc > entries / next) fits = false;
            acc *= next;
        }
        if (!fits) return v;
        v = next;
    }
}

// Lengths of a whole tree of `entries` codewords: some one bit shorter than the rest.
void PutBook(LowBits& bits, const VorbisBook& book) {
    // Each book starts with its sync pattern, then its dimensions in 16 bits and entries in 24.
    bits.Put(0x564342, 24);
    bits.Put(book.dim, 16);
    bits.Put(book.entries, 24);
    // Lengths that fill a whole tree: longest is the bits to number every entry, and `shorter`
    // entries are one bit shorter. Five entries give longest 3 and shorter 3, lengths 2, 2, 2, 3,
    // 3; eight give all 3; one entry takes length 1.
    const int longest = book.entries > 1 ? Ilog(book.entries - 1) : 1;
    const uint64_t shorter = book.entries > 1 ? ((uint64_t)1 << longest) - book.entries : 0;
    bits.Put(book.ordered ? 1 : 0, 1);
    // Ordered lengths are runs: the first length less one in 5 bits, then the count of each length
    // in Ilog(entries left) bits, in the middle case a run of longest − 1 and one of longest.
    if (book.ordered) {
        uint32_t done = 0;
        if (book.entries == 1) {
            bits.Put(0, 5);
            bits.Put(1, Ilog(book.entries));
        } else if (shorter) {
            bits.Put((uint32_t)longest - 2, 5);
            bits.Put(shorter, Ilog(book.entries));
            done = (uint32_t)shorter;
            bits.Put(book.entries - done, Ilog(book.entries - done));
        } else {
            bits.Put((uint32_t)longest - 1, 5);
            bits.Put(book.entries, Ilog(book.entries));
        }
    } else {
        // Unordered, each entry's length less one in 5 bits: 8,192 entries take 40,960 bits, 5,120
        // bytes.
        bits.Put(0, 1);  // not sparse
        for (uint32_t e = 0; e < book.entries; ++e)
            bits.Put((uint32_t)(e < shorter ? longest - 1 : longest) - 1, 5);
    }
    // The lookup type in 4 bits, 0 for none; otherwise a minimum and delta of zero, one bit a
    // value and no sequence flag, then every value as a zero bit.
    bits.Put((uint32_t)book.lookup, 4);
    if (book.lookup) {
        bits.Put(0, 32);
        bits.Put(0, 32);
        bits.Put(0, 4);  // one bit a value
        bits.Put(0, 1);
        // Type 1 stores Lookup1Values values, type 2 one for each entry and dimension: 4,096 × 16
        // is 65,536 bits, 8 KB.
        const uint64_t values =
            book.lookup == 1 ? Lookup1Values(book.entries, book.dim) : (uint64_t)book.entries * book.dim;
        for (uint64_t v = 0; v < values; v += 32) bits.Put(0, (int)std::min<uint64_t>(32, values - v));
    }
}

// Writes the setup header from the recipe; floors, residues and mappings are counted less one in 6
// bits, so each must be 1 to 64, and books less one in 8 bits, 1 to 256.
std::string SetupHeader(const VorbisRecipe& r) {
    LowBits bits;
    PutPreamble(bits, 5);
    bits.Put(r.books.size() - 1, 8);
    for (const VorbisBook& book : r.books) PutBook(bits, book);
    // One time-domain entry: count less one 0, then its 16-bit type 0.
    bits.Put(0, 6);  // one time-domain placeholder
    bits.Put(0, 16);
    bits.Put((uint32_t)r.floors - 1, 6);
    for (int f = 0; f < r.floors; ++f) {
        bits.Put(1, 16);  // floor 1 without partitions: its two end points only
        bits.Put(0, 5);
        bits.Put(1, 2);
        bits.Put(7, 4);
    }
    bits.Put((uint32_t)r.residues - 1, 6);
    for (int i = 0; i < r.residues; ++i) {
        // Residue type 2 over the band from 0 to half the long block, in partitions of 32 (31 +
        // 1), with `classifications` classes.
        bits.Put(2, 16);
        bits.Put(0, 24);
        bits.Put((uint32_t)r.blocksizes[1] / 2, 24);
        bits.Put(31, 24);
        bits.Put((uint32_t)r.classifications - 1, 6);
        // With more than one class, book 1 is named as the class book, so the recipe needs a
        // second book; ResidueMaps adds it.
        bits.Put(r.classifications > 1 ? 1 : 0, 8);
        for (int c = 0; c < r.classifications; ++c) bits.Put(0, 4);  // no stages
    }
    // Each mapping is type 0 with one submap and, for stereo, one coupling step of channel 0 with
    // channel 1.
    bits.Put((uint32_t)r.mappings - 1, 6);
    for (int m = 0; m < r.mappings; ++m) {
        bits.Put(0, 16);
        bits.Put(0, 1);
        bits.Put(r.channels == 2 ? 1 : 0, 1);
        if (r.channels == 2) {
            bits.Put(0, 8);
            bits.Put(0, 1);
            bits.Put(1, 1);
        }
        bits.Put(0, 2);
        bits.Put(0, 8);
        // Mapping m takes floor m mod floors and residue m mod residues, so every mapping names a
        // floor and residue that exist.
        bits.Put((uint32_t)(m % r.floors), 8);
        bits.Put((uint32_t)(m % r.residues), 8);
    }
    bits.Put(1, 6);  // a short and a long mode
    for (int blockflag = 0; blockflag < 2; ++blockflag) {
        bits.Put((uint32_t)blockflag, 1);
        bits.Put(0, 16);
        bits.Put(0, 16);
        // The short mode uses mapping 0; the long one uses longModeMapping when it is 0 or more,
        // else the last mapping. It is written as given, not checked against r.mappings.
        const int mapping = r.longModeMapping >= 0 ? r.longModeMapping : r.mappings - 1;
        bits.Put(blockflag ? (uint32_t)mapping : 0, 8);
    }
    // The framing bit; a recipe with setupFraming false leaves it off.
    bits.Put(r.setupFraming ? 1 : 0, 1);
    return bits.Done();
}

}  // namespace

// The identification header: version 0, channels, rate, bitrates (only the nominal 128,000 set),
// the two block sizes as log2 and a framing bit.
std::string VorbisFile(const VorbisRecipe& r) {
    LowBits id;
    PutPreamble(id, 1);
    id.Put(0, 32);
    id.Put((uint32_t)r.channels, 8);
    id.Put((uint32_t)r.rate, 32);
    id.Put(0, 32);
    id.Put(128000, 32);
    id.Put(0, 32);
    // Block sizes go in as Ilog(n − 1): 256 writes 8, 2,048 writes 11.
    id.Put((uint32_t)Ilog((uint32_t)r.blocksizes[0] - 1), 4);
    id.Put((uint32_t)Ilog((uint32_t)r.blocksizes[1] - 1), 4);
    id.Put(1, 1);
    LowBits comment;
    PutPreamble(comment, 3);
    const std::string vendor = "hostile";
    // Vendor "hostile", then r.comments generated comments followed by r.tags, counted together.
    comment.Put(vendor.size(), 32);
    for (char c : vendor) comment.Put((uint8_t)c, 8);
    comment.Put(r.comments + r.tags.size(), 32);
    for (size_t c = 0; c < r.comments; ++c) {
        comment.Put(r.commentBytes, 32);
        // A generated comment is 'c' with '=' as its second byte: 4 bytes give "c=cc", 1 byte "c";
        // 0 bytes give an empty comment, its 4-byte length alone.
        for (size_t i = 0; i < r.commentBytes; ++i) comment.Put(i == 1 ? '=' : 'c', 8);
    }
    for (const std::string& tag : r.tags) {
        comment.Put(tag.size(), 32);
        for (char c : tag) comment.Put((uint8_t)c, 8);
    }
    comment.Put(1, 1);

    // The identification header has a page of its own, the comment and setup headers share the
    // next (or run over more), and audio starts on a fresh page.
    OggWriter ogg(r.pageBytes, r.serial, r.firstSequence);
    ogg.Packet(id.Done(), 0);
    ogg.Page(false);
    ogg.Packet(comment.Done(), 0);
    ogg.Packet(SetupHeader(r), 0);
    ogg.Page(false);
    // Long blocks whose floors are all unused: silence, half a long block each after the first.
    for (size_t p = 0; p < r.audioPackets; ++p) {
        LowBits packet;
        // Bits as written: audio type 0, mode number 1, previous and next window flags both set,
        // then one zero floor bit for each channel.
        packet.Put(0, 1);
        packet.Put(1, 1);
        packet.Put(3, 2);
        packet.Put(0, r.channels);
        std::string bytes = packet.Done();
        // Padded with zeros to packetBytes, never cut: a packet already longer is kept.
        if (bytes.size() < r.packetBytes) bytes.resize(r.packetBytes, '\0');
        // Packet p ends at p × half the long block: with long blocks of 2,048, packet 3 ends at
        // 3,072.
        ogg.Packet(bytes, (uint64_t)p * (uint64_t)r.blocksizes[1] / 2);
    }
    return ogg.Done();
}

// Reads packets from every page in turn, whatever their serial, and writes them again on pages of
// pageBytes with the writer's own serial and sequence; it stops at the first place where no page
// header lies.
std::string OggRepaged(const std::string& in, size_t pageBytes) {
    OggWriter ogg(pageBytes);
    std::string packet;
    size_t at = 0;
    bool first = true;
    // At least a 27-byte header must remain and start with "OggS"; byte 26 is the lacing count.
    while (at + 27 <= in.size() && in.compare(at, 4, "OggS") == 0) {
        const size_t segments = (unsigned char)in[at + 26];
        uint64_t granule = 0;
        std::memcpy(&granule, in.data() + at + 6, 8);
        size_t body = at + 27 + segments;
        for (size_t s = 0; s < segments; ++s) {
            const size_t n = (unsigned char)in[at + 27 + s];
            packet.append(in, body, n);
            body += n;
            // A 255 leaves the packet open, so it carries over into the next segment or page.
            if (n == 255) continue;
            // Each packet ends where its page says the stream stands.
            ogg.Packet(packet, granule == ~(uint64_t)0 ? 0 : granule);
            packet.clear();
            // Only after the first packet, so the identification header keeps a page of its own;
            // later packets fill pages up to pageBytes.
            if (first) ogg.Page(false);  // the identification header has its page
            first = false;
        }
        at = body;
    }
    return ogg.Done();
}

// Splits a stream into pages as stored, without checking checksums; it stops at the first place
// that is not a page or whose lacing or body would run past the end, and drops what follows.
std::vector<OggPage> OggPages(const std::string& in) {
    std::vector<OggPage> pages;
    for (size_t at = 0; at + 27 <= in.size() && in.compare(at, 4, "OggS") == 0;) {
        OggPage p;
        const size_t segments = (unsigned char)in[at + 26];
        if (at + 27 + segments > in.size()) break;
        p.flags = (uint8_t)in[at + 5];
        std::memcpy(&p.granule, in.data() + at + 6, 8);
        std::memcpy(&p.serial, in.data() + at + 14, 4);
        std::memcpy(&p.sequence, in.data() + at + 18, 4);
        p.lacing = in.substr(at + 27, segments);
        size_t body = 0;
        for (unsigned char v : p.lacing) body += v;
        // The body size is the sum of the lacing values, at most 255 × 255.
        if (at + 27 + segments + body > in.size()) break;
        p.body = in.substr(at + 27 + segments, body);
        at += 27 + segments + body;
        pages.push_back(std::move(p));
    }
    return pages;
}

// Rebuilds a page from its fields with version 0 and a fresh checksum, so an edited page still
// passes its CRC; lacing must hold at most 255 values, since its count is stored in one byte.
std::string OggPageBytes(const OggPage& p) {
    std::string page = "OggS";
    page += '\0';
    page += (char)p.flags;
    Put64(page, p.granule);
    Put32(page, p.serial);
    Put32(page, p.sequence);
    Put32(page, 0);
    page += (char)p.lacing.size();
    page += p.lacing + p.body;
    const uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = (char)(crc >> 8 * i);
    return page;
}

// Pages are written in the order given, each with its checksum recomputed.
std::string OggJoin(const std::vector<OggPage>& pages) {
    std::string out;
    for (const OggPage& p : pages) out += OggPageBytes(p);
    return out;
}

// Rewrites a stream with a new comment header of `tags`, keeping the other packets and their
// granules; pages hold up to 4,096 bytes under the first page's serial and starting sequence.
std::string WithComments(const std::string& in, const std::vector<std::string>& tags) {
    LowBits comment;
    PutPreamble(comment, 3);
    const std::string vendor = "hostile";
    comment.Put(vendor.size(), 32);
    for (char c : vendor) comment.Put((uint8_t)c, 8);
    comment.Put(tags.size(), 32);
    for (const std::string& tag : tags) {
        comment.Put(tag.size(), 32);
        for (char c : tag) comment.Put((uint8_t)c, 8);
    }
    comment.Put(1, 1);
    const std::vector<OggPage> pages = OggPages(in);
    // Input with no page it can parse is returned as it is.
    if (pages.empty()) return in;
    // The packets as the pages hold them, each with where its page says the stream stands.
    OggWriter ogg(4096, pages[0].serial, pages[0].sequence);
    std::string packet;
    size_t packets = 0;
    for (const OggPage& p : pages) {
        size_t body = 0;
        for (unsigned char n : p.lacing) {
            packet.append(p.body, body, n);
            body += n;
            if (n == 255) continue;
            // The second packet (packets == 1) is replaced by the new comment header; that happens
            // once, and Done moves LowBits's buffer out, so it is called only then.
            ogg.Packet(packets == 1 ? comment.Done() : packet, p.granule == ~(uint64_t)0 ? 0 : p.granule);
            packet.clear();
            // After packets 1 and 3 the page is closed: the identification header alone, comment
            // and setup together, audio after.
            if (++packets <= 3 && packets != 2) ogg.Page(false);  // the headers end their pages
        }
    }
    return ogg.Done();
}

// A FLAC picture block, big-endian, base64-encoded after "METADATA_BLOCK_PICTURE=". Its fixed
// fields take 42 bytes before the picture, so a 1-byte picture makes 43 bytes, 15 groups of 3, the
// last holding one byte and ending in "==".
std::string CoverArtComment(size_t pictureBytes) {
    // A FLAC picture block: front cover, its type and an empty description, 500x500, 24 bits.
    std::string block;
    auto big32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) block += (char)(v >> 8 * i);
    };
    const std::string mime = "image/jpeg";
    big32(3);
    big32((uint32_t)mime.size());
    block += mime;
    big32(0);
    big32(500);
    big32(500);
    big32(24);
    big32(0);
    big32((uint32_t)pictureBytes);
    // Picture bytes from a fixed linear congruential sequence seeded with 1, so every call gives
    // the same bytes.
    uint32_t noise = 1;
    for (size_t i = 0; i < pictureBytes; ++i) {
        noise = noise * 1103515245u + 12345u;
        block += (char)(noise >> 16);
    }
    // The standard base64 alphabet.
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "METADATA_BLOCK_PICTURE=";
    for (size_t i = 0; i < block.size(); i += 3) {
        uint32_t v = (uint32_t)(unsigned char)block[i] << 16;
        if (i + 1 < block.size()) v |= (uint32_t)(unsigned char)block[i + 1] << 8;
        if (i + 2 < block.size()) v |= (unsigned char)block[i + 2];
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        // A group short of its second or third byte ends with '=' in those places.
        out += i + 1 < block.size() ? kDigits[v >> 6 & 63] : '=';
        out += i + 2 < block.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

namespace {

// A small Vorbis file whose audio spans a few pages, the last not marked as
// the stream's last, and the sequence number its next page takes.
std::vector<OggPage> OpenEnded(uint32_t& next) {
    // Sixteen audio packets of 1,000 bytes, so the audio runs over several pages.
    VorbisRecipe r;
    r.audioPackets = 16;
    r.packetBytes = 1000;
    std::vector<OggPage> pages = OggPages(VorbisFile(r));
    // Clears the end-of-stream flag so more pages can follow; next is the number the following
    // page takes.
    pages.back().flags &= ~4;
    next = pages.back().sequence + 1;
    return pages;
}

// A page that fails its checksum, claiming a body of 64,770 bytes that
// starts with `hidden`.
std::string DamagedPage(uint32_t sequence, const std::string& hidden) {
    OggPage page;
    page.serial = 0x5EED;
    page.sequence = sequence;
    // 254 full segments then a zero one: a body of 254 × 255 = 64,770 bytes ending one packet, 255
    // lacing values in all.
    page.lacing = std::string(254, '\xFF') + '\0';
    page.body = hidden;
    // `hidden` is padded with zeros to the body size, or cut if longer.
    page.body.resize(254 * 255, '\0');
    std::string bytes = OggPageBytes(page);
    // Flips bits of the checksum's first byte after it is computed, so the page fails its check.
    bytes[22] ^= 0x55;
    return bytes;
}

// The stream's last page, a few seconds on.
std::string LastPage(uint32_t sequence) {
    OggPage last;
    last.flags = 4;
    // Granule 441,000, with one 1-byte packet of zero and the end-of-stream flag.
    last.granule = 44100 * 10;
    last.serial = 0x5EED;
    last.sequence = sequence;
    last.lacing = std::string(1, '\x01');
    last.body = std::string(1, '\0');
    return OggPageBytes(last);
}

}  // namespace

namespace {

// The pages of one packet that spans `count` pages of 51,000 bytes.
std::string PacketPages(uint32_t sequence, size_t count, size_t i) {
    // Page i of `count`: every page after the first continues the packet, and every page has
    // granule all ones.
    OggPage page;
    page.flags = i > 0 ? 1 : 0;
    page.granule = ~(uint64_t)0;
    page.serial = 0x5EED;
    page.sequence = sequence;
    // 200 segments of 255, 51,000 bytes; on the last page the final value 10 ends the packet, its
    // body 199 × 255 + 10 = 50,755.
    page.lacing = std::string(200, '\xFF');
    if (i + 1 == count) page.lacing.back() = 10;
    for (unsigned char n : page.lacing) page.body.append(n, '\0');
    return OggPageBytes(page);
}

}  // namespace

// After the open-ended prefix of music, one packet spread over `count` pages numbered on from it,
// then the stream's last page.
std::string LargePacket(size_t bytes) {
    uint32_t next = 0;
    std::string out = OggJoin(OpenEnded(next));
    // Each page of the packet is 27 + 200 + 51,000 = 51,227 bytes; 512,270 bytes past the prefix
    // give 10 + 1 = 11 pages, and a prefix already past `bytes` still gets one.
    const size_t count = (bytes - std::min(bytes, out.size())) / (27 + 200 + 51000) + 1;
    for (size_t i = 0; i < count; ++i) out += PacketPages(next + (uint32_t)i, count, i);
    return out + LastPage(next + (uint32_t)count);
}

// Each damaged page is 27 + 255 + 64,770 = 65,052 bytes and holds, from the first byte of its
// body, one 51,227-byte page of the packet.
std::string HiddenPages(size_t bytes) {
    uint32_t next = 0;
    std::string out = OggJoin(OpenEnded(next));
    // Each damaged page hides one page of the large packet.
    const size_t count = (bytes - std::min(bytes, out.size())) / (27 + 255 + 254 * 255) + 1;
    // The hidden page and the damaged page around it take the same sequence number, so the hidden
    // pages alone number on from the prefix to the last page.
    for (size_t i = 0; i < count; ++i)
        out += DamagedPage(next + (uint32_t)i, PacketPages(next + (uint32_t)i, count, i));
    return out + LastPage(next + (uint32_t)count);
}

std::string CapturePatterns(size_t bytes) {
    uint32_t next = 0;
    std::string out = OggJoin(OpenEnded(next));
    const size_t count = (bytes - std::min(bytes, out.size())) / (27 + 255 + 254 * 255) + 1;
    // Each damaged body is "OggS" 16,192 times (64,768 bytes) and two zeros, on pages of 65,052
    // bytes as in HiddenPages.
    for (size_t i = 0; i < count; ++i) out += DamagedPage(next + (uint32_t)i, Repeat("OggS", 254 * 255 / 4));
    return out + LastPage(next + (uint32_t)count);
}

// ---- FLAC ----------------------------------------------------------------------

namespace {

// Fields packed from the high bit of each byte down, as FLAC packs them.
class HighBits {
public:
    // From the high bit down: Put(5, 3) then Put(1, 1) gives the bits 1011 at the top of the byte.
    void Put(uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_acc = (uint8_t)(m_acc << 1 | (value >> i & 1));
            if (++m_n == 8) {
                m_out += (char)m_acc;
                m_acc = 0;
                m_n = 0;
            }
        }
    }
    // Pads with zero bits to a byte boundary; nothing when already aligned.
    void Align() {
        if (m_n) Put(0, 8 - m_n);
    }
    // Only whole bytes: the bits of a part byte are left out until it fills, so checksums over
    // Bytes need the writer aligned, as the 56-bit frame header is.
    std::string& Bytes() { return m_out; }

private:
    std::string m_out;
    uint8_t m_acc = 0;
    int m_n = 0;
};

// CRC-8, polynomial 0x07, start 0, high bit first, as a FLAC frame header carries.
uint8_t Crc8(const std::string& bytes) {
    uint8_t crc = 0;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int b = 0; b < 8; ++b) crc = (uint8_t)(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
    }
    return crc;
}

// CRC-16, polynomial 0x8005, start 0, high bit first, as a FLAC frame ends with.
uint16_t Crc16(const std::string& bytes) {
    uint16_t crc = 0;
    for (unsigned char c : bytes) {
        crc ^= (uint16_t)(c << 8);
        for (int b = 0; b < 8; ++b) crc = (uint16_t)(crc & 0x8000 ? crc << 1 ^ 0x8005 : crc << 1);
    }
    return crc;
}

// The subframes of a stereo 16-bit frame of `block` samples whose audio holds
// a frame header of 8 channels and 65,535 samples, its CRC-8 right.
void HiddenHeaderSubframes(HighBits& frame, FlacRecipe::HiddenHeader kind, uint32_t block) {
    // The header: 16 + 8 + 8 + 8 + 16 bits, 7 bytes, then its CRC-8, 8 bytes in all.
    HighBits header;
    header.Put(0xFFF8, 16);
    header.Put(0x70, 8);  // a block size in 16 bits after the header, STREAMINFO's rate
    header.Put(0x70, 8);  // 8 channels of STREAMINFO's bits
    header.Put(0, 8);     // frame 0
    // The block size less one: 65,535 samples.
    header.Put(65534, 16);
    header.Put(Crc8(header.Bytes()), 8);
    const std::string& bytes = header.Bytes();
    // Unparseable: a subframe of reserved type, the 8 header bytes, then 16 zero bytes, with no
    // samples to decode.
    if (kind == FlacRecipe::HiddenHeader::Unparseable) {
        frame.Put(0x04, 8);  // a reserved subframe type
        for (unsigned char c : bytes) frame.Put(c, 8);
        for (int i = 0; i < 16; ++i) frame.Put(0, 8);
        return;
    }
    // Left (or with OutOfRange left and side): the header's bytes as samples.
    frame.Put(0x02, 8);
    // Verbatim left samples, 16 bits each, high byte first, so samples 0 to 3 carry the 8 header
    // bytes bit for bit; sample 4 is 32,767 and the rest 0.
    for (uint32_t i = 0; i < block; ++i) {
        const size_t at = 2 * (size_t)i;
        frame.Put(at + 1 < bytes.size() ? (uint8_t)bytes[at] << 8 | (uint8_t)bytes[at + 1]
                  : i == 4              ? 32767
                                        : 0,
                  16);
    }
    // Decodes: the right channel is a constant 0, so the frame decodes to the header's bytes as
    // ordinary samples.
    if (kind == FlacRecipe::HiddenHeader::Decodes) {
        frame.Put(0, 8);  // right: constant
        frame.Put(0, 16);
        return;
    }
    // Side, 17 bits: left less right. Right comes out at 65,534 in the fifth sample.
    frame.Put(0x02, 8);
    // Side for samples 0 to 3 equals left, so right is 0 there; sample 4 is −32,767 against a left
    // of 32,767; later samples are 0 on both.
    for (uint32_t i = 0; i < block; ++i) {
        const size_t at = 2 * (size_t)i;
        const int16_t left =
            at + 1 < bytes.size() ? (int16_t)((uint8_t)bytes[at] << 8 | (uint8_t)bytes[at + 1]) : 0;
        // Masked to 17 bits, so −32,767 is stored in two's complement as 0x18001.
        frame.Put((uint32_t)(i == 4 ? -32767 : left) & 0x1FFFF, 17);
    }
}

// A metadata block header: the last-block flag in the high bit, the type below it, and the body
// size in 24 bits big-endian.
std::string FlacBlock(int type, const std::string& body, bool last) {
    std::string out;
    out += (char)((last ? 0x80 : 0) | type);
    out += (char)(body.size() >> 16);
    out += (char)(body.size() >> 8);
    out += (char)body.size();
    return out + body;
}

}  // namespace

// STREAMINFO, then optional seek table, comment, application, picture and padding blocks, then
// honestFrames frames matching STREAMINFO followed by `frames` frames of blocksize, then the
// trailer.
std::string FlacFile(const FlacRecipe& r) {
    std::vector<std::pair<int, std::string>> blocks;
    // declaredBlocksize, when set, is what STREAMINFO and the honest frames state; otherwise
    // blocksize.
    const uint32_t declared = (uint32_t)(r.declaredBlocksize ? r.declaredBlocksize : r.blocksize);
    HighBits info;
    // Minimum and maximum block size alike, capped to fit 16 bits; the two frame sizes that follow
    // are 0.
    info.Put(std::min<uint32_t>(declared, 65535), 16);
    info.Put(std::min<uint32_t>(declared, 65535), 16);
    info.Put(0, 24);
    info.Put(0, 24);
    info.Put((uint32_t)r.rate, 20);
    info.Put((uint32_t)r.channels - 1, 3);
    info.Put((uint32_t)r.bits - 1, 5);
    // Total samples: honest frames at the declared size plus the rest at blocksize; two honest
    // frames of 16 and one of 65,535 give 65,567.
    info.Put((uint64_t)declared * r.honestFrames + (uint64_t)r.blocksize * r.frames, 36);
    // The 16-byte signature, left zero.
    info.Put(0, 64);
    info.Put(0, 64);
    blocks.emplace_back(0, info.Bytes());
    // Each seek point is 18 bytes: sample number i, offset 0 and 0 samples.
    if (r.seekPoints) {
        std::string table;
        for (size_t i = 0; i < r.seekPoints; ++i) {
            HighBits point;
            point.Put(i, 64);
            point.Put(0, 64);
            point.Put(0, 16);
            table += point.Bytes();
        }
        blocks.emplace_back(3, table);
    }
    // The comment block's sizes are little-endian, unlike the big-endian block header around them.
    if (r.comments) {
        std::string text;
        const std::string vendor = "hostile";
        Put32(text, (uint32_t)vendor.size());
        text += vendor;
        Put32(text, (uint32_t)r.comments);
        // Each comment is "C=" and commentBytes − 2 'c's: 10 gives "C=cccccccc"; below 3 it is
        // just "C=".
        const std::string one = "C=" + std::string(r.commentBytes > 2 ? r.commentBytes - 2 : 0, 'c');
        for (size_t c = 0; c < r.comments; ++c) {
            Put32(text, (uint32_t)one.size());
            text += one;
        }
        blocks.emplace_back(4, text);
    }
    // applicationBytes includes the 4-byte id "test", so it must be at least 4.
    if (r.applicationBytes) blocks.emplace_back(2, "test" + std::string(r.applicationBytes - 4, 'a'));
    if (r.pictureBytes) {
        // A front cover: its type, MIME type, description, size, colours, then the image.
        HighBits picture;
        picture.Put(3, 32);
        const std::string mime = "image/jpeg", description = "cover";
        picture.Put(mime.size(), 32);
        for (char c : mime) picture.Put((uint8_t)c, 8);
        picture.Put(description.size(), 32);
        for (char c : description) picture.Put((uint8_t)c, 8);
        // Width, height, depth, colour count and the data's length, before `pictureBytes` bytes of
        // 0x5A.
        for (uint32_t v : {500u, 500u, 24u, 0u, (uint32_t)r.pictureBytes}) picture.Put(v, 32);
        blocks.emplace_back(6, picture.Bytes() + std::string(r.pictureBytes, '\x5A'));
    }
    // Empty padding blocks, one for each of paddingBlocks.
    for (size_t p = 0; p < r.paddingBlocks; ++p) blocks.emplace_back(1, "");
    // Only the last block in the list carries the last-block flag.
    std::string out = "fLaC";
    for (size_t b = 0; b < blocks.size(); ++b)
        out += FlacBlock(blocks[b].first, blocks[b].second, b + 1 == blocks.size());
    // Frames of constant samples: a header, one constant subframe for each channel.
    const int channels = r.frameChannels ? r.frameChannels : r.channels;
    // Lying frames take frameChannels and frameBits when these are set, STREAMINFO's otherwise.
    const int bits = r.frameBits ? r.frameBits : r.bits;
    // The frame header's bits code: 8 gives 1, 12 gives 2, 20 gives 5, 24 gives 6, 32 gives 7, and
    // anything else 4.
    const uint32_t bitsCode = bits == 8    ? 1
                              : bits == 12 ? 2
                              : bits == 20 ? 5
                              : bits == 24 ? 6
                              : bits == 32 ? 7
                                           : 4;
    // Frames are numbered from 0: honest ones first with STREAMINFO's channels, bits and declared
    // size, then the rest.
    for (size_t f = 0; f < r.honestFrames + r.frames; ++f) {
        const bool honest = f < r.honestFrames;
        const int frameChannels = honest ? r.channels : channels;
        const int frameBits = honest ? r.bits : bits;
        const bool hidden = (long)f == r.hiddenHeaderFrame;
        const bool leftSide = hidden && r.hiddenHeader == FlacRecipe::HiddenHeader::OutOfRange;
        HighBits frame;
        frame.Put(0xFFF8, 16);
        frame.Put(7, 4);  // the block size, less one, in 16 bits after the header
        frame.Put(0, 4);  // the rate of STREAMINFO
        // The channel code is the count less one, or 8 for the frame whose hidden header is
        // OutOfRange.
        frame.Put(leftSide ? 8 : (uint32_t)frameChannels - 1, 4);
        // Only lying frames with frameBits set state their bits; the others write 0 and take
        // STREAMINFO's.
        frame.Put(!honest && r.frameBits ? bitsCode : 0, 3);  // 0: the bits of STREAMINFO
        frame.Put(0, 1);
        frame.Put(f, 8);  // the frame number, coded as UTF-8 (below 128)
        frame.Put((honest ? declared : (uint32_t)r.blocksize) - 1, 16);
        // The header is 56 bits at this point, whole bytes, so the CRC-8 covers all of it.
        frame.Put(Crc8(frame.Bytes()), 8);
        if (hidden) {
            HiddenHeaderSubframes(frame, r.hiddenHeader, honest ? declared : (uint32_t)r.blocksize);
        } else {
            for (int c = 0; c < frameChannels; ++c) {
                // A constant subframe: header byte 0, then the value 1,000 in the frame's bits.
                frame.Put(0, 8);  // constant, no wasted bits
                frame.Put(1000, frameBits);
            }
        }
        // Aligned first so the CRC-16 covers every bit of the frame.
        frame.Align();
        frame.Put(Crc16(frame.Bytes()), 16);
        // The bit flipped is in the byte just before the CRC-16, so that frame fails its check;
        // damagedFrame 2 is the third frame.
        if ((long)f == r.damagedFrame) frame.Bytes()[frame.Bytes().size() - 3] ^= 0x10;
        out += frame.Bytes();
    }
    // cutBytes comes off the end of the frames, at most the whole file, before the trailer goes
    // on: 4 bytes take the CRC-16 and the two bytes before it.
    out.resize(out.size() - std::min(r.cutBytes, out.size()));
    return out + r.trailer;
}

// ---- classes of hostile Vorbis file ---------------------------------------------------

namespace {

// A stereo FLAC of 65,535-frame blocks whose frames after the first claim
// `channels` (and `bits`, 0: STREAMINFO's).
FlacRecipe HidingAHeader(FlacRecipe::HiddenHeader kind) {
    // Three frames, the second (index 1) carrying the hidden header of `kind`; other fields keep
    // FlacRecipe's defaults.
    FlacRecipe r;
    r.frames = 3;
    r.hiddenHeaderFrame = 1;
    r.hiddenHeader = kind;
    return r;
}

// One honest frame, then frames of 65,535 samples claiming `channels`, and `bits` unless it is 0.
FlacRecipe LyingFrames(int channels, int bits) {
    FlacRecipe r;
    r.honestFrames = 1;
    r.blocksize = 65535;
    r.frameChannels = channels;
    r.frameBits = bits;
    return r;
}

// 3 + 30 + 94 + 1 = 128 bytes, the size of an ID3v1 tag.
std::string Id3v1Tag() { return "TAG" + std::string(30, 't') + std::string(94, '\0') + "\x0c"; }

// `count` copies of one book, every other field from VorbisRecipe's defaults.
VorbisRecipe WithBooks(size_t count, uint32_t entries, uint32_t dim, int lookup) {
    VorbisRecipe r;
    VorbisBook book;
    book.entries = entries;
    book.dim = dim;
    book.lookup = lookup;
    r.books.assign(count, book);
    return r;
}

std::string Books(size_t count, uint32_t entries, uint32_t dim, int lookup) {
    return VorbisFile(WithBooks(count, entries, dim, lookup));
}

// Residues whose class book (4,096 entries of 2 dimensions) splits 64 ways: a
// decoding map of 4,096 entries each.
std::string ResidueMaps(int residues) {
    // Book 0 is a 2-entry book; the class book is pushed as book 1, the index SetupHeader names
    // when classifications exceed 1.
    VorbisRecipe r = WithBooks(1, 2, 1, 1);
    VorbisBook classes;
    classes.entries = 4096;
    classes.dim = 2;
    r.books.push_back(classes);
    r.classifications = 64;
    r.residues = residues;
    return VorbisFile(r);
}

// Music as an encoder pages it: packets of 1,500 bytes, so that some span
// two pages, on a dozen pages of audio.
VorbisRecipe Music() {
    VorbisRecipe r;
    r.audioPackets = 32;
    r.packetBytes = 1500;
    return r;
}

// "TAG", three 30-byte fields, four year characters, a 30-byte comment and a last byte: 128 bytes.
std::string Id3v1() {
    std::string tag = "TAG";
    for (const char* field : {"Title", "Artist", "Album"})
        tag += std::string(field) + std::string(30 - std::strlen(field), '\0');
    tag += "2024";
    tag += std::string(30, '\0');
    tag += '\x0C';
    return tag;
}

// An APEv2 tag with its header and footer, holding a title.
std::string ApeTag() {
    // One item: value length 5, flags 0, key "Title" with its NUL, value "Music": 19 bytes.
    const std::string item = std::string("\x05\0\0\0\0\0\0\0", 8) + "Title" + '\0' + "Music";
    auto frame = [&](bool header) {
        std::string out = "APETAGEX";
        Put32(out, 2000);
        // The tag size counts the items and one 32-byte frame, 51 bytes; header and footer differ
        // only in the flags word.
        Put32(out, (uint32_t)(item.size() + 32));
        Put32(out, 1);
        Put32(out, header ? 0xA0000000u : 0x80000000u);
        return out + std::string(8, '\0');
    };
    return frame(true) + item + frame(false);
}

// Pages alternate one from each stream while both last; the second has serial 0xB0B so the streams
// differ.
std::string TwoStreams() {
    VorbisRecipe a = Music(), b = Music();
    b.serial = 0xB0B;
    const std::vector<OggPage> first = OggPages(VorbisFile(a)), second = OggPages(VorbisFile(b));
    std::vector<OggPage> pages;
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size()) pages.push_back(first[i]);
        if (i < second.size()) pages.push_back(second[i]);
    }
    return OggJoin(pages);
}

// A second stream whose first page follows the Vorbis stream's, as an Ogg
// Skeleton's does: its header, then an empty last page after the Vorbis headers.
std::string SkeletonSecond() {
    std::vector<OggPage> pages = OggPages(VorbisFile(Music()));
    OggPage head;
    head.flags = 2;
    head.serial = 0x5E1;
    // The head's body is "fishead\0" and 56 zeros, 64 bytes, under one lacing value of 64.
    head.body = std::string("fishead\0", 8) + std::string(56, '\0');
    head.lacing = std::string(1, (char)head.body.size());
    OggPage end;
    end.flags = 4;
    end.serial = 0x5E1;
    end.sequence = 1;
    end.lacing = std::string(1, '\0');
    // end goes in at index 2 before head at 1 so the indices hold: Vorbis page 0, the head, Vorbis
    // page 1, the end page, then the rest.
    pages.insert(pages.begin() + 2, end);
    pages.insert(pages.begin() + 1, head);
    return OggJoin(pages);
}

std::string JunkBetweenPages() {
    const std::vector<OggPage> pages = OggPages(VorbisFile(Music()));
    std::string out;
    for (size_t i = 0; i < pages.size(); ++i) {
        // 25 × "junk", 100 bytes, just before the sixth page.
        if (i == 5) out += Repeat("junk", 25);
        out += OggPageBytes(pages[i]);
    }
    return out;
}

// An audio page marked as continuing a packet where none is unfinished, and
// one not so marked where one is.
std::string FlippedContinuation() {
    std::vector<OggPage> pages = OggPages(VorbisFile(Music()));
    bool set = false, cleared = false;
    // From the fourth page on, the first page without the continued flag gains it and the first
    // page with it loses it; no other page changes.
    for (size_t i = 3; i < pages.size(); ++i) {
        if (!set && !(pages[i].flags & 1))
            pages[i].flags |= 1, set = true;
        else if (!cleared && (pages[i].flags & 1))
            pages[i].flags &= ~1, cleared = true;
    }
    return OggJoin(pages);
}

// A costly setup header, and before its page a small one on a page of a
// second stream, numbered as the stream's own would be.
VorbisRecipe StoredValues() {
    // Lookup type 2 stores a value for every entry and dimension: 4,096 × 16 = 65,536 one-bit
    // values.
    VorbisRecipe r;
    VorbisBook book;
    book.entries = 4096;
    book.dim = 16;
    book.lookup = 2;
    r.books = {book};
    return r;
}

// Page order: the real identification page, the decoy's identification page, the decoy's header
// page, then the real header page and the rest.
std::string DecoySetup() {
    std::vector<OggPage> pages = OggPages(VorbisFile(StoredValues()));
    VorbisRecipe small;
    small.serial = 0xDEC0;
    const std::vector<OggPage> decoy = OggPages(VorbisFile(small));
    // The decoy's second page, holding its comment and setup headers, keeps serial 0xDEC0 but
    // takes the real header page's sequence number.
    OggPage setup = decoy[1];
    setup.sequence = pages[1].sequence;
    pages.insert(pages.begin() + 1, setup);
    pages.insert(pages.begin() + 1, decoy[0]);
    return OggJoin(pages);
}

}  // namespace

// Built once on the first call; each entry has a name, a description, a builder run only when
// called, and a flag.
const std::vector<SoundClass>& SoundClasses() {
    static const std::vector<SoundClass> classes = {
        {"vorbis_book_of_8388607_entries", "one codebook of 8,388,607 entries of one dimension",
         [] { return Books(1, 8388607, 1, 0); }, true},
        {"vorbis_8_books_of_4095x4095", "8 codebooks of 4,095 entries x 4,095 dimensions",
         [] { return Books(8, 4095, 4095, 1); }, true},
        {"vorbis_64_books_of_4095x4095", "64 codebooks of 4,095 x 4,095",
         [] { return Books(64, 4095, 4095, 1); }, true},
        {"vorbis_256_books_of_4095x4095", "256 codebooks of 4,095 x 4,095",
         [] { return Books(256, 4095, 4095, 1); }, true},
        {"vorbis_256_books_of_8388607_entries", "256 codebooks of 8,388,607 entries",
         [] { return Books(256, 8388607, 1, 0); }, true},
        {"vorbis_64_residue_maps", "64 residues, each with a decoding map of 4,096 entries",
         [] { return ResidueMaps(64); }, true},
        {"vorbis_setup_over_the_cap", "a setup header of 100 KB: 20 codebooks of 8,192 lengths each",
         [] {
             // Unordered lengths take 5 bits an entry: 8,192 entries make 5,120 bytes a book, 20
             // books about 100 KB.
             VorbisRecipe r = WithBooks(20, 8192, 1, 0);
             for (VorbisBook& book : r.books) book.ordered = false;
             return VorbisFile(r);
         },
         true},
        {"vorbis_book_at_the_limits", "one codebook of 8,192 entries x 8 dimensions (65,536 values)",
         [] { return Books(1, 8192, 8, 1); }, false},
        {"vorbis_books_at_the_limits", "3 codebooks of 8,192 x 8", [] { return Books(3, 8192, 8, 1); },
         false},
        {"vorbis_256_small_books", "256 codebooks of 256 entries x 2 (a value for each)",
         [] { return Books(256, 256, 2, 2); }, false},
        {"vorbis_residue_maps_at_the_limits", "4 residues with decoding maps of 4,096 entries",
         [] { return ResidueMaps(4); }, false},
        {"vorbis_comments_at_the_limits", "a comment header of 64 KB of 16,000 empty comments",
         [] {
             VorbisRecipe r;
             r.comments = 16000;
             return VorbisFile(r);
         },
         false},
        {"vorbis_largest_pages", "pages of 65,025 bytes, packets of 100 KB across them",
         [] {
             VorbisRecipe r;
             // Each 100,000-byte packet runs over two pages of at most 65,025 bytes.
             r.audioPackets = 6;
             r.packetBytes = 100000;
             r.pageBytes = 65025;
             return VorbisFile(r);
         },
         false},
        {"vorbis_hidden_pages", "390 KB: damaged audio pages hiding good pages of one 300 KB packet",
         [] { return HiddenPages(390 * 1024); }, false},
        {"vorbis_hidden_pages_3mb", "3 MB: damaged audio pages hiding good pages of one 2.3 MB packet",
         [] { return HiddenPages(3 << 20); }, false},
        {"vorbis_packet_past_the_charge", "good pages of one 3 MB packet, after a few of music",
         [] { return LargePacket(3 << 20); }, false},
        {"vorbis_long_title", "a title of 300 KB, which libsndfile keeps a copy of",
         [] {
             VorbisRecipe r = Music();
             r.tags = {"TITLE=" + std::string(300 * 1024, 't')};
             return VorbisFile(r);
         },
         false},
        {"vorbis_capture_patterns", "390 KB: damaged audio pages filled with \"OggS\"",
         [] { return CapturePatterns(390 * 1024); }, false},
        {"vorbis_cover_art_100kb", "a comment header with a 100 KB cover picture",
         [] {
             VorbisRecipe r = Music();
             r.tags = {"TITLE=Music", CoverArtComment(100 * 1024)};
             return VorbisFile(r);
         },
         false},
        {"vorbis_cover_art_1mb", "a comment header with a 1 MB cover picture",
         [] {
             VorbisRecipe r = Music();
             r.tags = {"TITLE=Music", CoverArtComment(1 << 20)};
             return VorbisFile(r);
         },
         false},
        {"vorbis_id3v1_tag", "an ID3v1 tag after the last page", [] { return VorbisFile(Music()) + Id3v1(); },
         false},
        {"vorbis_ape_tag", "an APEv2 tag after the last page", [] { return VorbisFile(Music()) + ApeTag(); },
         false},
        {"vorbis_trailing_zeros", "16 zero bytes after the last page",
         [] { return VorbisFile(Music()) + std::string(16, '\0'); }, false},
        {"vorbis_trailing_newline", "a newline after the last page",
         [] { return VorbisFile(Music()) + "\n"; }, false},
        {"vorbis_cut_mid_page", "cut short in the middle of its last page",
         [] {
             const std::string file = VorbisFile(Music());
             // Half the last page's size comes off the end, so the file stops inside that page.
             return file.substr(0, file.size() - OggPageBytes(OggPages(file).back()).size() / 2);
         },
         false},
        {"vorbis_cut_10_bytes_short", "10 bytes short",
         [] {
             const std::string file = VorbisFile(Music());
             return file.substr(0, file.size() - 10);
         },
         false},
        {"vorbis_two_streams", "two Vorbis streams, their pages taking turns", [] { return TwoStreams(); },
         false},
        {"vorbis_skeleton_second", "a second stream begun after the first page, as a Skeleton is",
         [] { return SkeletonSecond(); }, false},
        {"vorbis_pages_from_1000", "pages numbered from 1,000",
         [] {
             VorbisRecipe r = Music();
             r.firstSequence = 1000;
             return VorbisFile(r);
         },
         false},
        {"vorbis_page_missing", "an audio page left out",
         [] {
             std::vector<OggPage> pages = OggPages(VorbisFile(Music()));
             // Drops the sixth page, index 5.
             pages.erase(pages.begin() + 5);
             return OggJoin(pages);
         },
         false},
        {"vorbis_junk_between_pages", "100 bytes of junk between two audio pages",
         [] { return JunkBetweenPages(); }, false},
        {"vorbis_flipped_continuation", "audio pages whose continued flag disagrees with their lacing",
         [] { return FlippedContinuation(); }, false},
        {"vorbis_decoy_setup", "a small setup header on a page of a second stream, before the real one",
         [] { return DecoySetup(); }, false},
        {"vorbis_book_at_the_values_limit", "one codebook of 8,192 entries x 32 dimensions (262,144 values)",
         [] { return Books(1, 8192, 32, 1); }, false},
        {"vorbis_book_of_stored_values",
         "one codebook of 4,096 x 16 with a value for each entry and dimension",
         [] { return VorbisFile(StoredValues()); }, false},
        {"vorbis_mode_without_mapping", "a mode naming a mapping that does not exist",
         [] {
             VorbisRecipe r;
             // The long mode names mapping 1, which SetupHeader writes as given.
             r.longModeMapping = 1;
             return VorbisFile(r);
         },
         true},
        {"vorbis_setup_without_framing", "a setup header without its closing bit",
         [] {
             VorbisRecipe r;
             r.setupFraming = false;
             return VorbisFile(r);
         },
         true},
        // WAV and FLAC: what libsndfile and libFLAC size from a header, at the most each allows.
        {"wav_cue_table_of_2500_points",
         "a 64 KB WAV whose cue table has 2,500 points, 280 bytes each in memory",
         [] { return WavWithCues(2500, 2000); }, false},
        {"wav_ima_adpcm_of_65528_byte_blocks", "stereo IMA ADPCM in blocks of 65,528 bytes (65,521 frames)",
         [] { return WavAdpcm(0x11, 2, 44100, 65528, 2); }, false},
        {"wav_ms_adpcm_of_65534_byte_blocks",
         "stereo Microsoft ADPCM in blocks of 65,534 bytes (65,522 frames)",
         [] { return WavAdpcm(0x02, 2, 44100, 65534, 2); }, false},
        {"wav_32_strings_of_2046_bytes", "a LIST/INFO chunk of 32 comments of 2,046 bytes, all kept",
         [] { return WavWithStrings(32, 2046, 100); }, false},
        {"wav_exif_string_hiding_cues",
         "a LIST/exif string running into the next chunk, where a cue table of 2,500 points lies",
         [] { return WavExifStringHidingCues(2500, 100); }, false},
        {"wav_exif_count_hiding_cues",
         "a cue table of 2,500 points starting 12 bytes before a LIST/exif chunk's end",
         [] { return WavExifCountHidingCues(2500, 100); }, false},
        {"flac_streaminfo_of_16_frames",
         "STREAMINFO's largest block is 16 frames; two frames of 16, then of 65,535",
         [] {
             FlacRecipe r;
             r.blocksize = 65535;
             // STREAMINFO states 16, the two honest frames are of 16, and the frames after them of
             // 65,535 from blocksize.
             r.declaredBlocksize = 16;
             r.honestFrames = 2;
             return FlacFile(r);
         },
         false},
        {"flac_streaminfo_of_4096_frames",
         "STREAMINFO's largest block is 4,096 frames; two frames of 4,096, then of 65,535",
         [] {
             FlacRecipe r;
             r.blocksize = 65535;
             r.declaredBlocksize = 4096;
             r.honestFrames = 2;
             return FlacFile(r);
         },
         false},
        {"flac_cover_of_1_mb", "a FLAC with a cover picture of 1 MB",
         [] {
             FlacRecipe r;
             r.pictureBytes = 1 << 20;
             return FlacFile(r);
         },
         false},
        {"flac_frames_of_32_bits", "a stereo FLAC of 16 bits whose frames after the first claim 32 bits",
         [] { return FlacFile(LyingFrames(2, 32)); }, false},
        {"flac_frames_of_8_channels",
         "a stereo FLAC of 65,535-frame blocks whose frames after the first claim 8 channels",
         [] { return FlacFile(LyingFrames(8, 0)); }, false},
        {"flac_frames_of_8_channels_32_bits", "the same, its frames of 32 bits",
         [] { return FlacFile(LyingFrames(8, 32)); }, false},
        {"flac_id3v1_tag_after_its_frames", "a FLAC with an ID3v1 tag after its last frame",
         [] {
             FlacRecipe r;
             r.frames = 3;
             r.trailer = Id3v1Tag();
             return FlacFile(r);
         },
         false},
        {"flac_cut_short_mid_frame", "a FLAC cut short 4 bytes before the end of its third frame",
         [] {
             FlacRecipe r;
             r.frames = 3;
             r.cutBytes = 4;
             return FlacFile(r);
         },
         false},
        {"flac_header_inside_an_unparseable_frame",
         "a FLAC whose second frame of three, its checksum right, is of a reserved subframe type and "
         "holds a header of 8 channels of 65,535 samples",
         [] { return FlacFile(HidingAHeader(FlacRecipe::HiddenHeader::Unparseable)); }, false},
        {"flac_header_inside_a_frame_out_of_range",
         "the same, its second frame decoding to a sample that does not fit 16 bits",
         [] { return FlacFile(HidingAHeader(FlacRecipe::HiddenHeader::OutOfRange)); }, false},
        {"flac_header_inside_a_frame_that_decodes",
         "the same, its second frame decoding as it should, the header among its samples",
         [] { return FlacFile(HidingAHeader(FlacRecipe::HiddenHeader::Decodes)); }, false},
        {"flac_damaged_frame", "a FLAC whose third frame of five fails its checksum",
         [] {
             FlacRecipe r;
             r.frames = 5;
             r.damagedFrame = 2;
             return FlacFile(r);
         },
         false},
    };
    // A reference to the static table, which lives until the program ends.
    return classes;
}

}  // namespace hostile
