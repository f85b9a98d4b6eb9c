#include "platform/soundengine/decoder.h"

#include <sndfile.h>

#include <cstdio>

namespace soundengine {

namespace {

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

Decoder* Decoder::Open(const char* file, std::string& reason) {
    Decoder* d = mem::New<Decoder>();
    if (!d) {
        reason = "out of memory";
        return nullptr;
    }
    if (OpenForRead(file, d->m_file, reason) != AK_Success) {
        Close(d);
        return nullptr;
    }
    SF_VIRTUAL_IO io = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info = {};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, d);
    if (!sf) {
        reason = std::string("cannot decode: ") + sf_strerror(nullptr);
        Close(d);
        return nullptr;
    }
    d->m_sndfile = sf;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1000 || info.samplerate > 384000) {
        reason = "unsupported layout: " + std::to_string(info.channels) + " channels at " +
                 std::to_string(info.samplerate) + " Hz (mono or stereo, 1-384 kHz)";
        Close(d);
        return nullptr;
    }
    d->m_channels = info.channels;
    d->m_rate = info.samplerate;
    d->m_frames = info.frames < 0 ? 0 : (int64_t)info.frames;
    return d;
}

void Decoder::Close(Decoder* decoder) { mem::Delete(decoder); }

Decoder::~Decoder() {
    if (m_sndfile) sf_close(static_cast<SNDFILE*>(m_sndfile));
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
    SNDFILE* sf = static_cast<SNDFILE*>(m_sndfile);
    int done = 0;
    bool wrapped = false;
    while (done < frames) {
        sf_count_t got = sf_readf_short(sf, out + (size_t)done * m_channels, frames - done);
        if (got > 0) {
            done += (int)got;
            wrapped = false;
            continue;
        }
        // At the end: a looping voice starts over, unless the file gave nothing since the last wrap.
        if (!loop || wrapped || sf_seek(sf, 0, SEEK_SET) < 0) break;
        wrapped = true;
    }
    return done;
}

}  // namespace soundengine
