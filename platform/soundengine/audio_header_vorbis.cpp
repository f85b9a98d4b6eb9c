#include <algorithm>
#include <cstring>

#include "platform/soundengine/audio_header_internal.h"
#include "platform/soundengine/ogg_crc.h"

namespace soundengine {
namespace audioheader {

namespace {

using namespace audiolimits;

// the layout that every encoder writes is taken: pages one after another
// from the start of the file, each with its checksum right, of one stream, in
// sequence, the first marked as the stream's start. libogg skips a page whose
// checksum fails and finds whatever page follows in its bytes; held to this,
// it sees the very packets read here.
class OggPackets {
public:
    explicit OggPackets(Window& file) : m_file(file) {}

    // Starts the next packet, which may hold at most `cap` bytes.
    void Begin(uint64_t cap) {
        m_cap = cap;
        m_bytes = 0;
    }
    // The next byte of the packet; false at its end, or on damage (Error() says which).
    bool Next(uint8_t& out) {
        while (m_segmentLeft == 0) {
            if (m_packetEnded) return false;
            if (!NextSegment()) return false;
        }
        if (++m_bytes > m_cap) return Damage("");
        if (!m_file.Get(m_at, &out, 1)) return Damage("read error");
        ++m_at;
        if (--m_segmentLeft == 0 && m_segmentEnds) m_packetEnded = true;
        return true;
    }
    // Moves to the next packet, past what is left of this one.
    bool Finish() {
        uint8_t b;
        while (Next(b)) {
        }
        if (!m_error.empty() || m_overCap) return false;
        m_packetEnded = false;
        return true;
    }
    uint64_t Bytes() const { return m_bytes; }
    bool OverCap() const { return m_overCap; }
    const std::string& Error() const { return m_error; }

private:
    bool Damage(const char* why) {
        if (!*why)
            m_overCap = true;
        else if (m_error.empty())
            m_error = why;
        m_segmentLeft = 0;
        m_packetEnded = true;
        return false;
    }
    // Steps to the next lacing value, loading the next page when this one is done.
    bool NextSegment() {
        if (m_segment == m_segments && !LoadPage()) return false;
        const uint8_t lacing = m_lacing[m_segment++];
        m_segmentLeft = lacing;
        m_segmentEnds = lacing < 255;
        if (lacing == 0) m_packetEnded = true;  // a packet that ends on a multiple of 255 bytes
        m_continued = lacing == 255;
        return true;
    }
    bool LoadPage() {
        uint8_t h[27];
        const uint64_t start = m_pageEnd;
        if (!m_file.Get(start, h, sizeof h)) return Damage("cut short in its Ogg pages");
        if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return Damage("a damaged Ogg page");
        const uint8_t flags = h[5];
        const uint32_t serial = Le32(h + 14), sequence = Le32(h + 18), crc = Le32(h + 22);
        m_segments = h[26];
        m_segment = 0;
        if (m_segments == 0 || !m_file.Get(start + 27, m_lacing, m_segments))
            return Damage("a damaged Ogg page");
        uint64_t body = 0;
        for (int i = 0; i < m_segments; ++i) body += m_lacing[i];
        const uint64_t length = 27 + m_segments + body;
        if (start + length > m_file.Size()) return Damage("cut short in its Ogg pages");
        // The checksum covers the whole page with its own field zeroed.
        uint8_t zeroed[27];
        std::memcpy(zeroed, h, 27);
        std::memset(zeroed + 22, 0, 4);
        uint32_t sum = OggCrc(OggCrc(0, zeroed, 27), m_lacing, m_segments);
        uint8_t chunk[1024];
        for (uint64_t at = start + 27 + m_segments, left = body; left > 0;) {
            const size_t n = (size_t)std::min<uint64_t>(left, sizeof chunk);
            if (!m_file.Get(at, chunk, n)) return Damage("cut short in its Ogg pages");
            sum = OggCrc(sum, chunk, n);
            at += n;
            left -= n;
        }
        if (sum != crc) return Damage("an Ogg page with a bad checksum");
        const bool first = m_pages == 0;
        if (first) m_serial = serial;
        if (serial != m_serial || sequence != m_pages || (flags & 2) != (first ? 2 : 0) ||
            ((flags & 1) != 0) != m_continued)
            return Damage("Ogg pages out of order");
        ++m_pages;
        m_at = start + 27 + m_segments;
        m_pageEnd = start + length;
        return true;
    }

    Window& m_file;
    uint64_t m_cap = 0, m_bytes = 0;
    bool m_overCap = false;
    std::string m_error;
    uint32_t m_serial = 0, m_pages = 0;
    uint64_t m_pageEnd = 0, m_at = 0;
    uint8_t m_lacing[255];
    int m_segments = 0, m_segment = 0;
    uint32_t m_segmentLeft = 0;
    bool m_segmentEnds = false, m_packetEnded = false, m_continued = false;
};

// Vorbis packs its fields from the low bit of each byte up.
class Bits {
public:
    explicit Bits(OggPackets& packets) : m_packets(packets) {}
    // False once the packet has run out.
    bool Read(int count, uint32_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            if (m_left == 0) {
                if (!m_packets.Next(m_byte)) return false;
                m_left = 8;
            }
            out |= (uint32_t)(m_byte & 1) << i;
            m_byte >>= 1;
            --m_left;
        }
        return true;
    }
    uint32_t operator()(int count) {
        uint32_t v = 0;
        if (!Read(count, v)) m_ended = true;
        return v;
    }
    bool Ended() const { return m_ended; }

private:
    OggPackets& m_packets;
    uint8_t m_byte = 0;
    int m_left = 0;
    bool m_ended = false;
};

int Ilog(uint64_t v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The greatest v with v^dim <= entries (the values of a look-up of type 1).
uint64_t Lookup1Values(uint64_t entries, uint32_t dim) {
    if (entries == 0) return 0;
    auto fits = [&](uint64_t v) {
        uint64_t acc = 1;
        for (uint32_t i = 0; i < dim; ++i) {
            if (acc > entries / v) return false;
            acc *= v;
        }
        return true;
    };
    uint64_t lo = 1, hi = entries;  // fits(lo); find the largest
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

struct Codebook {
    uint32_t dim = 0, entries = 0, used = 0;
    bool lookup = false;
};

class VorbisReader {
public:
    VorbisReader(Window& file, AudioHeader& out, std::string& reason)
        : m_file(file), m_packets(file), m_out(out), m_reason(reason) {}

    bool Read() {
        if (!Identification() || !Comment() || !Setup() || !Pages()) return false;
        Charge();
        return true;
    }

private:
    bool PacketError(const char* what, uint64_t cap) {
        if (m_packets.OverCap())
            return Fail(m_reason, std::string("a Vorbis ") + what + " header longer than " +
                                      std::to_string(cap / 1024) + " KB");
        if (!m_packets.Error().empty()) return Fail(m_reason, m_packets.Error());
        return Fail(m_reason, std::string("a damaged Vorbis ") + what + " header");
    }
    bool Preamble(Bits& bits, uint32_t type) {
        static const char kVorbis[] = "vorbis";
        if (bits(8) != type) return false;
        for (int i = 0; i < 6; ++i)
            if (bits(8) != (uint8_t)kVorbis[i]) return false;
        return !bits.Ended();
    }

    bool Identification() {
        uint8_t first[27];
        if (m_file.Get(0, first, sizeof first)) m_serial = Le32(first + 14);
        m_packets.Begin(64);
        Bits bits(m_packets);
        if (!Preamble(bits, 1)) return PacketError("identification", 64);
        const uint32_t version = bits(32);
        const uint32_t channels = bits(8);
        const uint32_t rate = bits(32);
        bits(32), bits(32), bits(32);  // bitrates
        const int b0 = (int)bits(4), b1 = (int)bits(4);
        const uint32_t framing = bits(1);
        if (bits.Ended() || version != 0 || !framing || !m_packets.Finish())
            return PacketError("identification", 64);
        if (!CheckLayout(channels, (long)std::min<uint32_t>(rate, 0x7FFFFFFF), m_reason)) return false;
        m_out.blocksizes[0] = 1 << b0;
        m_out.blocksizes[1] = 1 << b1;
        if (b0 < 6 || b1 > 13 || b0 > b1) return Fail(m_reason, "a damaged Vorbis identification header");
        m_out.channels = (int)channels;
        m_out.rate = (long)rate;
        return true;
    }

    bool Comment() {
        m_packets.Begin(kCommentHeaderBytes);
        Bits bits(m_packets);
        if (!Preamble(bits, 3)) return PacketError("comment", kCommentHeaderBytes);
        // libvorbis keeps the vendor and each comment in a block of its own,
        // with a pointer and a length for each.
        uint32_t length = bits(32);
        for (uint32_t i = 0; i < length && !bits.Ended(); ++i) bits(8);
        m_comments += Chunk((uint64_t)length + 1);
        const uint32_t count = bits(32);
        for (uint32_t c = 0; c < count && !bits.Ended(); ++c) {
            length = bits(32);
            for (uint32_t i = 0; i < length && !bits.Ended(); ++i) bits(8);
            m_comments += Chunk((uint64_t)length + 1);
        }
        const uint32_t framing = bits(1);
        if (bits.Ended() || !framing) return PacketError("comment", kCommentHeaderBytes);
        m_comments += Chunk(((uint64_t)count + 1) * 8) + Chunk(((uint64_t)count + 1) * 4);
        if (!m_packets.Finish()) return PacketError("comment", kCommentHeaderBytes);
        m_out.commentBytes = m_packets.Bytes();
        return true;
    }

    bool Broken() { return PacketError("setup", kSetupHeaderBytes); }

    bool Setup() {
        m_packets.Begin(kSetupHeaderBytes);
        Bits bits(m_packets);
        if (!Preamble(bits, 5)) return PacketError("setup", kSetupHeaderBytes);
        const uint32_t books = bits(8) + 1;
        m_out.codebooks = (int)books;
        m_books.count = 0;
        for (uint32_t b = 0; b < books; ++b) {
            if (!ReadCodebook(bits, b)) return false;
        }
        // Time-domain transforms: placeholders, each zero.
        const uint32_t times = bits(6) + 1;
        for (uint32_t t = 0; t < times; ++t)
            if (bits(16) != 0 || bits.Ended()) return Broken();
        const uint32_t floors = bits(6) + 1;
        for (uint32_t f = 0; f < floors; ++f)
            if (!ReadFloor(bits)) return false;
        const uint32_t residues = bits(6) + 1;
        for (uint32_t r = 0; r < residues; ++r)
            if (!ReadResidue(bits)) return false;
        const uint32_t mappings = bits(6) + 1;
        for (uint32_t m = 0; m < mappings; ++m)
            if (!ReadMapping(bits, floors, residues)) return false;
        const uint32_t modes = bits(6) + 1;
        for (uint32_t m = 0; m < modes; ++m) {
            bits(1);
            if (bits(16) != 0 || bits(16) != 0 || bits(8) >= mappings || bits.Ended()) return Broken();
        }
        if (bits(1) != 1 || bits.Ended()) return Broken();
        // libvorbis reads no further, but libogg holds the whole packet.
        if (!m_packets.Finish()) return PacketError("setup", kSetupHeaderBytes);
        m_out.setupBytes = m_packets.Bytes();
        m_structs +=
            floors * kFloorBytes + residues * kResidueBytes + mappings * kMappingBytes + modes * Chunk(16);
        return true;
    }

    // libogg holds a page at a time as it finds it, and the bytes of a
    // packet until its last page is in: the largest of those, over the whole
    // file, size its buffers. Each page header is read (a few hundred bytes
    // a page, so the work follows the file's size); pages must follow one
    // another to the end of the file.
    bool Pages() {
        uint64_t at = 0, carried = 0;
        uint8_t h[27], lacing[255];
        while (at < m_file.Size()) {
            if (!m_file.Get(at, h, sizeof h) || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0 ||
                !m_file.Get(at + 27, lacing, h[26]))
                return Fail(m_reason, "a damaged Ogg page at byte " + std::to_string(at));
            uint64_t body = 0, packet = carried;
            for (int i = 0; i < h[26]; ++i) {
                body += lacing[i];
                packet += lacing[i];
                if (lacing[i] < 255) packet = 0;
            }
            m_largestHeld = std::max(m_largestHeld, carried + body);
            m_largestPage = std::max<uint64_t>(m_largestPage, 27 + h[26] + body);
            carried = Le32(h + 14) == m_serial ? packet : carried;
            at += 27 + h[26] + body;
            if (at > m_file.Size()) return Fail(m_reason, "cut short in its Ogg pages");
        }
        return true;
    }

    bool ReadCodebook(Bits& bits, uint32_t index) {
        if (bits(24) != 0x564342) return Broken();
        Codebook book;
        book.dim = bits(16);
        book.entries = bits(24);
        if (bits.Ended()) return Broken();
        if (book.dim == 0 || book.entries == 0 || Ilog(book.dim) + Ilog(book.entries) > 24) return Broken();
        if (book.entries > kCodebookEntries)
            return Fail(m_reason, "codebook " + std::to_string(index) + " has " +
                                      std::to_string(book.entries) + " entries (at most " +
                                      std::to_string(kCodebookEntries) + ")");
        // Codeword lengths; the tree they make must be whole, as libvorbis
        // requires before it decodes with the book.
        uint64_t kraft = 0;  // in units of 2^-32
        const bool ordered = bits(1);
        if (!ordered) {
            const bool sparse = bits(1);
            for (uint32_t e = 0; e < book.entries && !bits.Ended(); ++e) {
                if (sparse && !bits(1)) continue;
                const uint32_t length = bits(5) + 1;
                ++book.used;
                kraft += (uint64_t)1 << (32 - length);
            }
        } else {
            uint32_t length = bits(5) + 1;
            for (uint32_t e = 0; e < book.entries && !bits.Ended(); ++length) {
                const uint32_t n = bits(Ilog(book.entries - e));
                if (length > 32 || n > book.entries - e) return Broken();
                book.used += n;
                kraft += (uint64_t)n << (32 - length);
                e += n;
            }
        }
        if (bits.Ended()) return Broken();
        if (book.used > 1 && kraft != (uint64_t)1 << 32) return Broken();
        if (book.used == 1 && kraft > (uint64_t)1 << 32) return Broken();
        const uint32_t lookup = bits(4);
        uint64_t quantvals = 0;
        if (lookup == 1 || lookup == 2) {
            bits(32), bits(32);  // minimum, delta
            const uint32_t valueBits = bits(4) + 1;
            bits(1);  // sequence
            quantvals =
                lookup == 1 ? Lookup1Values(book.entries, book.dim) : (uint64_t)book.entries * book.dim;
            for (uint64_t v = 0; v < quantvals && !bits.Ended(); ++v) bits((int)valueBits);
            book.lookup = true;
            const uint64_t values = (uint64_t)book.entries * book.dim;
            if (values > kCodebookValues)
                return Fail(m_reason, "codebook " + std::to_string(index) + " unpacks to " +
                                          std::to_string(values) + " values (at most " +
                                          std::to_string(kCodebookValues) + ")");
        } else if (lookup != 0) {
            return Broken();
        }
        if (bits.Ended()) return Broken();
        m_out.largestCodebook = std::max(m_out.largestCodebook, book.entries);
        m_out.largestTable =
            std::max(m_out.largestTable, book.lookup ? (uint64_t)book.entries * book.dim : 0);
        // As read: the lengths and quantised values. Built for decoding:
        // codewords, entry numbers and lengths of the used entries, their
        // values unpacked, and a first look-up table of up to 256 entries;
        // while it is built, the codewords once more.
        m_static += Chunk(kBookStruct) + Chunk(book.entries) + (quantvals ? Chunk(quantvals * 8) : 0);
        const uint64_t used = book.used;
        const int firstTable = std::min(8, std::max(5, Ilog(used) - 4));
        m_decode += 2 * Chunk(used * 4) + Chunk(used) + (book.lookup ? Chunk(used * book.dim * 4) : 0) +
                    Chunk(((uint64_t)1 << firstTable) * 4);
        m_building = std::max(m_building, Chunk(used * 4));
        m_books.Add(book);
        return true;
    }

    bool ReadFloor(Bits& bits) {
        const uint32_t type = bits(16);
        if (type == 0) {
            const uint32_t order = bits(8), rate = bits(16), bark = bits(16);
            bits(6), bits(8);
            const uint32_t books = bits(4) + 1;
            if (order < 1 || rate < 1 || bark < 1) return Broken();
            uint32_t widest = 0;
            for (uint32_t i = 0; i < books; ++i) {
                const Codebook* book = m_books.Get(bits(8));
                if (!book || !book->lookup) return Broken();
                widest = std::max(widest, book->dim);
            }
            // A map to the bark scale for each block size, and each block's
            // coefficients as decoded.
            m_structs += 2 * Chunk(((uint64_t)m_out.blocksizes[1] / 2 + 1) * 4);
            m_blockExtra += (uint64_t)m_out.channels * ((uint64_t)order + widest + 1) * 4;
            return !bits.Ended() || Broken();
        }
        if (type != 1) return Broken();
        const uint32_t partitions = bits(5);
        uint32_t classOf[31] = {};
        int classes = 0;
        for (uint32_t p = 0; p < partitions; ++p) {
            classOf[p] = bits(4);
            classes = std::max(classes, (int)classOf[p] + 1);
        }
        uint32_t dims[16] = {};
        for (int c = 0; c < classes; ++c) {
            dims[c] = bits(3) + 1;
            const uint32_t subclasses = bits(2);
            if (subclasses && !m_books.Get(bits(8))) return Broken();
            for (uint32_t s = 0; s < (1u << subclasses); ++s) {
                const uint32_t book = bits(8);
                if (book != 0 && !m_books.Get(book - 1)) return Broken();
            }
        }
        bits(2);  // multiplier
        const uint32_t rangeBits = bits(4);
        // The two end points, then the points of each partition: at most 65, all different.
        uint32_t points[65] = {0, 1u << rangeBits};
        uint32_t count = 2;
        for (uint32_t p = 0; p < partitions; ++p) {
            if (count + dims[classOf[p]] > 65) return Broken();
            for (uint32_t j = 0; j < dims[classOf[p]]; ++j) points[count++] = bits((int)rangeBits);
        }
        if (bits.Ended()) return Broken();
        std::sort(points, points + count);
        if (std::adjacent_find(points, points + count) != points + count) return Broken();
        return true;
    }

    bool ReadResidue(Bits& bits) {
        const uint32_t type = bits(16);
        if (type > 2) return Broken();
        const uint32_t begin = bits(24), end = bits(24);
        const uint32_t grouping = bits(24) + 1;
        const uint32_t classifications = bits(6) + 1;
        const Codebook* classbook = m_books.Get(bits(8));
        if (!classbook || begin > end) return Broken();
        uint32_t cascade[64];
        uint64_t stages = 0;
        for (uint32_t c = 0; c < classifications; ++c) {
            const uint32_t low = bits(3);
            cascade[c] = bits(1) ? bits(5) << 3 | low : low;
        }
        for (uint32_t c = 0; c < classifications; ++c) {
            int highest = 0;
            for (int s = 0; s < 8; ++s) {
                if (!(cascade[c] >> s & 1)) continue;
                const Codebook* book = m_books.Get(bits(8));
                if (!book || !book->lookup) return Broken();
                highest = s + 1;
            }
            if (highest) stages += Chunk((uint64_t)highest * 8);
        }
        if (bits.Ended()) return Broken();
        // The decoding map holds every way the class book's entries split into
        // classifications: classifications^dim of them, each a block of dim
        // ints. libvorbis refuses more of them than the book has entries.
        uint64_t partvals = 1;
        for (uint32_t d = 0; d < classbook->dim; ++d) {
            partvals *= classifications;
            if (partvals > classbook->entries) return Broken();
        }
        m_structs += Chunk(classifications * 8) + stages + Chunk(partvals * 8) +
                     partvals * Chunk((uint64_t)classbook->dim * 4);
        // Decoding a block takes, per channel, a pointer for each group of
        // partitions the class book codes at once.
        const uint64_t n = std::min<uint64_t>(end, (uint64_t)m_out.blocksizes[1] / 2);
        const uint64_t words = (n > begin ? (n - begin) / grouping : 0) / classbook->dim + 1;
        m_partWords = std::max(m_partWords, (uint64_t)m_out.channels * Chunk(words * 8));
        return true;
    }

    bool ReadMapping(Bits& bits, uint32_t floors, uint32_t residues) {
        if (bits(16) != 0) return Broken();
        const uint32_t submaps = bits(1) ? bits(4) + 1 : 1;
        const uint32_t channels = (uint32_t)m_out.channels;
        if (bits(1)) {
            const uint32_t steps = bits(8) + 1;
            const int width = Ilog(channels - 1);
            for (uint32_t s = 0; s < steps; ++s) {
                const uint32_t magnitude = bits(width), angle = bits(width);
                if (magnitude == angle || magnitude >= channels || angle >= channels) return Broken();
            }
        }
        if (bits(2) != 0) return Broken();
        if (submaps > 1)
            for (uint32_t c = 0; c < channels; ++c)
                if (bits(4) >= submaps) return Broken();
        for (uint32_t s = 0; s < submaps; ++s) {
            bits(8);
            if (bits(8) >= floors || bits(8) >= residues) return Broken();
        }
        return !bits.Ended() || Broken();
    }

    void Charge();

    // Sizes of libvorbis's records, rounded up: a codebook as read; the
    // record and look-up of a floor, a residue and a mapping (fixed arrays
    // of a few hundred ints each).
    static constexpr uint64_t kBookStruct = 128;
    static constexpr uint64_t kFloorBytes = 3072;
    static constexpr uint64_t kResidueBytes = 3584;
    static constexpr uint64_t kMappingBytes = 3584;

    struct Books {
        Codebook list[256];
        uint32_t count = 0;
        void Add(const Codebook& b) { list[count++] = b; }
        const Codebook* Get(uint32_t i) const { return i < count ? &list[i] : nullptr; }
    };

    Window& m_file;
    OggPackets m_packets;
    AudioHeader& m_out;
    std::string& m_reason;
    Books m_books;
    uint64_t m_comments = 0;    // the comment header's strings and their index
    uint64_t m_static = 0;      // codebooks as read
    uint64_t m_decode = 0;      // codebooks built for decoding
    uint64_t m_building = 0;    // the most one codebook takes while it is built
    uint64_t m_structs = 0;     // floors, residues, mappings and modes
    uint64_t m_blockExtra = 0;  // per decoded block, beyond its samples
    uint64_t m_partWords = 0;   // the same, for the residue that takes most
    uint32_t m_serial = 0;
    uint64_t m_largestPage = 0;  // in bytes, with its header
    uint64_t m_largestHeld = 0;  // bytes of packets libogg holds after taking in a page
};

// A decoder of an Ogg Vorbis file, beyond its tables: libsndfile's record of
// the open file and its Vorbis and Ogg state.
constexpr uint64_t kVorbisFixed = 48 * 1024;

void VorbisReader::Charge() {
    const uint64_t channels = (uint64_t)m_out.channels;
    const uint64_t small = (uint64_t)m_out.blocksizes[0], large = (uint64_t)m_out.blocksizes[1];
    // The decoder's output, per channel, and a transform for each block
    // size (its twiddles and bit-reversal table).
    const uint64_t samples = channels * Chunk(large * 4);
    const uint64_t transforms = Chunk(small * 5) + Chunk(small) + Chunk(large * 5) + Chunk(large);
    // A decoded block takes its samples and what its floors and residues
    // need; the block's store is grown and moved as it fills.
    const uint64_t block = 2 * (channels * large * 4 + m_blockExtra + m_partWords + 1024);
    // libogg's buffers, grown as libsndfile reads 4 KB at a time (and held
    // twice while they move): the bytes found but not yet a whole page, and
    // the bytes of packets not yet whole, with their lacing values (12
    // bytes each). The stream's buffers start at 16 KB and 1,024 values.
    const uint64_t pages = 2 * (m_largestPage + 2 * 4096);
    const uint64_t held = m_largestHeld + m_largestPage + 1024;
    const uint64_t body = held <= 16 * 1024 ? 16 * 1024 : 2 * held;
    const uint64_t values = held / 255 + 255 + 32;
    const uint64_t lacing = values <= 1024 ? 1024 * 12 : 2 * values * 12;
    const uint64_t packets = body + lacing;
    // libsndfile copies some comments (the title, the artist...) to its own store.
    const uint64_t comments = m_comments + 3 * m_out.commentBytes;
    m_out.charge = kVorbisFixed + samples + transforms + block + pages + packets + comments + m_static +
                   m_decode + m_building + m_structs;
}

}  // namespace

bool ReadVorbis(Window& file, AudioHeader& out, std::string& reason) {
    out.format = AudioHeader::Format::Vorbis;
    VorbisReader vorbis(file, out, reason);
    return vorbis.Read();
}

}  // namespace audioheader
}  // namespace soundengine
