#include "tools/hostile/sound_files.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "tools/hostile/hostile_common.h"

namespace hostile {

namespace {

const char kHeader[] = "drivegame-soundbank 1\n";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Flip(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : (char)(c - 'A' + 'a'); }

void Put16(std::string& out, uint32_t v) {
    out += (char)(v & 0xFF);
    out += (char)((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string Chunk(const char id[4], const std::string& body) {
    std::string out(id, 4);
    Put32(out, (uint32_t)body.size());
    out += body;
    if (body.size() % 2) out += '\0';  // chunks are padded to an even length
    return out;
}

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

std::string Samples(int channels, size_t frames) {
    std::string out;
    out.reserve(frames * (size_t)channels * 2);
    for (size_t i = 0; i < frames; ++i) {
        const int16_t s = (int16_t)(3000.0 * std::sin((double)i * 0.0627));
        for (int c = 0; c < channels; ++c) Put16(out, (uint16_t)s);
    }
    return out;
}

std::string Riff(const std::string& chunks) {
    std::string out = "RIFF";
    Put32(out, (uint32_t)(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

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
    std::unordered_map<uint32_t, std::string> seen;
    uint64_t mix = 0x9E3779B97F4A7C15ull ^ hash;
    for (;;) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        std::string block(5, 'a');
        uint64_t v = mix >> 16;
        for (char& c : block) {
            c = "abcdefghijklmnopqrstuvwxyz0123456789_"[v % 37];
            v /= 37;
        }
        const uint32_t h = Fnv1(hash, block);
        auto [it, fresh] = seen.emplace(h, block);
        if (!fresh && it->second != block) {
            next = h;
            return {it->second, block};
        }
    }
}

}  // namespace

std::vector<std::string> NamesHashingAlike(size_t count) {
    size_t stages = 0;
    while (((size_t)1 << stages) < count) ++stages;
    // Each stage doubles the names: either block of a colliding pair leads to the same state.
    std::vector<std::pair<std::string, std::string>> pairs;
    uint32_t hash = Fnv1(2166136261u, "n");
    for (size_t s = 0; s < stages; ++s) pairs.push_back(CollidingBlocks(hash, hash));
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name = "n";
        for (size_t s = 0; s < stages; ++s) name += (i >> s & 1) ? pairs[s].second : pairs[s].first;
        out.push_back(name);
    }
    return out;
}

std::string BankOfNamesHashingAlike(size_t events, size_t stops) {
    const std::vector<std::string> names = NamesHashingAlike(2 * events);
    std::string out = kHeader;
    size_t written = 0;
    for (size_t e = 1; e <= events; ++e) {
        out += "event " + std::to_string(e) + " " + names[e - 1] + "\n";
        for (size_t s = 0; s < 16 && written < stops; ++s, ++written)
            out += "stop " + names[events + written % events] + "\n";
        out += "end\n";
    }
    return out;
}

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
        size_t mask = i % cases, bit = 0;
        for (char& c : name) {
            if (!IsLetter(c)) continue;
            if (bit < 20 && (mask >> bit & 1)) c = Flip(c);
            ++bit;
        }
        std::string prefix;
        for (size_t p = i / cases; p > 0; p = (p - 1) / 2) prefix += (p - 1) % 2 ? ".\\" : "./";
        out.push_back(prefix + name);
    }
    return out;
}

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
        std::snprintf(tail, sizeof tail, "%04zu", i % 10000);
        std::string n(stem);
        n.resize(60, 'x');
        return n + tail;
    };
    std::string out = kHeader;
    size_t written = 0;
    for (size_t e = 1; e <= events; ++e) {
        out += "event " + std::to_string(e) + " " + name("event_", e) + "\n";
        // The stops go to the first events, 16 to an event.
        for (size_t s = 0; s < 16 && written < stops; ++s, ++written)
            out += "  stop " + name("gone_", written) + "\n";
        out += "end\n";
    }
    return out;
}

std::string OrdinaryBank(size_t bytes, const std::string& file) {
    constexpr size_t kEvents = 1024;
    std::string out = kHeader;
    out += "bank ordinary\n";
    for (size_t e = 1; e <= kEvents; ++e) {
        const std::string event = "event " + std::to_string(e) + " sound_" + std::to_string(e) + "\n  play " +
                                  file + " volume -3\nend\n";
        // The comment takes this event's share of what is left to fill.
        const size_t left = bytes > out.size() + event.size() ? bytes - out.size() - event.size() : 0;
        size_t share = left / (kEvents - e + 1);
        if (share > 1000) share = 1000;
        if (share >= 3) out += "# " + Repeat("Sound ", (share - 3) / 6 + 1).substr(0, share - 3) + "\n";
        out += event;
    }
    return out;
}

std::string Wav(int channels, int rate, size_t frames) {
    return Riff(Format(channels, rate) + Chunk("data", Samples(channels, frames)));
}

std::string WavClaiming(int channels, int rate, uint32_t claimedBytes, size_t actualFrames) {
    std::string data = "data";
    Put32(data, claimedBytes);
    data += Samples(channels, actualFrames);
    return Riff(Format(channels, rate) + data);
}

std::string WavWithComment(size_t commentBytes, size_t frames) {
    std::string text = Repeat("A comment that goes on. ", commentBytes / 24 + 1).substr(0, commentBytes);
    std::string info = "INFO" + Chunk("ICMT", text + '\0');
    return Riff(Format(1, 22050) + Chunk("LIST", info) + Chunk("data", Samples(1, frames)));
}

std::string WavOfManyChunks(size_t chunks, size_t bytes) {
    std::string body = Format(1, 22050);
    const std::string unknown = Chunk("junk", std::string(bytes, 'j'));
    body += Repeat(unknown, chunks);
    return Riff(body + Chunk("data", Samples(1, 1)));
}

}  // namespace hostile
