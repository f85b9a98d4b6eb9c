#include <algorithm>
#include <cstring>
#include <vector>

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

// FLAC's frame checksum: CRC-16, polynomial 0x8005, from 0, not reflected. A
// frame with its own checksum appended sums to 0. Eight bytes at a time: v[k]
// is a byte's sum followed by k zero bytes.
struct Crc16Tables {
    uint16_t v[8][256];
    constexpr Crc16Tables() : v() {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = (uint16_t)(i << 8);
            for (int b = 0; b < 8; ++b) crc = (uint16_t)(crc & 0x8000 ? crc << 1 ^ 0x8005 : crc << 1);
            v[0][i] = crc;
        }
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) v[k][i] = (uint16_t)(v[0][v[k - 1][i] >> 8] ^ v[k - 1][i] << 8);
    }
};
constexpr Crc16Tables kCrc16;

inline uint16_t Crc16(uint16_t crc, uint8_t byte) {
    return (uint16_t)(kCrc16.v[0][(crc >> 8) ^ byte] ^ crc << 8);
}

uint16_t Crc16(uint16_t crc, const uint8_t* p, size_t n) {
    const auto& t = kCrc16.v;
    for (; n >= 8; p += 8, n -= 8)
        crc = t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xFF) ^ p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    for (; n > 0; --n) crc = Crc16(crc, *p++);
    return crc;
}

uint8_t Crc8(const uint8_t* p, size_t n) {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (uint8_t)(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
    }
    return crc;
}

// The most bytes a frame header takes: sync and codes (4), a coded number
// (up to 7), a block size (2), a rate (2) and its CRC-8.
constexpr size_t kFrameHeaderMost = 16;

struct FrameHeader {
    size_t bytes = 0;  // 0: not a valid frame header
    uint32_t block = 0;
    int channels = 0;
    int assignment = 0;  // 0-7 independent channels, 8 left/side, 9 right/side, 10 mid/side
    int bits = 0;        // 0: STREAMINFO's
    bool fixed = false;  // numbered by frame, of a fixed block size
};

// The frame header at `p` (`n` bytes available), as libFLAC reads it: sync,
// no reserved code, a well-formed coded number, its CRC-8 right.
FrameHeader ParseFrameHeader(const uint8_t* p, size_t n) {
    FrameHeader h;
    if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return h;
    const int blockCode = p[2] >> 4, rateCode = p[2] & 15, assignment = p[3] >> 4, bitsCode = p[3] >> 1 & 7;
    if (blockCode == 0 || rateCode == 15 || assignment > 10 || bitsCode == 3 || (p[3] & 1)) return h;
    static const int kBits[8] = {0, 8, 12, 0, 16, 20, 24, 32};
    h.bits = kBits[bitsCode];
    h.channels = assignment < 8 ? assignment + 1 : 2;
    h.assignment = assignment;
    h.fixed = (p[1] & 1) == 0;
    // The frame's (or with 0xF9 the first sample's) number, UTF-8 coded:
    // up to 6 bytes for a frame number, 7 for a sample number.
    size_t at = 4, more = 0;
    const uint8_t lead = p[at++];
    if (lead & 0x80) {
        while (more < 7 && (lead << (more + 1) & 0x80)) ++more;
        if (more == 0 || more > (p[1] & 1 ? 6u : 5u)) return h;
    }
    if (at + more + 3 > n) return h;
    for (size_t i = 0; i < more; ++i)
        if ((p[at++] & 0xC0) != 0x80) return h;
    if (blockCode == 1)
        h.block = 192;
    else if (blockCode <= 5)
        h.block = 576u << (blockCode - 2);
    else if (blockCode == 6)
        h.block = p[at++] + 1u;
    else if (blockCode == 7)
        h.block = ((uint32_t)p[at] << 8 | p[at + 1]) + 1, at += 2;
    else
        h.block = 256u << (blockCode - 8);
    at += rateCode == 12 ? 1 : rateCode >= 13 ? 2 : 0;
    if (at + 1 > n || Crc8(p, at) != p[at]) return h;
    h.bytes = at + 1;
    return h;
}

// The bits of a frame, from the most significant bit of each byte.
class FrameBits {
public:
    FrameBits(const uint8_t* p, size_t n, size_t from) : m_p(p), m_n(n), m_next(from) {}
    // Up to 32 bits; false past the end.
    bool Get(int count, uint32_t& out) {
        out = 0;
        if (count == 0) return true;
        Fill();
        if (m_have < count) return false;
        out = (uint32_t)(m_cache >> (64 - count));
        m_cache <<= count;
        m_have -= count;
        return true;
    }
    // Up to 33 bits, as a signed value.
    bool Signed(int count, int64_t& out) {
        uint32_t high = 0, low = 0;
        if (count > 32 && !Get(count - 32, high)) return false;
        if (!Get(std::min(count, 32), low)) return false;
        const uint64_t v = (uint64_t)high << 32 | low;
        out = count >= 64 ? (int64_t)v : (int64_t)(v << (64 - count)) >> (64 - count);
        return true;
    }
    // The zero bits before the next one bit, and that bit; false past the end
    // or beyond `most`.
    bool Unary(uint32_t most, uint32_t& out) {
        out = 0;
        for (;;) {
            Fill();
            if (m_have == 0) return false;
            if (m_cache == 0) {
                out += (uint32_t)m_have;
                m_have = 0;
            } else {
                const int zeros = __builtin_clzll(m_cache);
                out += (uint32_t)zeros;
                m_cache <<= zeros;
                m_cache <<= 1;
                m_have -= zeros + 1;
                return out <= most;
            }
            if (out > most) return false;
        }
    }
    // A Rice code of `parameter` low bits, its high part at most `most`, as
    // the unsigned value it codes; false past the end or beyond `most`.
    bool Rice(uint32_t parameter, uint32_t most, uint32_t& out) {
        if (m_have < 48) Fill();
        if (m_cache != 0) {
            const int zeros = __builtin_clzll(m_cache);
            if (zeros + 1 + (int)parameter <= m_have) {  // all in the cache: the common case
                if ((uint32_t)zeros > most) return false;
                const uint64_t rest = m_cache << zeros << 1;
                const uint32_t low = parameter ? (uint32_t)(rest >> (64 - parameter)) : 0;
                m_cache = rest << parameter;
                m_have -= zeros + 1 + (int)parameter;
                out = (uint32_t)zeros << parameter | low;
                return true;
            }
        }
        uint32_t high = 0, low = 0;
        if (!Unary(most, high) || !Get((int)parameter, low)) return false;
        out = high << parameter | low;
        return true;
    }
    // Steps over `count` such codes, the cache held in registers.
    bool SkipRice(uint32_t count, uint32_t parameter, uint32_t most) {
        uint64_t cache = m_cache;
        int have = m_have;
        size_t next = m_next;
        for (uint32_t i = 0; i < count; ++i) {
            if (have < 48) FillWord(cache, have, next);
            if (cache != 0) {
                const int zeros = __builtin_clzll(cache);
                if (zeros + 1 + (int)parameter <= have) {
                    if ((uint32_t)zeros > most) return false;
                    cache = cache << zeros << 1 << parameter;
                    have -= zeros + 1 + (int)parameter;
                    continue;
                }
            }
            m_cache = cache, m_have = have, m_next = next;
            uint32_t ignored = 0;
            if (!Rice(parameter, most, ignored)) return false;
            cache = m_cache, have = m_have, next = m_next;
        }
        m_cache = cache, m_have = have, m_next = next;
        return true;
    }
    // Where the bits read so far end, in whole bytes, if the bits left in the
    // last byte are zero (as a frame pads its subframes).
    bool PaddedEnd(size_t& end) {
        const int partial = m_have % 8;
        uint32_t pad = 0;
        if (!Get(partial, pad) || pad != 0) return false;
        end = m_next - (size_t)m_have / 8;
        return true;
    }

private:
    // Tops a cache of `have` bits up with the whole bytes at `next` that fit
    // it, eight bytes read at once; false where the frame has fewer left.
    bool FillWord(uint64_t& cache, int& have, size_t& next) const {
        if (have > 56 || next + 8 > m_n) return false;
        uint64_t word;
        std::memcpy(&word, m_p + next, 8);
        word = __builtin_bswap64(word);
        const int take = (64 - have) / 8, used = have + 8 * take;
        uint64_t add = word >> have;
        if (used < 64) add &= ~(((uint64_t)1 << (64 - used)) - 1);
        cache |= add;
        have = used;
        next += (size_t)take;
        return true;
    }
    // Tops the cache up with whole bytes: eight at a time where the frame has them.
    void Fill() {
        if (FillWord(m_cache, m_have, m_next)) return;
        while (m_have <= 56 && m_next < m_n) {
            m_cache |= (uint64_t)m_p[m_next++] << (56 - m_have);
            m_have += 8;
        }
    }
    const uint8_t* m_p;
    size_t m_n, m_next;
    uint64_t m_cache = 0;  // the next bits, from the top
    int m_have = 0;
};

// Reads the subframes of a frame whose header is `h` and the zero bits that
// pad them, as libFLAC reads them, and says where they end (in bytes from the
// frame's start, before its checksum): false on anything libFLAC refuses to
// decode (a reserved type, a predictor longer than the block, a bad
// partitioning, a Rice code beyond 32 bits, wasted bits as many as the
// sample's, padding that is not zero). With `decode`, each sample is also
// decoded, and any that does not fit the frame's bits (libFLAC's last check of
// a frame) fails it too; `samples` is scratch for them.
bool ReadSubframes(const uint8_t* p, size_t n, const FrameHeader& h, int streamBits, bool decode,
                   std::vector<int64_t>& samples, size_t& end) {
    const int bits = h.bits ? h.bits : streamBits;
    const uint32_t block = h.block;
    FrameBits in(p, n, h.bytes);
    if (decode) samples.assign((size_t)block * h.channels, 0);
    for (int c = 0; c < h.channels; ++c) {
        int64_t* x = decode ? samples.data() + (size_t)c * block : nullptr;
        // A side channel is one bit wider.
        int sbits = bits + ((h.assignment == 8 && c == 1) || (h.assignment == 9 && c == 0) ||
                            (h.assignment == 10 && c == 1));
        uint32_t type = 0, wasted = 0;
        if (!in.Get(8, type)) return false;
        if (type & 1) {
            if (!in.Unary(64, wasted)) return false;
            ++wasted;
            if ((int)wasted >= sbits) return false;
            sbits -= (int)wasted;
        }
        type &= 0xFE;
        uint32_t order = 0;
        int64_t v = 0;
        if (type & 0x80) return false;
        if (type == 0) {  // constant
            if (!in.Signed(sbits, v)) return false;
            if (decode) std::fill(x, x + block, v);
        } else if (type == 2) {  // verbatim
            for (uint32_t i = 0; i < block; ++i) {
                if (!in.Signed(sbits, v)) return false;
                if (decode) x[i] = v;
            }
        } else if (type < 16 || (type > 24 && type < 64)) {
            return false;  // reserved
        } else {
            const bool lpc = type >= 64;
            order = lpc ? ((type >> 1) & 31) + 1 : (type >> 1) & 7;
            if (block <= order) return false;
            for (uint32_t i = 0; i < order; ++i) {
                if (!in.Signed(sbits, v)) return false;
                if (decode) x[i] = v;
            }
            uint32_t precision = 0;
            int64_t shift = 0, coefficient[32] = {};
            if (lpc) {
                if (!in.Get(4, precision) || precision == 15) return false;
                if (!in.Signed(5, shift) || shift < 0) return false;
                for (uint32_t i = 0; i < order; ++i)
                    if (!in.Signed((int)precision + 1, coefficient[i])) return false;
            }
            // The residual, in partitions of Rice codes.
            uint32_t method = 0, partitionOrder = 0;
            if (!in.Get(2, method) || method > 1 || !in.Get(4, partitionOrder)) return false;
            if ((block >> partitionOrder) < order || block % (1u << partitionOrder) != 0) return false;
            const int parameterBits = method ? 5 : 4;
            const uint32_t escape = method ? 31 : 15;
            const uint32_t each = block >> partitionOrder;
            uint32_t i = order;
            for (uint32_t part = 0; part < (1u << partitionOrder); ++part) {
                uint32_t parameter = 0, raw = 0;
                if (!in.Get(parameterBits, parameter)) return false;
                if (parameter == escape && !in.Get(5, raw)) return false;
                const uint32_t stop = (part + 1) * each;
                if (!decode && parameter != escape) {
                    if (!in.SkipRice(stop - i, parameter, UINT32_MAX >> parameter)) return false;
                    i = stop;
                }
                for (; i < stop; ++i) {
                    int64_t residual = 0;
                    if (parameter != escape) {
                        uint32_t u = 0;
                        if (!in.Rice(parameter, UINT32_MAX >> parameter, u)) return false;
                        residual = (int32_t)(u >> 1) ^ -(int32_t)(u & 1);
                    } else if (raw != 0 && !in.Signed((int)raw, residual)) {
                        return false;
                    }
                    if (!decode) continue;
                    int64_t predicted = 0;
                    if (lpc) {
                        for (uint32_t j = 0; j < order; ++j) predicted += coefficient[j] * x[i - 1 - j];
                        predicted >>= shift;
                    } else if (order == 1) {
                        predicted = x[i - 1];
                    } else if (order == 2) {
                        predicted = 2 * x[i - 1] - x[i - 2];
                    } else if (order == 3) {
                        predicted = 3 * x[i - 1] - 3 * x[i - 2] + x[i - 3];
                    } else if (order == 4) {
                        predicted = 4 * x[i - 1] - 6 * x[i - 2] + 4 * x[i - 3] - x[i - 4];
                    }
                    x[i] = residual + predicted;
                    // libFLAC predicts in 32 bits where samples of this
                    // width cannot overflow them: one that is wider than its
                    // subframe is refused here, so the two never differ.
                    if (x[i] < -((int64_t)1 << (sbits - 1)) || x[i] >= (int64_t)1 << (sbits - 1))
                        return false;
                }
            }
        }
        if (decode && wasted)
            for (uint32_t i = 0; i < block; ++i) x[i] *= (int64_t)1 << wasted;
    }
    if (!in.PaddedEnd(end)) return false;
    if (!decode) return true;
    // Back to left and right, each of which must fit the frame's bits.
    const int64_t low = -((int64_t)1 << (bits - 1)), high = ((int64_t)1 << (bits - 1)) - 1;
    int64_t* a = samples.data();
    int64_t* b = h.channels == 2 ? samples.data() + block : nullptr;
    for (uint32_t i = 0; i < block; ++i) {
        int64_t left = a[i], right = b ? b[i] : 0;
        if (h.assignment == 8) {
            right = a[i] - b[i];
        } else if (h.assignment == 9) {
            left = a[i] + b[i];
        } else if (h.assignment == 10) {
            const int64_t mid = a[i] * 2 | (b[i] & 1);
            left = (mid + b[i]) >> 1;
            right = (mid - b[i]) >> 1;
        }
        if (left < low || left > high || (b && (right < low || right > high))) return false;
    }
    return true;
}

// The audio frames, read once, in windows, keeping the frame being walked.
class FrameBytes {
public:
    // `most`: the most bytes of one frame that are kept.
    FrameBytes(Window& file, uint64_t most) : m_file(file), m_most(most + kRead + kFrameHeaderMost) {}
    uint64_t Size() const { return m_file.Size(); }
    // Bytes before `position` are no longer needed.
    void Keep(uint64_t position) { m_keep = position; }
    // The bytes from `position` (not before the kept ones) on that are at
    // hand: at least `want`, where the file holds them. nullptr on a read
    // error.
    const uint8_t* At(uint64_t position, size_t want, size_t& n) {
        if (position < m_start) return nullptr;
        if (position > m_start + m_bytes.size()) {
            m_bytes.clear();
            m_start = position;
        }
        const uint64_t end = m_start + m_bytes.size();
        if (position + want > end && end < Size()) {
            const size_t take = (size_t)std::min<uint64_t>(std::max<size_t>(want, kRead), Size() - end);
            const size_t drop =
                (size_t)std::min<uint64_t>(m_keep - std::min(m_keep, m_start), m_bytes.size());
            if (m_bytes.size() - drop + take > m_most) return nullptr;
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + drop);
            m_start += drop;
            const size_t at = m_bytes.size();
            m_bytes.resize(at + take);
            if (!m_file.Get(m_start + at, m_bytes.data() + at, take)) return nullptr;
        }
        n = (size_t)(m_start + m_bytes.size() - std::min(position, m_start + m_bytes.size()));
        return m_bytes.data() + (position - m_start);
    }

private:
    static constexpr size_t kRead = 16 * 1024;
    Window& m_file;
    const uint64_t m_most;
    std::vector<uint8_t> m_bytes;
    uint64_t m_start = 0, m_keep = 0;
};

// Walks the audio frames from `at`, each byte once, and returns where the
// last good frame ends. A frame ends where the CRC-16 running from its start
// is 0 and a valid frame header starts, or, at the end of the file, where its
// subframes and the checksum after them end (so an ID3v1 tag, zeros or a
// newline after the last frame are left out). A frame ends the walk at its
// own start where its header disagrees with STREAMINFO (its channels, bits,
// a block above the largest, or numbered by frame where STREAMINFO's blocks
// differ, which libFLAC cannot place), where its end is not found within the
// largest frame STREAMINFO's layout allows, where it is cut short, or where
// libFLAC would not decode it.
//
// This is what bounds libFLAC: it sizes its buffers from each frame header it
// meets, before libsndfile looks at the frame. libsndfile is given nothing
// past the last frame the walk verified, and the engine only ever seeks back
// to the start, so libFLAC meets the frames in order, each header one the
// walk verified, and leaves that order only after a frame it cannot decode:
// then it hunts for a sync code from inside that frame. So every frame's
// subframes are read as libFLAC reads them, and must end where its checksum
// does; and a frame that holds a valid frame header inside it is decoded in
// full, as libFLAC's own checks of its samples could still fail it.
uint64_t WalkFrames(Window& file, uint64_t at, uint32_t maxBlock, bool fixedBlocks, int channels, int bits) {
    const uint64_t size = file.Size();
    // A frame stored verbatim (a side channel one bit wider), with room for
    // its headers, the subframes' and each residual partition's.
    const uint64_t largest =
        kFrameHeaderMost + 2 +
        (uint64_t)channels * (((uint64_t)maxBlock * (bits + 1) + 7) / 8 + maxBlock / 2 + 64);
    FrameBytes bytes(file, largest);
    std::vector<int64_t> samples;
    for (;;) {
        bytes.Keep(at);
        size_t n = 0;
        const uint8_t* p = bytes.At(at, kFrameHeaderMost, n);
        if (p == nullptr || n == 0) return at;
        const FrameHeader h = ParseFrameHeader(p, std::min(n, kFrameHeaderMost));
        if (h.bytes == 0 || h.channels != channels || (h.bits != 0 && h.bits != bits) || h.block > maxBlock ||
            (h.fixed && !fixedBlocks))
            return at;
        const uint64_t stop = std::min(size, at + largest);
        // Only where a sync byte starts may a frame end: the checksum is
        // summed up to each one, and looked at there.
        uint64_t next = 0;
        bool inside = false;  // a valid frame header inside the frame
        uint16_t crc = Crc16(0, p, h.bytes);
        for (uint64_t q = at + h.bytes; q < stop && next == 0;) {
            p = bytes.At(q, 1, n);
            if (p == nullptr) return at;
            n = (size_t)std::min<uint64_t>(n, stop - q);
            const uint8_t* sync = (const uint8_t*)std::memchr(p, 0xFF, n);
            const size_t k = sync ? (size_t)(sync - p) : n;
            crc = Crc16(crc, p, k);
            q += k;
            if (!sync) continue;
            size_t m = 0;
            const uint8_t* s = bytes.At(q, kFrameHeaderMost, m);
            if (s == nullptr) return at;
            if (ParseFrameHeader(s, std::min(m, kFrameHeaderMost)).bytes != 0) {
                if (crc == 0 && q >= at + h.bytes + 2)
                    next = q;
                else
                    inside = true;
            }
            crc = Crc16(crc, 0xFF);
            ++q;
        }
        // The frame, in memory: its subframes must end where its checksum does.
        p = bytes.At(at, 0, n);
        if (p == nullptr) return at;
        const size_t length = (size_t)std::min<uint64_t>(n, (next ? next : stop) - at);
        size_t end = 0;
        if (!ReadSubframes(p, length, h, bits, inside, samples, end)) return at;
        if (next == 0) {
            // The end of the file or the bound: the last frame, if its checksum follows.
            return end + 2 <= length && Crc16(0, p, end + 2) == 0 ? at + end + 2 : at;
        }
        if (end + 2 != length) return at;
        at = next;
    }
}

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
    out.flacBits = ((info[12] & 1) << 4 | info[13] >> 4) + 1;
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
    const uint32_t minBlock = (uint32_t)info[0] << 8 | info[1];
    out.length =
        WalkFrames(window, at, out.flacMaxBlock, minBlock == out.flacMaxBlock, channels, out.flacBits);
    if (at < file.Size() && out.length == at) return Fail(reason, "no FLAC frame where its metadata ends");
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
    const uint64_t metadata = h.flacLargestBlock ? Chunk(h.flacLargestBlock) + 1024 : 0;
    // The frames' buffers, sized by libFLAC from each frame header: the walk
    // gave it only frames of STREAMINFO's channels and bits, none of a block
    // above its largest. For each channel a decoded sample (4 bytes, with 4
    // in front) and a residual (4 bytes, aligned); a wide (8-byte) side
    // channel at 32 bits.
    const uint64_t block = h.flacMaxBlock;
    const uint64_t frames =
        (uint64_t)h.channels * (kFlacChannel + Chunk(4 * (block + 4)) + Chunk(4 * block + 32)) +
        (h.flacBits == 32 ? Chunk(8 * block) : 0);
    return kFlacFixed + kept + std::max({frames, comments, cueSheet, metadata});
}

namespace audioheader {
namespace {

// libsndfile's record of an open WAV file and its codec's state, with the
// small records a PEAK, smpl or acid chunk adds.
constexpr uint64_t kWavFixed = kLeastCharge + 4 * 1024;
// mpg123's decoder, of a fixed size whatever the stream: measured at 33 KB
// over libsndfile's own (75 KB in all) for MP3 of 8 to 48 kHz, mono or stereo.
constexpr uint64_t kMpegDecoder = 64 * 1024;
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

// libsndfile's walk of exif data, from `at` (just past the "exif" marker)
// while what it counts stays below `length`. For each string it counts four
// bytes more than it reads, and it reads a string of up to 4 KB wherever the
// string runs, past the LIST chunk's end too: its LIST walk, then its chunk
// walk, go on from where it really stopped, not from the chunk's end. So
// this walk reads and counts exactly as it does, and the caller goes on from
// the same place; a read past the end of the file, where libsndfile's reads
// would come up short and its place would no longer be known, is refused.
// `counted` is what libsndfile adds to its count of the LIST chunk.
bool ReadExif(Walk& file, uint64_t& at, uint32_t length, uint64_t& counted, std::string& reason) {
    const char* const kPastTheEnd = "a WAV LIST chunk whose exif data runs past the end of the file";
    auto get = [&](uint8_t* out, size_t n) { return at + n <= file.Size() && file.Get(at, out, n); };
    uint64_t read = 0;
    while (read < length) {
        if (file.Spent()) break;  // the caller refuses the file
        uint8_t marker[4], n[4];
        if (!get(marker, 4)) return Fail(reason, kPastTheEnd);
        at += 4;
        read += 4;
        const bool string = Is(marker, "emnt") || Is(marker, "emdl") || Is(marker, "ecor") ||
                            Is(marker, "etim") || Is(marker, "erel") || Is(marker, "eucm");
        if (Is(marker, "ever")) {
            // Its size is skipped, its value read.
            uint8_t skipped[8];
            if (!get(skipped, 8)) return Fail(reason, kPastTheEnd);
            at += 8;
            read += 8;
        } else if (Is(marker, "olym")) {
            if (!get(n, 4)) return Fail(reason, kPastTheEnd);
            at += 4;
            read += 4;
            uint32_t size = Le32(n);
            if (read + size > 0xFFFFFFFFu) return Fail(reason, "a damaged WAV LIST chunk");
            // Too big: libsndfile reads on from just past the size.
            if (size > length || read + size > length) continue;
            size += size & 1;
            at += size;
            read += size;
        } else if (string) {
            if (!get(n, 4)) return Fail(reason, kPastTheEnd);
            at += 4;
            read += 8;
            uint32_t size = Le32(n);
            size += size & 1;  // wraps to 0 from 4 GB less one, as libsndfile's does
            if (size >= 4096) break;
            uint8_t text[4096];
            if (!get(text, size)) return Fail(reason, kPastTheEnd);
            at += size;
            read += size;
            // A model name that fills its field without a NUL: 2 more bytes.
            if (Is(marker, "emdl") && std::memchr(text, 0, size) == nullptr) {
                if (!get(text, 2)) return Fail(reason, kPastTheEnd);
                at += 2;
                read += 2;
            }
            if (size > length) break;
        }
        if (read > 0xFFFFFFFFu) return Fail(reason, "a damaged WAV LIST chunk");
    }
    counted = read;
    return true;
}

// The sub-chunks of a LIST chunk of `length` bytes at `body`, walked as
// libsndfile walks them: the strings it keeps are counted. `resume` is where
// libsndfile's chunk walk goes on from, before the LIST chunk's pad byte: the
// chunk's end, or where exif data left it (see ReadExif), or a data chunk
// inside the chunk, where libsndfile backs out to its id, taking it for the
// file's data chunk. A size whose sum with its place wraps around 4 GB is
// refused, which would send libsndfile's walk back.
bool ReadList(Walk& file, uint64_t body, uint64_t length, AudioHeader& out, std::string& reason,
              uint64_t& resume) {
    resume = body + length;
    if (length < 4) return Fail(reason, "a damaged WAV LIST chunk");
    if (length <= 8) return true;
    static const char* const kKept[] = {"ISFT", "ICOP", "INAM", "IART", "ICMT",
                                        "ICRD", "IGNR", "IPRD", "ITRK"};
    static const char* const kText[] = {"IARL", "IENG", "ISBJ", "ISRC", "IAUT"};
    // `read` is libsndfile's count, `at` where it reads: they part at exif data.
    uint64_t read = 0, at = body;
    bool exif = false;
    auto get = [&](uint8_t* bytes, size_t n) {
        if (file.Get(at, bytes, n)) return true;
        // Past exif data libsndfile may read past the end of the file.
        if (exif) Fail(reason, "a WAV LIST chunk whose exif data runs past the end of the file");
        return false;
    };
    for (; read < length;) {
        if (file.Spent()) break;  // the caller refuses the file
        uint8_t id[4], n[4];
        if (!get(id, 4)) return !exif;
        read += 4;
        at += 4;
        if (Is(id, "adtl") || Is(id, "INFO")) continue;
        if (Is(id, "\0\0\0\0")) break;
        if (Is(id, "data")) {
            resume = at - 4;
            return true;
        }
        if (Is(id, "exif")) {
            exif = true;
            uint64_t counted = 0;
            if (read < length && !ReadExif(file, at, (uint32_t)(length - read), counted, reason))
                return false;
            read += counted;
            if (read > 0xFFFFFFFFu) return Fail(reason, "a damaged WAV LIST chunk");
            continue;
        }
        bool kept = false, text = false;
        for (const char* k : kKept) kept = kept || Is(id, k);
        for (const char* k : kText) text = text || Is(id, k);
        const bool label = Is(id, "labl");
        if (!get(n, 4)) return !exif;
        read += label ? 8 : 4;  // a label's size, then its cue point's id
        at += label ? 8 : 4;
        uint64_t size = Le32(n);
        if (label) size = size < 4 ? UINT64_MAX : size - 4;
        if (size != UINT64_MAX) size += size & 1;
        if (kept || text || label) {
            if (size < (label ? 1u : 0u) || size >= kLongestString || read + size > length) break;
            if (kept && out.wavStrings < kMostStrings) {
                ++out.wavStrings;
                out.wavStringBytes += size + 1;
            }
        } else if (Is(id, "DISP") || Is(id, "ltxt") || Is(id, "note")) {
            break;
        } else if (read + size > length) {
            if (read + size > 0xFFFFFFFFu) return Fail(reason, "a damaged WAV LIST chunk");
            break;
        }
        read += size;
        at += size;
    }
    // libsndfile jumps by what its count leaves of the chunk.
    resume = at + (read < length ? length - read : 0);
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
    // MPEG layers 1 and 2 (0x50): libsndfile does not decode them in a WAV.
    if (format == 0x50) return Fail(reason, "a WAV of MPEG audio, which is not played");
    if ((format == 0x02 || format == 0x11) && length < 20) return Fail(reason, "a damaged WAV fmt chunk");
    out.channels = channels;
    out.rate = rate;
    out.wavFormat = format;
    out.wavBlockAlign = f[12] | f[13] << 8;
    out.wavSamplesPerBlock = f[18] | f[19] << 8;
    return true;
}

}  // namespace

// MPEG audio in a WAV (format 0x55, as ffmpeg writes MP3 in a WAV):
// libsndfile hands mpg123 the whole file from its first byte. mpg123 skips a
// RIFF header by looking for the first "data" at any byte from the fifth on,
// then reads frames one after another from 8 bytes further. Where a frame
// may start it takes "ID3" for an ID3v2 tag, read into memory at the size the
// tag claims (up to 256 MB: such a claim at the data chunk's start takes 256
// MB), and anything else that is not a frame header of the stream's layout
// sends it searching, byte by byte, for one. So the first "data" must be the
// data chunk's id, and libsndfile is given the frames from the data chunk's
// start up to the end of the last whole frame that follows one another, each
// header valid and of the first one's version, layer, rate and channels:
// mpg123 then meets frame headers alone. Its state is of a fixed size, which
// a free-format frame (whose size mpg123 would guess by searching) or a huge
// frame claim cannot change; the walk ends before a free-format frame.
constexpr uint64_t kMpegHeaderScan = 64 * 1024;

// Where the frames from `from` up to `to` stop following one another.
uint64_t WalkMpegFrames(Window& file, uint64_t from, uint64_t to) {
    static const uint16_t kRates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};
    static const uint16_t kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    uint32_t first = 0;
    uint64_t at = from;
    for (uint8_t b[4]; at + 4 <= to && file.Get(at, b, 4);) {
        const uint32_t head = (uint32_t)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
        const int version = head >> 19 & 3, layer = 4 - (head >> 17 & 3), bitrate = head >> 12 & 15,
                  rate = head >> 10 & 3;
        if ((head & 0xFFE00000u) != 0xFFE00000u || version == 1 || layer == 4 || bitrate == 0 ||
            bitrate == 15 || rate == 3 || (head & 3) == 2)
            break;
        // The same version, layer and rate, and mono or not, as the first.
        const uint32_t same = 0xFFFE0C00u;
        const bool mono = (head >> 6 & 3) == 3;
        if (first == 0) first = head;
        if ((head & same) != (first & same) || mono != ((first >> 6 & 3) == 3)) break;
        const int lsf = version == 3 ? 0 : 1;
        const uint32_t frequency = kRates[(version == 3 ? 0 : version == 2 ? 3 : 6) + rate];
        const uint64_t kbps = kBitrates[lsf][layer - 1][bitrate], padding = head >> 9 & 1;
        uint64_t size = 0;
        if (layer == 1) {
            size = (kbps * 12000 / frequency + padding) * 4;
        } else if (layer == 2) {
            size = kbps * 144000 / frequency + padding;
        } else {
            size = kbps * 144000 / (frequency << lsf) + padding;
            const uint64_t side = (lsf ? (mono ? 9 : 17) : (mono ? 17 : 32)) + ((head >> 16 & 1) ? 0 : 2);
            if (size < 4 + side) break;
        }
        if (at + size > to) break;
        at += size;
    }
    return at;
}

// Whether the first "data" mpg123 finds from the fifth byte on is at `id`.
bool FirstDataAt(Window& file, uint64_t id) {
    uint8_t b[4096 + 3];
    for (uint64_t at = 4; at < id;) {
        const size_t n = (size_t)std::min<uint64_t>(4096, id - at) + 3;
        if (!file.Get(at, b, n)) return false;
        for (size_t i = 0; i + 4 <= n; ++i)
            if (at + i < id && std::memcmp(b + i, "data", 4) == 0) return false;
        at += n - 3;
    }
    return true;
}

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
    uint64_t dataAt = 0, dataEnd = 0;
    uint64_t end = 12;
    // LIST chunks where libsndfile's walk went on from elsewhere than their
    // end: where each starts and ends.
    struct Parted {
        uint64_t at, end;
    };
    std::vector<Parted> parted;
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
            if (!data) {
                dataAt = at;
                dataEnd = std::min(next, file.Size());
            }
            data = true;
            // A file whose writer never came back to fill in its sizes, or
            // whose audio is cut short, plays to its end.
            if ((length == 0 && riffSize == 8) || next > file.Size()) {
                end = file.Size();
                if (dataAt == at) dataEnd = end;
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
                uint64_t resume = 0;
                if (!ReadList(file, body, length, out, reason, resume)) return false;
                if (resume != body + length) {
                    // libsndfile skips the pad byte from wherever it stopped.
                    if (resume > body + length) out.wavHeaderBytes += resume - (body + length);
                    parted.push_back({at, body + length});
                    at = end = resume + (length & 1);
                    continue;
                }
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
    // libsndfile walks a LIST chunk only as far as its file goes: one that
    // ends past the end given to it would be walked otherwise, from another
    // place. Its file then ends before that chunk, which it never opens.
    for (const Parted& p : parted) {
        if (end >= p.end) continue;
        end = p.at;
        if (dataAt >= end) return Fail(reason, "a WAV whose chunk walk ends inside its LIST chunk");
        break;
    }
    out.length = end;
    if (out.wavFormat == 0x55) {
        if (dataAt > kMpegHeaderScan || !FirstDataAt(window, dataAt))
            return Fail(reason, "a WAV of MPEG audio with \"data\" in its header before its data chunk");
        out.length = WalkMpegFrames(window, dataAt + 8, std::min(dataEnd, end));
        if (out.length == dataAt + 8) return Fail(reason, "no MPEG frame where a WAV's data chunk begins");
    }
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
    } else if (h.wavFormat == 0x55) {
        codec = kMpegDecoder;
    }
    return kWavFixed + header + chunks + cues + strings + extensions + codec;
}

}  // namespace soundengine
