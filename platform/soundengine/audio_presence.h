// Whether the machine offers any audio output at all, judged from what the
// system shows without opening a device. Opening the default device where
// there is none makes ALSA and OpenAL Soft print their own error dumps; a
// machine without sound runs silent with one line instead. Where anything
// is there (a card, a sound server, a driver the user chose), the device is
// opened as usual and its errors stay visible.
#pragma once

#include <functional>
#include <string>

namespace soundengine {

struct AudioFacts {
    bool alsaCard = false;     // /proc/asound/cards lists a card
    bool ossDevice = false;    // /dev/dsp exists
    bool soundServer = false;  // a PulseAudio or PipeWire socket, or PULSE_SERVER
    bool userChoice = false;   // ALSOFT_DRIVERS, an OpenAL Soft "drivers" setting, an ALSA configuration
};

// Reads the facts below `root` ("" for this machine: /proc, /dev, /etc and
// /run), with `env` standing for getenv.
AudioFacts ReadAudioFacts(const std::string& root, const std::function<const char*(const char*)>& env);

// True when any of the facts says there may be an output to open.
bool AnyAudioOutput(const AudioFacts& facts);

}  // namespace soundengine
