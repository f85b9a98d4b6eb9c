// Where voices sound: an OpenAL Soft device, OpenAL Soft's loopback device
// (mixed on demand, for tests), or a silent null output that still advances
// voices by the clock so they end on time.
#pragma once

#include <string>

#include "platform/soundengine/engine_internal.h"

namespace soundengine {

class Output {
public:
    virtual ~Output() = default;
    virtual void Release() = 0;  // destroys the output through the memory hooks
    virtual soundtest::Output Kind() const = 0;
    virtual int Rate() const = 0;

    // Engine space is left-handed (z forward); outputs convert as they need.
    virtual void SetListener(const AkTransform& listener) = 0;
    virtual void SetMasterGain(float gain) = 0;

    // Starts a voice whose decoder is open; false with the reason when it cannot.
    virtual bool Start(Voice& voice, std::string& reason) = 0;
    // Moves and feeds a started voice; sets voice.ended once it has played out.
    virtual void Update(Voice& voice, const AkTransform& position) = 0;
    // Silences the voice at once and frees what Start took.
    virtual void Stop(Voice& voice) = 0;

    virtual bool RenderLoopback(float* out, int frames) { return false; }
};

// Never null: falls back to the null output when no device opens.
Output* CreateOutput(soundtest::Output requested, int sampleRate);

}  // namespace soundengine
