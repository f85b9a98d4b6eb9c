// Decodes an audio file (WAV, FLAC, Ogg Vorbis) with libsndfile, reading it
// through the stream manager's file layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/soundengine/engine_internal.h"

namespace soundengine {

class Decoder {
public:
    // Why an open failed: the file is not there (or is no file), it is there
    // and cannot play, or the engine's memory is short right now.
    enum class Failure { None, Missing, Unplayable, NoMemory };

    // Null, with the reason, when the file is missing, unreadable, of another
    // format, of a layout that does not play (only mono and stereo play), or
    // beyond the limits of audio_header.h. The most the decoder may take, as
    // its header declares, is charged to the engine's memory while it is
    // open: NoMemory when that does not fit now, Unplayable when it is more
    // than any decoder may take.
    static Decoder* Open(const char* file, std::string& reason, Failure* failure = nullptr);
    // The same for a file the file layer has opened; the decoder takes it
    // over, and closes it on failure. With `known`, the result of an earlier
    // check of this very file, its header is not read again. `checked`, when
    // given, receives what the check found whenever the file passed it, even
    // if the engine's memory then had no room.
    static Decoder* Open(OpenFile& file, std::string& reason, Failure* failure = nullptr,
                         const CheckedFile* known = nullptr, CheckedFile* checked = nullptr);
    static void Close(Decoder* decoder);

    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    int64_t Frames() const { return m_frames; }
    // What the decoder is charged to the engine's memory while it is open.
    uint64_t Charge() const { return m_charged; }
    AkDeviceID Device() const { return m_file.desc.deviceID; }

    // Fills up to `frames` interleaved 16-bit frames. A looping read wraps to
    // the start; the result is short only at the end of a file that does not
    // loop (or one that gives nothing at all).
    int Read(int16_t* out, int frames, bool loop);

    // Used by libsndfile's virtual I/O: the file ends where its check ended.
    int64_t Length() const { return m_length; }
    int64_t Seek(int64_t offset, int whence);
    int64_t ReadBytes(void* out, int64_t count);
    int64_t Tell() const { return m_position; }

    Decoder() = default;
    ~Decoder();

private:
    bool Start(std::string& reason, Failure& failure, const CheckedFile* known, CheckedFile* checked);
    int ReadLooping(int16_t* out, int frames);
    void KeepForLoop(const int16_t* samples, int64_t frames);

    OpenFile m_file;
    void* m_sndfile = nullptr;
    uint64_t m_charged = 0;
    int64_t m_length = 0;
    int64_t m_position = 0;
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_frames = 0;

    // A looping file short enough is kept decoded once it has been read
    // through, and plays on from memory.
    mem::Vector<int16_t> m_loop;
    bool m_loopKept = false;     // m_loop holds the whole file
    bool m_loopTooLong = false;  // the file is longer than it may hold
    int64_t m_passFrames = 0;    // read since the start of the file
    int64_t m_loopPosition = 0;  // in frames, once kept
};

}  // namespace soundengine
