/*
 * Supplies the engine's audio outputs behind the Output interface. A silent output only advances
 * each voice's play position by wall-clock time. An OpenAL Soft output plays through a real
 * device, or renders into a caller's buffer through the loopback extension. On the OpenAL output
 * each voice takes a streaming block from its decoder's device, one source and kQueueBuffers
 * buffers: Start fills and queues them, Update refills the processed ones, and Stop gives
 * everything back. CreateOutput picks an output from the request, an environment variable and the
 * machine's audio facts, and falls back to the silent output when OpenAL cannot be opened.
 */
#include "platform/soundengine/output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/soundengine/audio_presence.h"
#include "platform/soundengine/decoder.h"

namespace soundengine {

namespace {

// ---- null output ------------------------------------------------------------------

class NullOutput final : public Output {
public:
    explicit NullOutput(int rate) : m_rate(rate) {}
    // Objects are made with mem::New, so they must be destroyed through mem::Delete to keep the
    // counters right.
    void Release() override { mem::Delete(this); }
    soundtest::Output Kind() const override { return soundtest::Output::Null; }
    int Rate() const override { return m_rate; }
    void SetListener(const AkTransform&) override {}
    void SetMasterGain(float) override {}

    bool Start(Voice& voice, std::string&) override {
        // Stamping the start time makes the first Update measure from Start.
        voice.playedFrames = 0.0;
        voice.lastMicroseconds = NowMicroseconds();
        return true;
    }

    void Update(Voice& voice, const AkTransform&) override {
        const uint64_t now = NowMicroseconds();
        // A clock that has not moved, or moved backwards, counts as zero elapsed time.
        const uint64_t elapsed = now > voice.lastMicroseconds ? now - voice.lastMicroseconds : 0;
        voice.lastMicroseconds = now;
        const double frames = (double)voice.decoder->Frames();
        // A decoder that reports zero or fewer frames ends the voice at once, which also prevents
        // fmod by zero below.
        if (frames <= 0.0) {
            voice.ended = true;
            return;
        }
        // Example: 20000 microseconds at 44100 Hz adds 882 frames.
        voice.playedFrames += (double)elapsed * voice.decoder->Rate() / 1e6;
        // Example: a 1000-frame loop that has played 2500 frames wraps to 500.
        if (voice.loop) {
            // However short the loop and however long since the last render.
            voice.playedFrames = std::fmod(voice.playedFrames, frames);
        } else if (voice.playedFrames >= frames) {
            voice.ended = true;
        }
    }

    void Stop(Voice&) override {}

private:
    int m_rate;
};

// ---- OpenAL Soft: a real device or the loopback device -------------------------------

// Engine space is left-handed (z forward), OpenAL's right-handed (-z forward):
// mirroring z keeps x to the right and y up.
void ToAL(const AkVector& v, float out[3]) {
    // Example: (1, 2, 3) becomes (1, 2, -3).
    out[0] = v.X;
    out[1] = v.Y;
    out[2] = -v.Z;
}

class OpenALOutput final : public Output {
public:
    static OpenALOutput* Open(bool loopback, int rate, std::string& reason) {
        // Allocated through the hooks, so this is null when the hook or the memory limit refuses.
        OpenALOutput* out = mem::New<OpenALOutput>();
        if (!out) return nullptr;
        out->m_loopback = loopback;
        out->m_rate = rate;
        if (!out->OpenDevice(reason)) {
            // Release runs the destructor, which closes whatever device or context OpenDevice made
            // before it failed.
            out->Release();
            return nullptr;
        }
        return out;
    }

    ~OpenALOutput() override {
        if (m_context) {
            // The context is released as current before it is destroyed.
            if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_context);
        }
        if (m_device) alcCloseDevice(m_device);
    }

    void Release() override { mem::Delete(this); }
    soundtest::Output Kind() const override {
        return m_loopback ? soundtest::Output::Loopback : soundtest::Output::Device;
    }
    int Rate() const override { return m_rate; }

    void SetListener(const AkTransform& listener) override {
        float position[3], orientation[6];
        ToAL(listener.Position(), position);
        // AL_ORIENTATION takes six floats, the front vector then the up vector.
        ToAL(listener.OrientationFront(), orientation);
        ToAL(listener.OrientationTop(), orientation + 3);
        alListenerfv(AL_POSITION, position);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void SetMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }

    bool Start(Voice& voice, std::string& reason) override {
        // The block is taken first, and each failure below undoes the earlier steps in reverse
        // order.
        if (!AcquireBlock(voice.decoder->Device(), voice.block)) {
            reason = "no streaming memory left on the device";
            return false;
        }
        // Clears any pending error, so the checks after it see only errors from these calls.
        alGetError();
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR) {
            voice.source = 0;
            ReleaseBlock(voice.block);
            reason = "no OpenAL source left";
            return false;
        }
        alGenBuffers(kQueueBuffers, voice.buffers);
        if (alGetError() != AL_NO_ERROR) {
            // Zeroed buffers make Stop skip alDeleteBuffers, since it tests buffers[0].
            std::memset(voice.buffers, 0, sizeof voice.buffers);
            alDeleteSources(1, &voice.source);
            voice.source = 0;
            ReleaseBlock(voice.block);
            reason = "no OpenAL buffers left";
            return false;
        }
        alSourcef(voice.source, AL_GAIN, voice.gain);
        // Mono plays at its object; stereo (music) plays as recorded, at the listener.
        if (voice.decoder->Channels() == 1) {
            alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_FALSE);
        } else {
            alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(voice.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        }
        // Queues up to kQueueBuffers buffers and stops early once the decoder drains or gives
        // nothing, so a sound shorter than one block queues only one buffer.
        for (int i = 0; i < kQueueBuffers && !voice.drained; ++i) {
            if (Fill(voice, voice.buffers[i]) == 0) break;
            alSourceQueueBuffers(voice.source, 1, &voice.buffers[i]);
        }
        // Plays even with nothing queued; the next Update then sees zero queued buffers and ends
        // the voice.
        alSourcePlay(voice.source);
        return true;
    }

    void Update(Voice& voice, const AkTransform& position) override {
        if (voice.decoder->Channels() == 1) {
            float p[3];
            ToAL(position.Position(), p);
            alSourcefv(voice.source, AL_POSITION, p);
        }
        ALint processed = 0;
        alGetSourcei(voice.source, AL_BUFFERS_PROCESSED, &processed);
        // Each processed buffer is unqueued and is queued again only if it was refilled, so after
        // the decoder drains the queue empties and the voice ends.
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(voice.source, 1, &buffer);
            if (!voice.drained && Fill(voice, buffer) > 0) alSourceQueueBuffers(voice.source, 1, &buffer);
        }
        ALint queued = 0, state = 0;
        alGetSourcei(voice.source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (queued == 0) {
            voice.ended = true;
        } else if (state != AL_PLAYING) {
            alSourcePlay(voice.source);  // ran dry between two renders; carry on
        }
    }

    void Stop(Voice& voice) override {
        if (voice.source) {
            alSourceStop(voice.source);
            // Detaching the buffers from the source first lets them be deleted while no source
            // holds them.
            alSourcei(voice.source, AL_BUFFER, 0);
            alDeleteSources(1, &voice.source);
            voice.source = 0;
        }
        if (voice.buffers[0]) alDeleteBuffers(kQueueBuffers, voice.buffers);
        std::memset(voice.buffers, 0, sizeof voice.buffers);
        ReleaseBlock(voice.block);
    }

    bool RenderLoopback(float* out, int frames) override {
        // A frame count of zero is allowed and renders nothing.
        if (!m_loopback || !m_render || frames < 0) return false;
        m_render(m_device, out, frames);
        return true;
    }

private:
    bool OpenDevice(std::string& reason) {
        if (m_loopback) {
            // All three extension functions are looked up without a device, and all three are
            // required.
            auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
            auto supported = (LPALCISRENDERFORMATSUPPORTEDSOFT)alcGetProcAddress(
                nullptr, "alcIsRenderFormatSupportedSOFT");
            m_render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
            if (!open || !supported || !m_render) {
                reason = "OpenAL Soft's loopback extension is missing";
                return false;
            }
            m_device = open(nullptr);
            // RenderLoopback writes floats, so the device must support stereo float at m_rate.
            if (!m_device || !supported(m_device, m_rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
                reason = "the loopback device cannot render stereo float";
                return false;
            }
            // Fixes the rendered format to stereo float at m_rate, with HRTF turned off.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT,
                                         ALC_FREQUENCY,
                                         m_rate,
                                         ALC_HRTF_SOFT,
                                         ALC_FALSE,
                                         0};
            m_context = alcCreateContext(m_device, attributes);
        } else {
            m_device = alcOpenDevice(nullptr);
            if (!m_device) {
                reason = "no audio device could be opened";
                return false;
            }
            const ALCint attributes[] = {ALC_FREQUENCY, m_rate, 0};
            m_context = alcCreateContext(m_device, attributes);
        }
        // Both branches share this check; on failure the device stays open until the destructor
        // closes it.
        if (!m_context || !alcMakeContextCurrent(m_context)) {
            reason = "cannot make an OpenAL context";
            return false;
        }
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return true;
    }

    // Decodes the next stretch into the voice's streaming buffer and hands it to `buffer`.
    int Fill(Voice& voice, ALuint buffer) {
        Decoder& d = *voice.decoder;
        // Samples are 16-bit. Example: stereo gives 4 bytes per frame, so a 16384-byte block holds
        // 4096 frames.
        const int frameBytes = d.Channels() * (int)sizeof(int16_t);
        const int frames = (int)(voice.block.size / (uint32_t)frameBytes);
        int16_t* data = static_cast<int16_t*>(voice.block.data);
        const int got = d.Read(data, frames, voice.loop);
        // A short read marks the voice drained so nothing refills it later, but the frames it did
        // get are still queued.
        if (got < frames) voice.drained = true;
        if (got <= 0) return 0;
        alBufferData(buffer, d.Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data,
                     got * frameBytes, d.Rate());
        return got;
    }

    bool m_loopback = false;
    int m_rate = 48000;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
};

// Only the exact value "null" forces silence.
bool ForcedSilent() {
    const char* value = std::getenv("DRIVEGAME_AUDIO");
    return value && std::strcmp(value, "null") == 0;
}

}  // namespace

Output* CreateOutput(soundtest::Output requested, int sampleRate) {
    // Example: a requested rate of 4000 is replaced by 48000.
    if (sampleRate < 8000 || sampleRate > 192000) sampleRate = 48000;
    std::string reason;
    // Only Loopback and Auto try OpenAL; any other request, and Auto when silence is forced,
    // reaches the silent output at the end.
    if (requested == soundtest::Output::Loopback) {
        if (Output* out = OpenALOutput::Open(true, sampleRate, reason)) return out;
        Report("loopback output unavailable (%s); running silent", reason.c_str());
    } else if (requested == soundtest::Output::Auto && !ForcedSilent()) {
        // Where nothing could play, opening would only make the libraries
        // print their errors before ours.
        if (!AnyAudioOutput(ReadAudioFacts("", [](const char* name) { return std::getenv(name); }))) {
            // Gives the silent output without trying OpenAL.
            Report("no audio device on this machine; running silent");
            return mem::New<NullOutput>(sampleRate);
        }
        if (Output* out = OpenALOutput::Open(false, sampleRate, reason)) return out;
        Report("%s; running silent", reason.c_str());
    }
    return mem::New<NullOutput>(sampleRate);
}

}  // namespace soundengine
