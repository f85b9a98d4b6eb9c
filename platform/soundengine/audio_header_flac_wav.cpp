#include <algorithm>
#include <cstring>

#include "platform/soundengine/audio_header_internal.h"

namespace soundengine {
namespace audioheader {

namespace {

using namespace audiolimits;

// ---- FLAC and WAV ------------------------------------------------------------------

// The bytes the check may read of a WAV file's chunks or of a FLAC file's
// metadata, whatever the file's size: a file that needs more is refused.
// Real files need a few kilobytes; chunk bodies and metadata blocks that are
// only skipped cost at most one window each.
constexpr uint64_t kHeaderBudget = 1024 * 1024;

// A walk over a file's header that counts what it reads against the budget:
// the bytes it asks for, and up to a window's worth for each jump.
class Walk {
public:
    explicit Walk(Window& file) : m_file(file) {}
    uint64_t Size() const { return m_file.Size(); }
    bool Spent() const { return m_spent > kHeaderBudget; }
    bool Get(uint64_t position, uint8_t* out, size_t n) {
        const uint64_t jump = position >= m_next ? position - m_next : 4096;
        m_spent += n + std::min<uint64_t>(jump, 4096);
        m_next = position + n;
        return m_file.Get(position, out, n);
    }

private:
    Window& m_file;
    uint64_t m_spent = 0;
    uint64_t m_next = 0;
};

std::string OverBudget(const char* what) {
    return std::string("its ") + what + " take more than " + std::to_string(kHeaderBudget / 1024) +
           " KB to check";
}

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

// libsndfile's record of an open file with libFLAC's decoder, and its copy of
// a decoded block for each channel (always of the format's largest block).
constexpr uint64_t kFlacFixed = 80 * 1024;
constexpr uint64_t kFlacChannel = 256 * 1024;
// libFLAC sizes its buffers by each frame's own header, whatever STREAMINFO
// says: a frame may hold up to 65,536 samples, and finding where frames start
// would mean reading all of the audio (whose sync codes can be faked, or
// happen by chance in an honest file). So every FLAC file is charged for its
// largest block: for each channel a decoded and a residual sample of 4 bytes,
// and once a wide (8-byte) side channel for 32-bit stereo.
constexpr uint64_t kFlacLargestBlock = 65536;

}  // namespace

// STREAMINFO gives the layout. Every metadata block is walked: libFLAC keeps
// the seek table (24 bytes a point), and reads comments, cue sheets, pictures
// and application data into memory before libsndfile looks at them. The first
// frame must follow the metadata: libFLAC would otherwise hunt for one
// through whatever comes after, a byte at a time.
bool ReadFlac(Window& window, AudioHeader& out, std::string& reason) {
    out.format = AudioHeader::Format::Flac;
    Walk file(window);
    uint8_t h[4 + 4 + 34];
    if (!file.Get(0, h, sizeof h) || (h[4] & 0x7F) != 0 || Be24(h + 5) != 34)
        return Fail(reason, "a damaged FLAC header");
    const uint8_t* info = h + 8;
    out.flacMaxBlock = (uint32_t)info[2] << 8 | info[3];
    const long rate = (long)info[10] << 12 | info[11] << 4 | info[12] >> 4;
    const int channels = ((info[12] >> 1) & 7) + 1;
    if (!CheckLayout(channels, rate, reason)) return false;
    if (out.flacMaxBlock < 16) return Fail(reason, "a damaged FLAC header");
    out.channels = channels;
    out.rate = rate;
    uint64_t at = 4;
    for (bool last = false; !last;) {
        uint8_t b[4];
        if (!file.Get(at, b, 4)) return Fail(reason, "cut short in its FLAC metadata");
        last = b[0] & 0x80;
        const int type = b[0] & 0x7F;
        const uint64_t length = Be24(b + 1);
        const uint64_t body = at + 4;
        if (body + length > file.Size()) return Fail(reason, "cut short in its FLAC metadata");
        if ((type == 0 && at != 4) || type == 127) return Fail(reason, "a damaged FLAC metadata block");
        if (type == 3) {
            out.flacSeekPoints += length / 18;
        } else if (type == 4) {
            // A vendor string and a count of comments, each with its length.
            uint8_t n[4];
            uint64_t p = body;
            if (length < 8 || !file.Get(p, n, 4)) return Fail(reason, "a damaged FLAC comment block");
            out.flacVendorBytes += Le32(n);
            p += 4 + (uint64_t)Le32(n);
            if (p + 4 > body + length || !file.Get(p, n, 4))
                return Fail(reason, "a damaged FLAC comment block");
            const uint64_t count = Le32(n);
            p += 4;
            if (count > length / 4) return Fail(reason, "a damaged FLAC comment block");
            out.flacComments += count;
            for (uint64_t c = 0; c < count; ++c) {
                if (p + 4 > body + length || !file.Get(p, n, 4))
                    return Fail(reason, "a damaged FLAC comment block");
                const uint64_t size = Le32(n);
                out.flacCommentBytes += size;
                char name[13] = {};
                if (file.Get(p + 4, (uint8_t*)name, (size_t)std::min<uint64_t>(size, 12)) && KnownTag(name))
                    out.flacTagBytes += size;
                p += 4 + size;
                if (file.Spent()) return Fail(reason, OverBudget("FLAC metadata blocks"));
            }
        } else if (type == 5) {
            out.flacCueSheetBytes += length;
        } else if (type != 0 && type != 1) {
            out.flacLargestBlock = std::max(out.flacLargestBlock, length);
        }
        at = body + length;
        if (file.Spent()) return Fail(reason, OverBudget("FLAC metadata blocks"));
    }
    uint8_t sync[2];
    if (at < file.Size() && (!file.Get(at, sync, 2) || sync[0] != 0xFF || (sync[1] & 0xFE) != 0xF8))
        return Fail(reason, "no FLAC frame where its metadata ends");
    return true;
}

}  // namespace audioheader

uint64_t FlacCharge(const AudioHeader& h) {
    using namespace audioheader;
    // libFLAC keeps the seek table, and libsndfile the tags it knows, copied
    // to a store that doubles as it grows. Every other block libFLAC frees
    // once libsndfile has seen it, before the first frame: the charge is the
    // most of one such block or of the frames' buffers.
    const uint64_t kept = Chunk(h.flacSeekPoints * 24) + 3 * h.flacTagBytes;
    // Comments: the vendor string, an array of entries (16 bytes each), each
    // comment in a block of its own.
    const uint64_t comments =
        Chunk(h.flacVendorBytes + 1) + Chunk(h.flacComments * 16) + h.flacCommentBytes + h.flacComments * 32;
    // A cue sheet holds at most 255 tracks of 255 indices, and each track
    // takes at least 36 bytes of the block.
    const uint64_t cueSheet =
        h.flacCueSheetBytes ? Chunk(255 * 40) + (h.flacCueSheetBytes / 36 + 1) * 4096 : 0;
    const uint64_t block = h.flacLargestBlock ? Chunk(h.flacLargestBlock) + 1024 : 0;
    const uint64_t frames =
        (uint64_t)h.channels * (kFlacChannel + kFlacLargestBlock * 8 + 256) + kFlacLargestBlock * 8;
    return kFlacFixed + kept + std::max({frames, comments, cueSheet, block});
}

namespace audioheader {
namespace {

// libsndfile's record of an open WAV file and its codec's state, with the
// small records a PEAK, smpl or acid chunk adds.
constexpr uint64_t kWavFixed = kLeastCharge + 4 * 1024;
// Its record of each chunk, in an array that grows by half as it goes.
constexpr uint64_t kWavChunk = 256;
// A cue point (with its 256-byte name); libsndfile skips a table of more than 2,500.
constexpr uint64_t kCuePoint = 280;
constexpr uint32_t kMostCuePoints = 2500;
// A LIST/INFO string longer than this ends libsndfile's walk of its LIST
// chunk, and it keeps at most 32 of them.
constexpr uint64_t kLongestString = 2048;
constexpr uint32_t kMostStrings = 32;
// libsndfile's header buffer (which holds what it reads of the chunks) is
// never grown past 100 KB; it doubles as it grows.
constexpr uint64_t kMostHeaderBuffer = 150 * 1024 + 1024;

bool Printable(const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    return true;
}

bool Is(const uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

// The chunk ids libsndfile reads whatever their size; it stops at any other
// of 4 GB, less 64 KB, or more.
bool KnownChunk(const uint8_t* id) {
    static const char* const kIds[] = {"fmt ", "data", "fact", "PEAK", "cue ", "smpl", "acid", "INFO", "LIST",
                                       "bext", "PAD ", "cart", "iXML", "strc", "afsp", "clm ", "elmo", "levl",
                                       "plst", "minf", "elm1", "regn", "ovwf", "inst", "AFAn", "umid", "SyLp",
                                       "Cr8r", "JUNK", "_PMX", "DISP", "MEXT", "FLLR"};
    for (const char* known : kIds)
        if (Is(id, known)) return true;
    return false;
}

// The sub-chunks of a LIST chunk of `length` bytes at `body`, walked as
// libsndfile walks them: the strings it keeps are counted. Anything that
// would take its walk out of the chunk (a data chunk inside it, exif data, a
// size whose sum with its place wraps around 4 GB) is refused, so that its
// walk of the chunks and this one stay in step.
bool ReadList(Walk& file, uint64_t body, uint64_t length, AudioHeader& out, std::string& reason) {
    if (length < 4) return Fail(reason, "a damaged WAV LIST chunk");
    if (length <= 8) return true;
    static const char* const kKept[] = {"ISFT", "ICOP", "INAM", "IART", "ICMT",
                                        "ICRD", "IGNR", "IPRD", "ITRK"};
    static const char* const kText[] = {"IARL", "IENG", "ISBJ", "ISRC", "IAUT"};
    for (uint64_t read = 0; read < length;) {
        if (file.Spent()) return true;  // the caller refuses the file
        uint8_t id[4], n[4];
        if (!file.Get(body + read, id, 4)) return true;
        read += 4;
        if (Is(id, "adtl") || Is(id, "INFO")) continue;
        if (Is(id, "\0\0\0\0")) return true;
        if (Is(id, "data") || Is(id, "exif"))
            return Fail(reason, "a WAV LIST chunk holding a data or exif chunk");
        bool kept = false, text = false;
        for (const char* k : kKept) kept = kept || Is(id, k);
        for (const char* k : kText) text = text || Is(id, k);
        const bool label = Is(id, "labl");
        if (!file.Get(body + read, n, 4)) return true;
        read += label ? 8 : 4;  // a label's size, then its cue point's id
        uint64_t size = Le32(n);
        if (label) size = size < 4 ? UINT64_MAX : size - 4;
        if (size != UINT64_MAX) size += size & 1;
        if (kept || text || label) {
            if (size < (label ? 1u : 0u) || size >= kLongestString || read + size > length) return true;
            if (kept && out.wavStrings < kMostStrings) {
                ++out.wavStrings;
                out.wavStringBytes += size + 1;
            }
        } else if (Is(id, "DISP") || Is(id, "ltxt") || Is(id, "note")) {
            return true;
        } else if (read + size > length) {
            if (read + size > 0xFFFFFFFFu) return Fail(reason, "a damaged WAV LIST chunk");
            return true;
        }
        read += size;
    }
    return true;
}

// The fmt chunk: the layout, and what sizes an ADPCM decoder's buffers.
bool ReadFormat(Walk& file, uint64_t body, uint64_t length, AudioHeader& out, std::string& reason) {
    uint8_t f[40] = {};
    if (length < 16 || !file.Get(body, f, (size_t)std::min<uint64_t>(length, sizeof f)))
        return Fail(reason, "a damaged WAV fmt chunk");
    int format = f[0] | f[1] << 8;
    const int channels = f[2] | f[3] << 8;
    const long rate = (long)Le32(f + 4);
    if (!CheckLayout(channels, rate, reason)) return false;
    if (format == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the subformat's tag leads its GUID.
        if (length < 40) return Fail(reason, "a damaged WAV fmt chunk");
        format = f[24] | f[25] << 8;
    }
    if (format == 0x50 || format == 0x55) return Fail(reason, "a WAV of MPEG audio, which is not played");
    if ((format == 0x02 || format == 0x11) && length < 20) return Fail(reason, "a damaged WAV fmt chunk");
    out.channels = channels;
    out.rate = rate;
    out.wavFormat = format;
    out.wavBlockAlign = f[12] | f[13] << 8;
    out.wavSamplesPerBlock = f[18] | f[19] << 8;
    return true;
}

}  // namespace

// The chunks are walked as libsndfile walks them, up to the header budget,
// skipping the audio data itself. libsndfile is given the file up to the end
// of the last whole chunk the walk verified (or to the end of the file, where
// the audio data is cut short): never an unknown chunk id it would stop or
// resynchronise at, a chunk cut short, an ID3v1 tag, or trailing bytes.
bool ReadWav(Window& window, AudioHeader& out, std::string& reason) {
    out.format = AudioHeader::Format::Wav;
    Walk file(window);
    uint8_t riff[8];
    if (!file.Get(0, riff, 8)) return Fail(reason, "read error");
    const uint32_t riffSize = Le32(riff + 4);
    bool format = false, data = false;
    uint64_t end = 12;
    out.wavChunks = 1;
    out.wavHeaderBytes = 12;
    for (uint64_t at = 12; at + 8 <= file.Size();) {
        if (file.Spent()) return Fail(reason, OverBudget("WAV chunks"));
        uint8_t c[8];
        if (!file.Get(at, c, 8)) return Fail(reason, "read error");
        const uint64_t length = Le32(c + 4);
        const uint64_t body = at + 8;
        const uint64_t next = body + length + (length & 1);
        if (Is(c, "\0\0\0\0") || !Printable(c) || (length >= 0xFFFF0000u && !KnownChunk(c))) break;
        ++out.wavChunks;
        out.wavHeaderBytes += 8;
        if (Is(c, "data")) {
            if (!format) return Fail(reason, "a WAV whose data chunk comes before its fmt chunk");
            data = true;
            // A file whose writer never came back to fill in its sizes, or
            // whose audio is cut short, plays to its end.
            if ((length == 0 && riffSize == 8) || next > file.Size()) {
                end = file.Size();
                break;
            }
        } else {
            if (next > file.Size()) break;
            out.wavHeaderBytes += length + (length & 1);
            if (Is(c, "fmt ")) {
                // libsndfile does not skip a second fmt chunk but walks on
                // inside it, taking its bytes for chunks.
                if (format) return Fail(reason, "a WAV with two fmt chunks");
                if (!ReadFormat(file, body, length, out, reason)) return false;
                format = true;
            } else if (Is(c, "cue ")) {
                // libsndfile reads the points the table counts, then moves
                // by what is left of the chunk: a table longer than its chunk
                // would send its walk elsewhere.
                uint8_t n[4];
                if (length < 4 || !file.Get(body, n, 4)) return Fail(reason, "a damaged WAV cue chunk");
                const uint32_t points = Le32(n);
                if (points <= kMostCuePoints) {
                    if (4 + 24 * (uint64_t)points > length) return Fail(reason, "a damaged WAV cue chunk");
                    out.wavCuePoints = std::max(out.wavCuePoints, points);
                }
            } else if ((Is(c, "fact") && length < 4) || (Is(c, "acid") && (length < 24 || length & 1)) ||
                       (Is(c, "smpl") && (length < 36 || length & 1))) {
                // Read past their ends, or padded twice, by libsndfile.
                return Fail(reason, "a damaged WAV chunk");
            } else if (Is(c, "LIST") || Is(c, "INFO")) {
                if (!ReadList(file, body, length, out, reason)) return false;
            } else if (Is(c, "bext")) {
                out.wavBext = true;
            } else if (Is(c, "cart")) {
                out.wavCart = true;
            }
        }
        at = next;
        end = at;
    }
    if (file.Spent()) return Fail(reason, OverBudget("WAV chunks"));
    if (!format) return Fail(reason, "a WAV without a fmt chunk");
    if (!data) return Fail(reason, "a WAV without a data chunk");
    out.length = end;
    return true;
}

}  // namespace audioheader

uint64_t WavCharge(const AudioHeader& h) {
    using namespace audioheader;
    // The header buffer grows to hold what is read through it (doubling,
    // both blocks live while it moves); the chunk records by half.
    const uint64_t header = std::min<uint64_t>(3 * h.wavHeaderBytes + 1024, kMostHeaderBuffer);
    const uint64_t chunks = std::max<uint64_t>(h.wavChunks, 20) * kWavChunk;
    const uint64_t cues = h.wavCuePoints ? Chunk(4 + h.wavCuePoints * kCuePoint) : 0;
    // The string store: each string appended, the store grown to twice its
    // size and the string again, so at most three times what it holds.
    const uint64_t strings = h.wavStrings ? 3 * h.wavStringBytes + kLongestString + 512 : 0;
    const uint64_t extensions = (h.wavBext ? 20 * 1024 : 0) + (h.wavCart ? 20 * 1024 : 0);
    // ADPCM decoders hold a block and its samples for each channel.
    uint64_t codec = 0;
    const uint64_t channels = (uint64_t)std::max(h.channels, 1);
    if (h.wavFormat == 0x11) {
        const uint64_t count = ((h.wavSamplesPerBlock - 2) | 7) + 2;
        codec = Chunk(256 + channels * (h.wavBlockAlign + h.wavSamplesPerBlock + 2 * count));
    } else if (h.wavFormat == 0x02) {
        codec = Chunk(256 + h.wavBlockAlign + 3 * channels * h.wavSamplesPerBlock);
    }
    return kWavFixed + header + chunks + cues + strings + extensions + codec;
}

}  // namespace soundengine
