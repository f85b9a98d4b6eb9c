// The checksum of an Ogg page (CRC-32, polynomial 0x04C11DB7, unreflected,
// starting from 0), computed over the page with its own checksum field zeroed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace soundengine {

namespace oggcrc {
struct Table {
    uint32_t entry[256];
    constexpr Table() : entry() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
            entry[i] = r;
        }
    }
};
inline constexpr Table kTable;
}  // namespace oggcrc

// Continues `crc` over `n` bytes.
inline uint32_t OggCrc(uint32_t crc, const uint8_t* p, size_t n) {
    while (n--) crc = crc << 8 ^ oggcrc::kTable.entry[(crc >> 24 ^ *p++) & 0xFF];
    return crc;
}

}  // namespace soundengine
