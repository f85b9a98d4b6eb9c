// What the readers of each audio format share. Nothing outside
// platform/soundengine/audio_header*.cpp includes this.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/soundengine/audio_header.h"

namespace soundengine {
namespace audioheader {

using namespace audiolimits;

// What the C heap takes for a block of `n` bytes: glibc's chunk, with its
// header and alignment, never less than its smallest chunk.
inline uint64_t Chunk(uint64_t n) { return std::max<uint64_t>(32, (n + 8 + 15) & ~(uint64_t)15); }

inline uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
inline uint32_t Be24(const uint8_t* p) { return (uint32_t)p[0] << 16 | p[1] << 8 | p[2]; }

inline bool Fail(std::string& reason, const std::string& why) {
    reason = why;
    return false;
}

// The bytes of a file, read a few kilobytes at a time.
class Window {
public:
    Window(const ReadAtFn& read, uint64_t size) : m_read(read), m_size(size) {}
    uint64_t Size() const { return m_size; }
    // False when the file ends first or cannot be read.
    bool Get(uint64_t position, uint8_t* out, size_t n) {
        while (n > 0) {
            if (position >= m_size) return false;
            if (position < m_start || position >= m_start + m_length) {
                m_start = position;
                m_length = (size_t)std::min<uint64_t>(sizeof m_bytes, m_size - position);
                if (!m_read(m_start, m_bytes, m_length)) {
                    m_length = 0;
                    return false;
                }
            }
            const size_t at = (size_t)(position - m_start);
            const size_t take = std::min(n, m_length - at);
            std::memcpy(out, m_bytes + at, take);
            out += take;
            position += take;
            n -= take;
        }
        return true;
    }

private:
    const ReadAtFn& m_read;
    uint64_t m_size;
    uint8_t m_bytes[4096];
    uint64_t m_start = 0;
    size_t m_length = 0;
};

// Each format's reader, given a file that starts with its signature.
bool ReadVorbis(Window& file, AudioHeader& out, std::string& reason);
bool ReadFlac(Window& file, AudioHeader& out, std::string& reason);
bool ReadWav(Window& file, AudioHeader& out, std::string& reason);

}  // namespace audioheader
}  // namespace soundengine
