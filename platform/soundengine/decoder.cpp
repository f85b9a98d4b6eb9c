#include "platform/soundengine/decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/soundengine/audio_header.h"

namespace soundengine {

namespace {

// A looping file up to this many frames plays from memory once read through:
// read from the file, a loop of a few frames would seek back to its start
// thousands of times for every buffer it fills. Longer files wrap at most
// once per buffer (a buffer holds at most this many frames).
constexpr int64_t kLoopKeptFrames = 8192;

sf_count_t VioLength(void* user) { return static_cast<Decoder*>(user)->Length(); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<Decoder*>(user)->Seek(offset, whence);
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
    return static_cast<Decoder*>(user)->ReadBytes(ptr, count);
}
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<Decoder*>(user)->Tell(); }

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

Decoder* Decoder::Open(OpenFile& file, std::string& reason, Failure* failure, const CheckedFile* known,
                       CheckedFile* checked) {
    Failure why = Failure::None;
    Decoder* d = mem::New<Decoder>();
    if (!d) {
        CloseFile(file);
        reason = "out of sound memory";
        why = Failure::NoMemory;
    } else {
        d->m_file = file;
        file = OpenFile();
        if (!d->Start(reason, why, known, checked)) {
            Close(d);
            d = nullptr;
        }
    }
    if (failure) *failure = why;
    return d;
}

// libsndfile reads dozens of formats, and it and its codecs size their
// tables and buffers by what a header claims. Banks play WAV, FLAC and Ogg
// Vorbis: the header is read here first, and the decoder is charged what the
// file declares it will take (at its peak, while it opens, decodes and
// seeks back), before libsndfile is given the file. A file whose header is
// damaged, beyond the limits, or whose charge no decoder may take is
// unplayable; one that fits a decoder but not the engine's memory now waits.
bool Decoder::Start(std::string& reason, Failure& failure, const CheckedFile* known, CheckedFile* checked) {
    failure = Failure::Unplayable;
    CheckedFile check;
    if (known) {
        check = *known;
    } else {
        AudioHeader header;
        const ReadAtFn read = [this](uint64_t position, void* out, size_t size) {
            return size <= 0xFFFFFFFFu && ReadAt(m_file, position, out, (uint32_t)size) == AK_Success;
        };
        const uint64_t size = (uint64_t)std::max<int64_t>(m_file.desc.iFileSize, 0);
        if (!ReadAudioHeader(read, size, header, reason)) return false;
        check.charge = DecoderCharge(header);
        check.length = header.length;
        if (check.charge > audiolimits::kDecoderCharge) {
            reason = "decoding it takes " + std::to_string(check.charge / 1024) +
                     " KB of sound memory (at most " + std::to_string(audiolimits::kDecoderCharge / 1024) +
                     " KB)";
            return false;
        }
        if (checked) *checked = check;
    }
    if (!mem::Charge(check.charge)) {
        failure = Failure::NoMemory;
        reason = "out of sound memory";
        return false;
    }
    m_charged = check.charge;
    m_length =
        (int64_t)std::min<uint64_t>(check.length, (uint64_t)std::max<int64_t>(m_file.desc.iFileSize, 0));
    SF_VIRTUAL_IO io = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info = {};
    mem::Counters& counters = mem::GetCounters();
    ++counters.decodersOpened;
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, this);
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
