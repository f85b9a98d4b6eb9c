#include <algorithm>
#include <cstring>

#include "platform/soundengine/audio_header_internal.h"
#include "platform/soundengine/ogg_crc.h"

namespace soundengine {
namespace audioheader {

namespace {

using namespace audiolimits;

constexpr char kCutShort[] = "cut short in its Ogg pages";
constexpr char kDamagedPage[] = "a damaged Ogg page";
constexpr char kBadChecksum[] = "an Ogg page with a bad checksum";
constexpr char kOutOfOrder[] = "Ogg pages out of order";

// The pages of an Ogg file, walked once from its start: each page's bytes
// are read once, and its checksum worked out as they pass. The header
// packets are taken from the walk byte by byte; then the walk goes on over
// whole pages. libogg skips a page that fails and finds whatever page its
// bytes hide, so libsndfile is given the file only up to the last page that
// passed: whole, good, of the first stream and its next, or of another
// stream (libsndfile passes those over, but libogg takes them in). The
// header pages must pass, in the layout every encoder writes them.
class OggWalk {
public:
    OggWalk(Window& file, AudioHeader& out) : m_file(file), m_out(out), m_v(out.vorbis) {}

    // Starts the next header packet, which may hold at most `cap` bytes.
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
        m_crc = OggCrc(m_crc, &out, 1);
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

    // After a header packet failed: whether the page it was read from fails
    // its checksum (the damage then is the page's, and Error() says so).
    bool PageFailed() {
        if (!m_open || !m_error.empty()) return !m_error.empty();
        if (ChecksumRest() && m_crc == m_page.crc) return false;
        Damage(kBadChecksum);
        return true;
    }

    // After the header packets: the rest of their last page, then every
    // page up to the first that does not pass, or to the stream's end.
    // False when the last header page fails.
    bool Rest() {
        if (m_open && (!ChecksumRest() || !ClosePage())) return Damage(kBadChecksum);
        while (!m_ended && m_pageEnd < m_file.Size()) {
            uint8_t body[4096];
            if (!ReadHeader(m_pageEnd) || m_page.start + m_page.length > m_file.Size()) break;
            uint32_t sum = m_crc;
            for (uint64_t at = m_page.start + 27 + m_page.segments, left = m_page.body; left > 0;) {
                const size_t n = (size_t)std::min<uint64_t>(left, sizeof body);
                if (!m_file.Get(at, body, n)) return true;
                sum = OggCrc(sum, body, n);
                at += n;
                left -= n;
            }
            if (sum != m_page.crc) break;
            if (m_page.serial == m_serial && (m_page.sequence != m_sequence || (m_page.flags & 2))) break;
            // libogg follows the lacing values whatever the page's continued
            // flag says (a flag set on a page that continues nothing makes it
            // drop bytes, never hold more), so the flag is not held to them.
            const uint64_t page = m_v.largestPage, held = m_v.largestHeld;
            Commit();
            if ((m_v.largestPage != page || m_v.largestHeld != held) &&
                VorbisCharge(m_out) > kDecoderCharge) {
                m_v.largestPage = page;
                m_v.largestHeld = held;
                break;
            }
            m_out.length = m_pageEnd;
        }
        return true;
    }

private:
    struct Page {
        uint64_t start = 0, length = 0, body = 0;
        uint8_t flags = 0;
        uint32_t serial = 0, sequence = 0, crc = 0;
        int segments = 0;
        uint8_t lacing[255];
    };

    bool Damage(const char* why) {
        if (!*why)
            m_overCap = true;
        else if (m_error.empty())
            m_error = why;
        m_segmentLeft = 0;
        m_packetEnded = true;
        return false;
    }
    // Reads the header and lacing values of the page at `start`, and starts
    // its checksum; false when they are not there or not of an Ogg page.
    bool ReadHeader(uint64_t start) {
        uint8_t h[27];
        Page& p = m_page;
        if (m_file.Size() - start < sizeof h || !m_file.Get(start, h, sizeof h)) return Damage(kCutShort);
        if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return Damage(kDamagedPage);
        p.start = start;
        p.flags = h[5];
        p.serial = Le32(h + 14);
        p.sequence = Le32(h + 18);
        p.crc = Le32(h + 22);
        p.segments = h[26];
        if (!m_file.Get(start + 27, p.lacing, p.segments)) return Damage(kCutShort);
        p.body = 0;
        for (int i = 0; i < p.segments; ++i) p.body += p.lacing[i];
        p.length = 27 + p.segments + p.body;
        // The checksum covers the whole page with its own field zeroed.
        std::memset(h + 22, 0, 4);
        m_crc = OggCrc(OggCrc(0, h, sizeof h), p.lacing, p.segments);
        return true;
    }
    // The page's figures, once it passed: what libogg holds, where the file
    // verified so far ends.
    void Commit() {
        const Page& p = m_page;
        m_v.largestPage = std::max(m_v.largestPage, p.length);
        m_pageEnd = p.start + p.length;
        if (p.serial != m_serial) return;
        uint64_t packet = m_carried;
        for (int i = 0; i < p.segments; ++i) {
            packet += p.lacing[i];
            if (p.lacing[i] < 255) packet = 0;
        }
        m_v.largestHeld = std::max(m_v.largestHeld, m_carried + p.body);
        m_carried = packet;
        ++m_sequence;
        if (p.flags & 4) m_ended = true;
    }
    // Checksums what is left of the open page's body.
    bool ChecksumRest() {
        uint8_t chunk[1024];
        const uint64_t end = m_page.start + m_page.length;
        while (m_at < end) {
            const size_t n = (size_t)std::min<uint64_t>(end - m_at, sizeof chunk);
            if (!m_file.Get(m_at, chunk, n)) return false;
            m_crc = OggCrc(m_crc, chunk, n);
            m_at += n;
        }
        m_segment = m_page.segments;
        m_segmentLeft = 0;
        return true;
    }
    bool ClosePage() {
        m_open = false;
        if (m_crc != m_page.crc) return false;
        Commit();
        m_out.length = m_pageEnd;
        return true;
    }
    // Steps to the next lacing value, loading the next page when this one is done.
    bool NextSegment() {
        while (!m_open || m_segment == m_page.segments)
            if (!NextPage()) return false;
        const uint8_t lacing = m_page.lacing[m_segment++];
        m_segmentLeft = lacing;
        m_segmentEnds = lacing < 255;
        if (lacing == 0) m_packetEnded = true;  // a packet that ends on a multiple of 255 bytes
        m_continued = lacing == 255;
        return true;
    }
    // Closes the page whose bytes have all been taken, and opens the
    // stream's next one, passing over whole pages of other streams.
    bool NextPage() {
        if (m_open && !ClosePage()) return Damage(kBadChecksum);
        for (;;) {
            if (m_ended) return Damage(kCutShort);  // the stream ended within its headers
            if (!ReadHeader(m_pageEnd)) return false;
            const Page& p = m_page;
            if (p.start + p.length > m_file.Size()) return Damage(kCutShort);
            const bool first = p.start == 0;
            if (first) {
                m_serial = p.serial;
                m_sequence = p.sequence;
            }
            m_at = p.start + 27 + p.segments;
            m_segment = 0;
            m_open = true;
            if (p.serial != m_serial) {
                if (!ChecksumRest() || !ClosePage()) return Damage(kBadChecksum);
                continue;
            }
            if (p.sequence != m_sequence || (p.flags & 2) != (first ? 2 : 0) ||
                ((p.flags & 1) != 0) != m_continued) {
                if (!ChecksumRest() || m_crc != p.crc) return Damage(kBadChecksum);
                return Damage(kOutOfOrder);
            }
            return true;
        }
    }

    Window& m_file;
    AudioHeader& m_out;
    VorbisDeclared& m_v;
    uint64_t m_cap = 0, m_bytes = 0;
    bool m_overCap = false;
    std::string m_error;
    Page m_page;
    bool m_open = false;  // a page of the stream whose bytes are being taken
    uint32_t m_crc = 0;   // so far, of the open page
    uint32_t m_serial = 0, m_sequence = 0;
    uint64_t m_pageEnd = 0, m_at = 0;
    uint64_t m_carried = 0;  // bytes of the stream's unfinished packet
    bool m_ended = false;    // the stream's last page passed
    int m_segment = 0;
    uint32_t m_segmentLeft = 0;
    bool m_segmentEnds = false, m_packetEnded = false, m_continued = false;
};

// Vorbis packs its fields from the low bit of each byte up.
class Bits {
public:
    explicit Bits(OggWalk& packets) : m_packets(packets) {}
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
    OggWalk& m_packets;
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

// The values a codebook stores: those of a lattice, or one for each entry and dimension.
uint64_t StoredValues(const VorbisDeclared::Book& book) {
    if (book.lookup == 1) return Lookup1Values(book.entries, book.dim);
    if (book.lookup == 2) return (uint64_t)book.entries * book.dim;
    return 0;
}

using Book = VorbisDeclared::Book;

// Whether libsndfile keeps a copy of a comment ("NAME=value") that starts so.
bool KeptTag(const char* comment) {
    static const char* const kTags[] = {"title", "copyright", "software", "artist",      "comment",
                                        "date",  "album",     "license",  "tracknumber", "genre"};
    for (const char* tag : kTags) {
        const size_t n = std::strlen(tag);
        bool same = comment[n] == '=';
        for (size_t i = 0; i < n && same; ++i) same = (comment[i] | 0x20) == tag[i];
        if (same) return true;
    }
    return false;
}

class VorbisReader {
public:
    VorbisReader(Window& file, AudioHeader& out, std::string& reason)
        : m_packets(file, out), m_out(out), m_v(out.vorbis), m_reason(reason) {}

    bool Read() {
        if (Identification() && Comment() && Setup()) return m_packets.Rest() || Fail(m_reason, kBadChecksum);
        // What a damaged page held is not the header's fault.
        if (m_packets.PageFailed()) m_reason = m_packets.Error();
        return false;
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
        if (b0 < 6 || b1 > 13 || b0 > b1) return Fail(m_reason, "a damaged Vorbis identification header");
        m_v.blocksizes[0] = 1 << b0;
        m_v.blocksizes[1] = 1 << b1;
        m_out.channels = (int)channels;
        m_out.rate = (long)rate;
        return true;
    }

    // The comment header has no cap of its own: libogg holds it and
    // libvorbis copies it, so its charge bounds it. It is read no further
    // than a decoder's whole charge.
    bool Comment() {
        m_packets.Begin(kDecoderCharge);
        Bits bits(m_packets);
        if (!Preamble(bits, 3)) return PacketError("comment", kDecoderCharge);
        uint32_t length = bits(32);
        for (uint32_t i = 0; i < length && !bits.Ended(); ++i) bits(8);
        m_v.commentText += length;
        const uint32_t count = bits(32);
        for (uint32_t c = 0; c < count && !bits.Ended(); ++c) {
            length = bits(32);
            char name[16] = {};
            for (uint32_t i = 0; i < length && !bits.Ended(); ++i) {
                const uint32_t b = bits(8);
                if (i < sizeof name - 1) name[i] = (char)b;
            }
            m_v.commentText += length;
            if (KeptTag(name)) m_v.keptText += length;
        }
        const uint32_t framing = bits(1);
        if (bits.Ended() || !framing) return PacketError("comment", kDecoderCharge);
        if (!m_packets.Finish()) return PacketError("comment", kDecoderCharge);
        m_v.comments = count;
        m_v.commentBytes = m_packets.Bytes();
        // What is known so far is charged in any case.
        const uint64_t charge = VorbisCharge(m_out);
        if (charge > kDecoderCharge)
            return Fail(m_reason, "decoding it takes " + std::to_string(charge / 1024) +
                                      " KB of sound memory (at most " +
                                      std::to_string(kDecoderCharge / 1024) +
                                      " KB): a Vorbis comment header of " +
                                      std::to_string(m_v.commentBytes / 1024) + " KB");
        return true;
    }

    bool Broken() { return PacketError("setup", kSetupHeaderBytes); }

    bool Setup() {
        m_packets.Begin(kSetupHeaderBytes);
        Bits bits(m_packets);
        if (!Preamble(bits, 5)) return PacketError("setup", kSetupHeaderBytes);
        const uint32_t books = bits(8) + 1;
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
            if (!ReadResidue(bits, m_v.residueList[r])) return false;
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
        m_v.setupBytes = m_packets.Bytes();
        m_v.floors = (int)floors;
        m_v.residues = (int)residues;
        m_v.mappings = (int)mappings;
        m_v.modes = (int)modes;
        return true;
    }

    bool ReadCodebook(Bits& bits, uint32_t index) {
        if (bits(24) != 0x564342) return Broken();
        Book book;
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
        book.lookup = bits(4);
        if (book.lookup == 1 || book.lookup == 2) {
            bits(32), bits(32);  // minimum, delta
            const uint32_t valueBits = bits(4) + 1;
            bits(1);  // sequence
            const uint64_t quantvals = StoredValues(book);
            for (uint64_t v = 0; v < quantvals && !bits.Ended(); ++v) bits((int)valueBits);
            const uint64_t values = (uint64_t)book.entries * book.dim;
            if (values > kCodebookValues)
                return Fail(m_reason, "codebook " + std::to_string(index) + " unpacks to " +
                                          std::to_string(values) + " values (at most " +
                                          std::to_string(kCodebookValues) + ")");
        } else if (book.lookup != 0) {
            return Broken();
        }
        if (bits.Ended()) return Broken();
        m_v.books[m_v.codebooks++] = book;
        return true;
    }

    const Book* GetBook(uint32_t i) const { return i < (uint32_t)m_v.codebooks ? &m_v.books[i] : nullptr; }

    bool ReadFloor(Bits& bits) {
        const uint32_t type = bits(16);
        if (type == 0) {
            const uint32_t order = bits(8), rate = bits(16), bark = bits(16);
            bits(6), bits(8);
            const uint32_t books = bits(4) + 1;
            if (order < 1 || rate < 1 || bark < 1) return Broken();
            uint32_t widest = 0;
            for (uint32_t i = 0; i < books; ++i) {
                const Book* book = GetBook(bits(8));
                if (!book || !book->lookup) return Broken();
                widest = std::max(widest, book->dim);
            }
            ++m_v.floor0s;
            m_v.floor0Values += (uint64_t)order + widest + 1;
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
            if (subclasses && !GetBook(bits(8))) return Broken();
            for (uint32_t s = 0; s < (1u << subclasses); ++s) {
                const uint32_t book = bits(8);
                if (book != 0 && !GetBook(book - 1)) return Broken();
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

    bool ReadResidue(Bits& bits, VorbisDeclared::Residue& r) {
        const uint32_t type = bits(16);
        if (type > 2) return Broken();
        r.begin = bits(24);
        r.end = bits(24);
        r.grouping = bits(24) + 1;
        r.classifications = bits(6) + 1;
        r.classbook = bits(8);
        const Book* classbook = GetBook(r.classbook);
        if (!classbook || r.begin > r.end) return Broken();
        uint32_t cascade[64];
        for (uint32_t c = 0; c < r.classifications; ++c) {
            const uint32_t low = bits(3);
            cascade[c] = bits(1) ? bits(5) << 3 | low : low;
        }
        for (uint32_t c = 0; c < r.classifications; ++c) {
            uint32_t highest = 0;
            for (uint32_t s = 0; s < 8; ++s) {
                if (!(cascade[c] >> s & 1)) continue;
                const Book* book = GetBook(bits(8));
                if (!book || !book->lookup) return Broken();
                highest = s + 1;
            }
            if (highest) ++r.stagedClasses, r.stages += highest;
        }
        if (bits.Ended()) return Broken();
        // libvorbis refuses more ways for the class book's entries to split
        // into classifications (classifications^dim) than it has entries.
        uint64_t partvals = 1;
        for (uint32_t d = 0; d < classbook->dim; ++d) {
            partvals *= r.classifications;
            if (partvals > classbook->entries) return Broken();
        }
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

    OggWalk m_packets;
    AudioHeader& m_out;
    VorbisDeclared& m_v;
    std::string& m_reason;
};

}  // namespace

bool ReadVorbis(Window& file, AudioHeader& out, std::string& reason) {
    out.format = AudioHeader::Format::Vorbis;
    VorbisReader vorbis(file, out, reason);
    return vorbis.Read();
}

}  // namespace audioheader

using namespace audioheader;

namespace {

// Sizes of libvorbis's records, rounded up: a codebook as read; the record
// and look-up of a floor, a residue and a mapping (fixed arrays of a few
// hundred ints each).
constexpr uint64_t kBookStruct = 128;
constexpr uint64_t kFloorBytes = 3072;
constexpr uint64_t kResidueBytes = 3584;
constexpr uint64_t kMappingBytes = 3584;
// A decoder of an Ogg Vorbis file, beyond its tables: libsndfile's record of
// the open file and its Vorbis and Ogg state.
constexpr uint64_t kVorbisFixed = 48 * 1024;

// The heap blocks of every codebook, as read and as built for decoding:
// the lengths and stored values as read; the codewords, entry numbers and
// lengths of the used entries, their values unpacked, and a first look-up
// table of up to 256 entries; while one is built, its codewords once more.
uint64_t BooksCharge(const VorbisDeclared& v) {
    uint64_t total = 0, building = 0;
    for (int b = 0; b < std::min(v.codebooks, 256); ++b) {
        const Book& book = v.books[b];
        const uint64_t used = book.used, stored = StoredValues(book);
        total += Chunk(kBookStruct) + Chunk(book.entries) + (stored ? Chunk(stored * 8) : 0);
        const int firstTable = std::min(8, std::max(5, Ilog(used) - 4));
        total += 2 * Chunk(used * 4) + Chunk(used) + (book.lookup ? Chunk(used * book.dim * 4) : 0) +
                 Chunk(((uint64_t)1 << firstTable) * 4);
        building = std::max(building, Chunk(used * 4));
    }
    return total + building;
}

}  // namespace

uint64_t VorbisCharge(const AudioHeader& header) {
    const VorbisDeclared& v = header.vorbis;
    const uint64_t channels = (uint64_t)std::max(header.channels, 0);
    const uint64_t small = (uint64_t)v.blocksizes[0], large = (uint64_t)v.blocksizes[1];
    // The decoder's output, per channel, and a transform for each block
    // size (its twiddles and bit-reversal table).
    const uint64_t samples = channels * Chunk(large * 4);
    const uint64_t transforms = Chunk(small * 5) + Chunk(small) + Chunk(large * 5) + Chunk(large);
    // Floors, residues, mappings and modes: their records; a floor of type
    // 0 maps each block size to the bark scale; a residue keeps its stages
    // and a decoding map of every way its class book's entries split into
    // classifications (classifications^dim of them, each a block of dim ints).
    uint64_t structs = v.floors * kFloorBytes + v.residues * kResidueBytes + v.mappings * kMappingBytes +
                       v.modes * Chunk(16) + v.floor0s * 2 * Chunk((large / 2 + 1) * 4);
    // Decoding a block takes, beyond its samples, per channel: a floor 0's
    // coefficients, and for the residue that takes most, a pointer for each
    // group of partitions the class book codes at once.
    uint64_t partWords = 0;
    for (int i = 0; i < std::min(v.residues, 64); ++i) {
        const VorbisDeclared::Residue& r = v.residueList[i];
        const Book& classbook = v.books[std::min<uint32_t>(r.classbook, 255)];
        const uint64_t dim = std::max<uint32_t>(classbook.dim, 1);
        uint64_t partvals = 1;
        for (uint64_t d = 0; d < dim && partvals <= classbook.entries; ++d) partvals *= r.classifications;
        structs += Chunk((uint64_t)r.classifications * 8) + (uint64_t)r.stages * 8 + r.stagedClasses * 32 +
                   Chunk(partvals * 8) + partvals * Chunk(dim * 4);
        const uint64_t n = std::min<uint64_t>(r.end, large / 2);
        const uint64_t words =
            (n > r.begin ? (n - r.begin) / std::max<uint32_t>(r.grouping, 1) : 0) / dim + 1;
        partWords = std::max(partWords, channels * Chunk(words * 8));
    }
    const uint64_t block = 2 * (channels * large * 4 + channels * v.floor0Values * 4 + partWords + 1024);
    // libogg's buffers, grown as libsndfile reads 4 KB at a time (and held
    // twice while they move): the bytes found but not yet a whole page, and
    // the bytes of packets not yet whole, with their lacing values (12
    // bytes each). The stream's buffers start at 16 KB and 1,024 values.
    const uint64_t pages = 2 * (v.largestPage + 2 * 4096);
    const uint64_t held = v.largestHeld + v.largestPage + 1024;
    const uint64_t body = held <= 16 * 1024 ? 16 * 1024 : 2 * held;
    const uint64_t values = held / 255 + 255 + 32;
    const uint64_t lacing = values <= 1024 ? 1024 * 12 : 2 * values * 12;
    // libvorbis keeps the vendor's string and each comment in a block of its
    // own, with a pointer and a length for each; libsndfile copies some
    // comments (the title, the artist...) to its own store. libogg's
    // buffers hold the packet itself (above), so a comment header of cover
    // art is charged about three times its size (it takes twice).
    const uint64_t comments = v.commentText + (v.comments + 1) * 33 + Chunk((v.comments + 1) * 8) +
                              Chunk((v.comments + 1) * 4) + v.keptText;
    return kVorbisFixed + samples + transforms + structs + block + pages + body + lacing + comments +
           BooksCharge(v);
}

}  // namespace soundengine
