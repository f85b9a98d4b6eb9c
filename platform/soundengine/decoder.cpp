#include "platform/soundengine/decoder.h"

#include <malloc.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace soundengine {

namespace {

// What a decoder takes as it first decodes, beyond what it holds once open.
constexpr uint64_t kDecodeAllowance = 32 * 1024;
// A looping file up to this many frames plays from memory once read through:
// read from the file, a loop of a few frames would seek back to its start
// thousands of times for every buffer it fills. Longer files wrap at most
// once per buffer (a buffer holds at most this many frames).
constexpr int64_t kLoopKeptFrames = 8192;
// The start of a file that tells its format: an Ogg page with its longest
// segment table, and the first packet's opening.
constexpr size_t kHeaderBytes = 27 + 255 + 32;

sf_count_t VioLength(void* user) { return static_cast<Decoder*>(user)->Length(); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<Decoder*>(user)->Seek(offset, whence);
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
    return static_cast<Decoder*>(user)->ReadBytes(ptr, count);
}
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<Decoder*>(user)->Tell(); }

}  // namespace
}  // namespace soundengine

// Present when a sanitizer's allocator stands in for the C library's.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace soundengine {
namespace {

// The C heap in use: libsndfile and the codecs under it allocate there.
uint64_t HeapInUse() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    return (uint64_t)info.uordblks + info.hblkhd;
}

bool CheckLayout(long channels, long rate, std::string& reason) {
    if (channels >= 1 && channels <= 2 && rate >= 1000 && rate <= 384000) return true;
    reason = "unsupported layout: " + std::to_string(channels) + " channels at " + std::to_string(rate) +
             " Hz (mono or stereo, 1-384 kHz)";
    return false;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// libsndfile reads dozens of formats, and its codecs size their buffers by
// the channels and block sizes a header claims. Banks play WAV, FLAC and Ogg
// Vorbis: their headers are read here first, and only a mono or stereo file
// of those formats reaches libsndfile.
bool CheckHeader(const uint8_t* h, size_t n, std::string& reason) {
    if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0)
        return true;  // read in one pass; its layout is checked once libsndfile has read it
    if (n >= 42 && std::memcmp(h, "fLaC", 4) == 0 && (h[4] & 0x7F) == 0) {  // STREAMINFO
        const long rate = (long)h[18] << 12 | h[19] << 4 | h[20] >> 4;
        return CheckLayout(((h[20] >> 1) & 7) + 1, rate, reason);
    }
    if (n >= 27 && std::memcmp(h, "OggS", 4) == 0) {
        const size_t packet = 27 + (size_t)h[26];
        if (n >= packet + 16 && h[packet] == 1 && std::memcmp(h + packet + 1, "vorbis", 6) == 0)
            return CheckLayout(h[packet + 11], (long)Le32(h + packet + 12), reason);
        reason = "an Ogg stream that is not Vorbis";
        return false;
    }
    reason = "not a WAV, FLAC or Ogg Vorbis file";
    return false;
}

bool IsPlayedFormat(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_FLAC:
            return true;
        case SF_FORMAT_OGG:
            return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
        default:
            return false;
    }
}

}  // namespace

Decoder* Decoder::Open(const char* file, std::string& reason, Failure* failure) {
    OpenFile opened;
    if (OpenForRead(file, opened, reason) != AK_Success) {
        if (failure) *failure = Failure::Missing;
        return nullptr;
    }
    return Open(opened, reason, failure);
}

Decoder* Decoder::Open(OpenFile& file, std::string& reason, Failure* failure) {
    Failure why = Failure::None;
    Decoder* d = mem::New<Decoder>();
    if (!d) {
        CloseFile(file);
        reason = "out of sound memory";
        why = Failure::NoMemory;
    } else {
        d->m_file = file;
        file = OpenFile();
        if (!d->Start(reason, why)) {
            Close(d);
            d = nullptr;
        }
    }
    if (failure) *failure = why;
    return d;
}

bool Decoder::Start(std::string& reason, Failure& failure) {
    failure = Failure::Unplayable;
    uint8_t header[kHeaderBytes];
    const size_t n = (size_t)std::min<int64_t>(Length(), (int64_t)sizeof header);
    if (n > 0 && ReadAt(m_file, 0, header, (uint32_t)n) != AK_Success) {
        reason = "read error";
        return false;
    }
    if (!CheckHeader(header, n, reason)) return false;
    if (mem::Limit() && mem::InUse() + kHeadroom > mem::Limit()) {
        failure = Failure::NoMemory;
        reason = "out of sound memory";
        return false;
    }
    SF_VIRTUAL_IO io = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info = {};
    mem::Counters& counters = mem::GetCounters();
    ++counters.decodersOpened;
    const uint64_t heapBefore = HeapInUse();
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, this);
    const uint64_t heapAfter = HeapInUse();
    if (!sf) {
        reason = std::string("cannot decode: ") + sf_strerror(nullptr);
        return false;
    }
    m_sndfile = sf;
    ++counters.decodersOpen;
    if (!IsPlayedFormat(info.format)) {
        reason = "not a WAV, FLAC or Ogg Vorbis file";
        return false;
    }
    if (!CheckLayout(info.channels, info.samplerate, reason)) return false;
    const uint64_t charge = (heapAfter > heapBefore ? heapAfter - heapBefore : 0) + kDecodeAllowance;
    if (!mem::Charge(charge)) {
        failure = Failure::NoMemory;
        reason = "out of sound memory";
        return false;
    }
    m_charged = charge;
    m_channels = info.channels;
    m_rate = info.samplerate;
    m_frames = info.frames < 0 ? 0 : (int64_t)info.frames;
    failure = Failure::None;
    return true;
}

void Decoder::Close(Decoder* decoder) { mem::Delete(decoder); }

Decoder::~Decoder() {
    if (m_sndfile) {
        sf_close(static_cast<SNDFILE*>(m_sndfile));
        --mem::GetCounters().decodersOpen;
    }
    if (m_charged) mem::Uncharge(m_charged);
    CloseFile(m_file);
}

int64_t Decoder::Seek(int64_t offset, int whence) {
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_position : Length();
    int64_t target = base + offset;
    if (target < 0 || target > Length()) return -1;
    m_position = target;
    return m_position;
}

int64_t Decoder::ReadBytes(void* out, int64_t count) {
    if (count <= 0 || m_position >= Length()) return 0;
    int64_t n = count < Length() - m_position ? count : Length() - m_position;
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    if (ReadAt(m_file, (uint64_t)m_position, out, (uint32_t)n) != AK_Success) return 0;
    m_position += n;
    return n;
}

int Decoder::Read(int16_t* out, int frames, bool loop) {
    if (loop) return ReadLooping(out, frames);
    SNDFILE* sf = static_cast<SNDFILE*>(m_sndfile);
    int done = 0;
    while (done < frames) {
        const sf_count_t got = sf_readf_short(sf, out + (size_t)done * m_channels, frames - done);
        if (got <= 0) break;
        done += (int)got;
    }
    return done;
}

int Decoder::ReadLooping(int16_t* out, int frames) {
    SNDFILE* sf = static_cast<SNDFILE*>(m_sndfile);
    int done = 0;
    bool wrapped = false;
    while (done < frames) {
        if (m_loopKept) {
            const int64_t length = (int64_t)m_loop.size() / m_channels;
            const int n = (int)std::min<int64_t>(frames - done, length - m_loopPosition);
            std::memcpy(out + (size_t)done * m_channels, m_loop.data() + m_loopPosition * m_channels,
                        (size_t)n * m_channels * sizeof(int16_t));
            done += n;
            m_loopPosition = (m_loopPosition + n) % length;
            continue;
        }
        const sf_count_t got = sf_readf_short(sf, out + (size_t)done * m_channels, frames - done);
        if (got > 0) {
            KeepForLoop(out + (size_t)done * m_channels, got);
            m_passFrames += got;
            done += (int)got;
            wrapped = false;
            continue;
        }
        // At the end: the loop starts over, unless the file gave nothing since the last wrap.
        if (wrapped || m_passFrames == 0) break;
        if (!m_loopTooLong && !m_loop.empty()) {
            m_loopKept = true;
            m_loopPosition = 0;
            continue;
        }
        if (sf_seek(sf, 0, SEEK_SET) < 0) break;
        wrapped = true;
        m_passFrames = 0;
    }
    return done;
}

void Decoder::KeepForLoop(const int16_t* samples, int64_t frames) {
    if (m_loopTooLong) return;
    if (m_passFrames + frames > kLoopKeptFrames) {
        m_loopTooLong = true;
        mem::Vector<int16_t>().swap(m_loop);
        return;
    }
    try {
        m_loop.insert(m_loop.end(), samples, samples + frames * m_channels);
    } catch (const std::bad_alloc&) {
        m_loopTooLong = true;  // plays on from the file
        mem::Vector<int16_t>().swap(m_loop);
    }
}

}  // namespace soundengine
