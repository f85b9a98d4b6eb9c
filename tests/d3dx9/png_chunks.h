// PNG files built and edited chunk by chunk, for tests of what the decoder
// makes of them. Chunks carry real CRCs unless a test breaks one on purpose.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<unsigned char>;

inline uint32_t Crc32(const unsigned char* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
}

inline uint32_t Adler32(const Bytes& data) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

inline void Put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back((unsigned char)(v >> s));
}

inline uint32_t Get32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Put32(png, (uint32_t)data.size());
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, Crc32(body.data(), body.size()));
}

inline const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

inline Bytes Ihdr(uint32_t w, uint32_t h, int bitDepth, int colourType, int interlace = 0) {
    Bytes ihdr;
    Put32(ihdr, w);
    Put32(ihdr, h);
    ihdr.insert(ihdr.end(),
                {(unsigned char)bitDepth, (unsigned char)colourType, 0, 0, (unsigned char)interlace});
    return ihdr;
}

// A zlib stream of one stored block.
inline Bytes StoredZlib(const Bytes& raw) {
    const size_t n = raw.size();
    Bytes z = {0x78,
               0x01,
               0x01,
               (unsigned char)(n & 0xFF),
               (unsigned char)(n >> 8),
               (unsigned char)(~n & 0xFF),
               (unsigned char)((~n >> 8) & 0xFF)};
    z.insert(z.end(), raw.begin(), raw.end());
    Put32(z, Adler32(raw));
    return z;
}

// rows: the filtered scanlines (each starting with its filter byte).
inline Bytes HandPng(int w, int h, int bitDepth, int colourType, const Bytes& rows, const Bytes& palette = {},
                     const Bytes& transparency = {}) {
    Bytes png = kSignature;
    Chunk(png, "IHDR", Ihdr((uint32_t)w, (uint32_t)h, bitDepth, colourType));
    if (!palette.empty()) Chunk(png, "PLTE", palette);
    if (!transparency.empty()) Chunk(png, "tRNS", transparency);
    Chunk(png, "IDAT", StoredZlib(rows));
    Chunk(png, "IEND", {});
    return png;
}

struct ChunkAt {
    size_t offset;  // of the length field
    std::string type;
    uint32_t length;
    size_t Data() const { return offset + 8; }
    size_t Crc() const { return offset + 8 + length; }
};

inline std::vector<ChunkAt> ListChunks(const Bytes& png) {
    std::vector<ChunkAt> chunks;
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const uint32_t length = Get32(&png[pos]);
        if (length > png.size() - pos - 12) break;
        chunks.push_back(
            {pos, std::string(png.begin() + (long)pos + 4, png.begin() + (long)pos + 8), length});
        pos += 12 + (size_t)length;
    }
    return chunks;
}

inline ChunkAt FindChunk(const Bytes& png, const std::string& type) {
    for (const ChunkAt& c : ListChunks(png))
        if (c.type == type) return c;
    return {0, "", 0};
}

// Makes the chunk's CRC right again after its data was edited.
inline void FixCrc(Bytes& png, const ChunkAt& c) {
    const uint32_t crc = Crc32(&png[c.offset + 4], 4 + (size_t)c.length);
    for (int i = 0; i < 4; ++i) png[c.Crc() + (size_t)i] = (unsigned char)(crc >> (24 - 8 * i));
}

// The file with the chunks' data replaced by `chunks` (type, data) in order,
// keeping the signature.
inline Bytes Rebuild(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    Bytes png = kSignature;
    for (const auto& [type, data] : chunks) Chunk(png, type.c_str(), data);
    return png;
}

inline std::vector<std::pair<std::string, Bytes>> Split(const Bytes& png) {
    std::vector<std::pair<std::string, Bytes>> out;
    for (const ChunkAt& c : ListChunks(png))
        out.push_back({c.type, Bytes(png.begin() + (long)c.Data(), png.begin() + (long)c.Crc())});
    return out;
}

}  // namespace pngtest
