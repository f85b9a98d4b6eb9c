// Decodes an audio file (WAV, FLAC, Ogg Vorbis) with libsndfile, reading it
// through the stream manager's file layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/soundengine/engine_internal.h"

namespace soundengine {

class Decoder {
public:
    // Null, with the reason, when the file is missing, unreadable or has an
    // unsupported layout (only mono and stereo play).
    static Decoder* Open(const char* file, std::string& reason);
    static void Close(Decoder* decoder);

    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    int64_t Frames() const { return m_frames; }
    AkDeviceID Device() const { return m_file.desc.deviceID; }

    // Fills up to `frames` interleaved 16-bit frames. A looping read wraps to
    // the start; the result is short only at the end of a file that does not
    // loop (or one that gives nothing at all).
    int Read(int16_t* out, int frames, bool loop);

    // Used by libsndfile's virtual I/O.
    int64_t Length() const { return m_file.desc.iFileSize; }
    int64_t Seek(int64_t offset, int whence);
    int64_t ReadBytes(void* out, int64_t count);
    int64_t Tell() const { return m_position; }

    Decoder() = default;
    ~Decoder();

private:
    OpenFile m_file;
    void* m_sndfile = nullptr;
    int64_t m_position = 0;
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_frames = 0;
};

}  // namespace soundengine
