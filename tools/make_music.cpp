// Makes the three music loops of the game (title, game, result) as Ogg
// Vorbis files. Everything is synthesised from fixed note lists and a fixed
// noise seed, so every run writes the same music. Notes and reverb tails that
// run past the end of a loop wrap round to its start, so each file loops
// without a seam.
//
// usage: tool_make_music [output folder]   (default: wwisePrj/GeneratedSoundBanks/Windows)
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/soundengine/ogg_crc.h"

namespace {

// Each song function sizes a Loop to a whole number of bars, then calls instrument functions that
// synthesise one note sample by sample and pass each value to Loop::Add at an absolute frame; Add
// wraps that frame round the loop and pans it into the left and right buffers. Reverb runs only
// after every note is in, since it reads the finished buffers. Write scales the loop to a target
// peak, encodes it with libsndfile, then rewrites the closed file's stream serial and page
// checksums. main renders the three songs in turn and fails if any one of them failed.
constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

// MIDI 69 gives 440 Hz and each semitone multiplies by 2^(1/12), so 81 gives 880 Hz and 57 gives
// 220 Hz.
double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Deterministic white noise in [-1, 1].
struct Noise {
    uint32_t state = 0x12345678u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // A nonzero xorshift state never becomes zero, and dividing the 32-bit state by
        // 2147483647.5 maps 0..4294967295 onto 0..2, so subtracting 1 lands in [-1, 1].
        return (float)((double)state / 2147483647.5 - 1.0);
    }
};

// A stereo loop; everything added to it wraps at the end.
struct Loop {
    // left and right are declared after frames, so they are built with the frame count already
    // set; reordering the members would size them from an uninitialised value.
    explicit Loop(double seconds)
        : frames((size_t)std::lround(seconds * kRate)), left(frames), right(frames) {}
    void Add(size_t frame, float value, float pan) {
        // Samples past the end wrap to the start: with 100 frames, frame 130 lands on 30.
        size_t i = frame % frames;
        // Constant-power pan, -1 left .. +1 right.
        double angle = (pan + 1.0) * 0.25 * 3.141592653589793;
        left[i] += value * (float)std::cos(angle);
        right[i] += value * (float)std::sin(angle);
    }
    size_t frames;
    std::vector<float> left, right;
};

// Rounds to the nearest frame: 0.5 s becomes 22050.
size_t At(double seconds) { return (size_t)std::lround(seconds * kRate); }

// Soft electric piano: a sine with a fading second and third harmonic.
void Piano(Loop& loop, double start, int midi, double decay, float gain, float pan) {
    const double f = NoteHz(midi);
    // The note runs six decay times, where exp(-6) is about 0.0025; decay 0.7 gives 4.2 s, or
    // 185220 frames.
    const size_t n = At(decay * 6.0);
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        // A 4 ms linear rise keeps the onset from clicking.
        double env = std::min(1.0, t / 0.004) * std::exp(-t / decay);
        double bright = std::exp(-t / (decay * 0.25));
        double s = std::sin(kTwoPi * f * t) + 0.35 * bright * std::sin(2 * kTwoPi * f * t) +
                   0.12 * bright * std::sin(3 * kTwoPi * f * t);
        loop.Add(At(start) + i, (float)(s * env * gain), pan);
    }
}

// Warm pad: three slightly detuned soft triangles with slow attack and release.
void Pad(Loop& loop, double start, double length, int midi, float gain, float pan) {
    const double f = NoteHz(midi);
    // Attack is 40% of the note, capped at 0.8 s; the 1.2 s release is rendered beyond the held
    // length.
    const double attack = std::min(0.8, length * 0.4), release = 1.2;
    const size_t n = At(length + release);
    const double detune[3] = {1.0, 1.0029, 0.9971};
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        // At t = length the release starts at exp(0) = 1, so the envelope has no step.
        double env = t < attack ? t / attack : t < length ? 1.0 : std::exp(-(t - length) / (release * 0.35));
        double s = 0.0;
        for (double d : detune) {
            double phase = std::fmod(f * d * t, 1.0);
            // Phase 0 maps to +1, 0.5 to -1 and 1 back to +1, a triangle wave.
            double tri = 4.0 * std::fabs(phase - 0.5) - 1.0;
            s += 0.7 * tri + 0.3 * std::sin(kTwoPi * f * d * t);
        }
        loop.Add(At(start) + i, (float)(s / 3.0 * env * gain), pan);
    }
}

// Bell: a sine with an inharmonic partial.
void Bell(Loop& loop, double start, int midi, float gain, float pan) {
    const double f = NoteHz(midi);
    const size_t n = At(3.0);
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.9);
        double s = std::sin(kTwoPi * f * t) + 0.25 * std::exp(-t / 0.3) * std::sin(kTwoPi * f * 2.76 * t) +
                   0.1 * std::exp(-t / 0.15) * std::sin(kTwoPi * f * 5.4 * t);
        loop.Add(At(start) + i, (float)(s * env * gain), pan);
    }
}

// Bass: a band-limited saw, plucked.
void Bass(Loop& loop, double start, double length, int midi, float gain) {
    const double f = NoteHz(midi);
    // After the held length the envelope falls with a 10 ms time constant, so the extra 50 ms
    // covers five of them.
    const size_t n = At(length + 0.05);
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.35) *
                     (t < length ? 1.0 : std::exp(-(t - length) / 0.01));
        double s = 0.0;
        // The 1/k series of a sawtooth, cut at ten harmonics; each harmonic decays faster than the
        // one below, so the tone darkens like a pluck.
        for (int k = 1; k <= 10; ++k) s += std::sin(kTwoPi * k * f * t) / k * std::exp(-t * k * 2.5);
        loop.Add(At(start) + i, (float)(s * env * gain), 0.0f);
    }
}

// Synth stab for chords: short, bright, panned.
void Stab(Loop& loop, double start, int midi, float gain, float pan) {
    const double f = NoteHz(midi);
    const size_t n = At(0.5);
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.09);
        double s = 0.0;
        // Harmonics above the fundamental run 0.1% sharp.
        for (int k = 1; k <= 6; ++k) s += std::sin(kTwoPi * k * f * t * (k == 1 ? 1.0 : 1.001)) / k;
        loop.Add(At(start) + i, (float)(s * env * gain), pan);
    }
}

void Kick(Loop& loop, double start, float gain) {
    const size_t n = At(0.45);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        // Pitch sweeps from 136 Hz down towards 46 Hz.
        double f = 46.0 + 90.0 * std::exp(-t / 0.035);
        // Phase is summed sample by sample because the frequency changes; sin(2π·f·t) with a
        // moving f would not follow the sweep.
        phase += f / kRate;
        double env = std::exp(-t / 0.22);
        loop.Add(At(start) + i, (float)(std::sin(kTwoPi * phase) * env * gain), 0.0f);
    }
}

void Snare(Loop& loop, Noise& noise, double start, float gain) {
    const size_t n = At(0.3);
    float previous = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        float white = noise.Next();
        // Subtracting 0.6 of the previous sample is a mild high-pass; Hat below subtracts all of
        // it for a stronger one.
        float high = white - 0.6f * previous;  // tilt towards the top end
        previous = white;
        double s =
            0.55 * high * std::exp(-t / 0.07) + 0.45 * std::sin(kTwoPi * 190.0 * t) * std::exp(-t / 0.04);
        loop.Add(At(start) + i, (float)(s * gain), 0.05f);
    }
}

void Hat(Loop& loop, Noise& noise, double start, float gain, float pan) {
    const size_t n = At(0.08);
    float previous = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        double t = (double)i / kRate;
        float white = noise.Next();
        float high = white - previous;
        previous = white;
        loop.Add(At(start) + i, (float)(high * std::exp(-t / 0.018) * gain), pan);
    }
}

// A small Schroeder reverb, run over two laps of the loop so the tail that
// leaves the end comes back in at the start.
void Reverb(Loop& loop, float wet) {
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int allpasses[2] = {225, 556};
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float>& x = channel == 0 ? loop.left : loop.right;
        // The right channel's delays are 23 samples longer than the left's, so the two tails
        // differ.
        const int spread = channel == 0 ? 0 : 23;
        std::vector<std::vector<float>> combBuf, apBuf;
        for (int c : combs) combBuf.emplace_back(c + spread, 0.0f);
        for (int a : allpasses) apBuf.emplace_back(a + spread, 0.0f);
        std::vector<size_t> combPos(4, 0), apPos(2, 0);
        std::vector<float> out(loop.frames);
        // The first lap only fills the comb and allpass buffers with the whole loop, so the tail
        // from its end is already ringing when the second lap, the only one kept, passes the
        // start.
        for (int lap = 0; lap < 2; ++lap) {
            for (size_t i = 0; i < loop.frames; ++i) {
                // Scaled by a quarter because four comb outputs are summed.
                float in = x[i] * 0.25f;
                float sum = 0.0f;
                for (int c = 0; c < 4; ++c) {
                    float y = combBuf[c][combPos[c]];
                    // Feedback 0.8 sets how long each comb rings.
                    combBuf[c][combPos[c]] = in + y * 0.8f;
                    combPos[c] = (combPos[c] + 1) % combBuf[c].size();
                    sum += y;
                }
                for (int a = 0; a < 2; ++a) {
                    float b = apBuf[a][apPos[a]];
                    float y = -sum + b;
                    // Allpass stage with gain 0.5: out = b - in, stored = in + 0.5·b.
                    apBuf[a][apPos[a]] = sum + b * 0.5f;
                    apPos[a] = (apPos[a] + 1) % apBuf[a].size();
                    sum = y;
                }
                if (lap == 1) out[i] = sum;
            }
        }
        // The wet signal is added only after both laps, so the reverb reads the dry channel
        // throughout.
        for (size_t i = 0; i < loop.frames; ++i) x[i] += wet * out[i];
    }
}

// libsndfile gives each Ogg stream a random serial number; a fixed one (with
// each page's checksum redone) keeps the output identical from run to run.
bool FixOggSerial(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + got);
    std::fclose(f);
    size_t pos = 0;
    // Each Ogg page has a 27-byte header whose byte 26 counts the lacing values that follow; the
    // body length is their sum.
    while (pos + 27 <= data.size()) {
        if (data[pos] != 'O' || data[pos + 1] != 'g' || data[pos + 2] != 'g' || data[pos + 3] != 'S')
            return false;
        const size_t segments = data[pos + 26];
        // Truncated pages fail the whole fix rather than being rewritten partly.
        if (pos + 27 + segments > data.size()) return false;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += data[pos + 27 + i];
        const size_t length = 27 + segments + body;
        if (pos + length > data.size()) return false;
        const uint32_t serial = 0x44524956u;  // "DRIV"
        // The serial is stored little-endian at bytes 14 to 17 of every page.
        for (int i = 0; i < 4; ++i) data[pos + 14 + i] = (unsigned char)(serial >> (8 * i));
        // The checksum field at bytes 22 to 25 is zeroed before the page's checksum is computed
        // over it, then filled in.
        for (int i = 0; i < 4; ++i) data[pos + 22 + i] = 0;
        const uint32_t crc = soundengine::OggCrc(0, data.data() + pos, length);
        for (int i = 0; i < 4; ++i) data[pos + 22 + i] = (unsigned char)(crc >> (8 * i));
        pos += length;
    }
    f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Both the write and the close must succeed.
    return std::fclose(f) == 0 && ok;
}

bool Write(const Loop& loop, const std::string& path, float peakDb) {
    float peak = 0.0f;
    for (size_t i = 0; i < loop.frames; ++i)
        peak = std::max({peak, std::fabs(loop.left[i]), std::fabs(loop.right[i])});
    // peakDb -1.5 gives 10^(-0.075), about 0.841; a raw peak of 2.0 then scales by about 0.42. A
    // silent loop is left unscaled rather than divided by zero.
    const float scale = peak > 0.0f ? std::pow(10.0f, peakDb / 20.0f) / peak : 1.0f;
    std::vector<float> interleaved(loop.frames * 2);
    for (size_t i = 0; i < loop.frames; ++i) {
        interleaved[2 * i] = loop.left[i] * scale;
        interleaved[2 * i + 1] = loop.right[i] * scale;
    }
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_music: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // libsndfile's Vorbis quality runs from 0 to 1.
    double quality = 0.35;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    sf_writef_float(file, interleaved.data(), (sf_count_t)loop.frames);
    sf_close(file);
    // Runs after sf_close so the encoder has flushed every page.
    if (!FixOggSerial(path)) {
        std::fprintf(stderr, "make_music: %s is not the Ogg file expected\n", path.c_str());
        return false;
    }
    std::printf("wrote %s (%.1f s)\n", path.c_str(), (double)loop.frames / kRate);
    return true;
}

// Title: a calm arpeggio over Cmaj7 - Am7 - Fmaj7 - G6 at 80 beats a minute.
Loop Title() {
    // At 80 beats a minute a beat is 0.75 s and a bar 3 s, so the loop is 12 s, 529200 frames.
    const double beat = 60.0 / 80.0, bar = beat * 4;
    Loop loop(bar * 4);
    const int chords[4][4] = {{48, 52, 55, 59}, {45, 48, 52, 55}, {41, 45, 48, 52}, {43, 47, 50, 52}};
    const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (int b = 0; b < 4; ++b) {
        const double t0 = b * bar;
        // Pads hold 95% of a bar and their release spills into the next bar; the last bar's
        // release wraps into the first.
        for (int k = 0; k < 4; ++k) Pad(loop, t0, bar * 0.95, chords[b][k], 0.08f, k % 2 ? 0.4f : -0.4f);
        Pad(loop, t0, bar * 0.95, chords[b][0] - 12, 0.12f, 0.0f);
        for (int s = 0; s < 8; ++s) {
            int idx = pattern[s];
            // Pattern value 4 means the root an octave up, and every note is raised one more
            // octave: bar 0, value 4 gives 48 + 12 + 12 = 72.
            int midi = (idx == 4 ? chords[b][0] + 12 : chords[b][idx]) + 12;
            Piano(loop, t0 + s * beat / 2, midi, 0.7, s == 0 ? 0.32f : 0.24f, s % 2 ? 0.35f : -0.35f);
        }
        Bell(loop, t0, chords[b][3] + 24, 0.08f, 0.1f);
    }
    Reverb(loop, 0.35f);
    return loop;
}

// Game: a driving beat with bass over Am - F - C - G at 128 beats a minute.
Loop Game() {
    // At 128 beats a minute a beat is 0.46875 s and a bar 1.875 s; eight bars make 15 s, 661500
    // frames.
    const double beat = 60.0 / 128.0, bar = beat * 4;
    Loop loop(bar * 8);
    // One Noise stream feeds every snare and hat, so the sound depends on the order of these
    // calls.
    Noise noise;
    const int roots[4] = {33, 29, 36, 31};  // A1 F1 C2 G1
    const int chords[4][3] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}};
    const int bassSteps[8] = {0, 0, 12, 0, 0, 7, 12, 0};
    for (int b = 0; b < 8; ++b) {
        const double t0 = b * bar;
        // Each chord lasts two bars.
        const int c = b / 2;
        for (int q = 0; q < 4; ++q) {
            Kick(loop, t0 + q * beat, 0.9f);
            if (q == 1 || q == 3) Snare(loop, noise, t0 + q * beat, 0.45f);
        }
        for (int e = 0; e < 8; ++e) {
            Hat(loop, noise, t0 + e * beat / 2, e % 2 ? 0.22f : 0.12f, e % 2 ? 0.3f : -0.2f);
            // Bass steps are semitones above the root; each note holds 80% of an eighth.
            Bass(loop, t0 + e * beat / 2, beat / 2 * 0.8, roots[c] + bassSteps[e], 0.33f);
        }
        // Stabs fall on the second, fourth and seventh eighth of the bar.
        for (int s : {1, 3, 6}) {
            for (int k = 0; k < 3; ++k) Stab(loop, t0 + s * beat / 2, chords[c][k], 0.07f, (k - 1) * 0.5f);
        }
        // A bell on the last eighth of every second bar.
        if (b % 2 == 1) Bell(loop, t0 + bar - beat / 2, chords[c][2] + 12, 0.06f, 0.4f);
    }
    Reverb(loop, 0.12f);
    // tanh rounds off peaks after the reverb; Write still rescales to the target peak afterwards.
    for (size_t i = 0; i < loop.frames; ++i) {  // gentle glue on the mix
        loop.left[i] = std::tanh(loop.left[i] * 1.2f);
        loop.right[i] = std::tanh(loop.right[i] * 1.2f);
    }
    return loop;
}

// Result: a gentle ii - V - I cadence with a bell melody at 72 beats a minute.
Loop Result() {
    // At 72 beats a minute a beat is 5/6 s and a bar 10/3 s, so four bars make 588000 frames.
    const double beat = 60.0 / 72.0, bar = beat * 4;
    Loop loop(bar * 4);
    const int chords[4][5] = {
        {50, 53, 57, 60, 64}, {43, 53, 59, 64, 67}, {48, 52, 55, 59, 62}, {45, 52, 55, 60, 64}};
    for (int b = 0; b < 4; ++b) {
        const double t0 = b * bar;
        for (int k = 0; k < 5; ++k) Pad(loop, t0, bar * 0.98, chords[b][k], 0.075f, (k - 2) * 0.25f);
        Pad(loop, t0, bar * 0.98, chords[b][0] - 12, 0.1f, 0.0f);
        Piano(loop, t0, chords[b][0], 1.6, 0.18f, -0.2f);
        Piano(loop, t0 + beat * 2, chords[b][2], 1.2, 0.12f, 0.2f);
    }
    const struct {
        double beatAt;
        int midi;
    } melody[] = {{0, 76}, {2, 74}, {4, 74}, {6, 71}, {8, 72}, {10, 71}, {11, 67}, {12, 69}, {14, 72}};
    for (const auto& note : melody) Bell(loop, note.beatAt * beat, note.midi, 0.16f, 0.15f);
    Reverb(loop, 0.4f);
    return loop;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "wwisePrj/GeneratedSoundBanks/Windows";
    // An empty folder stays empty, so the files go to the working directory.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    bool ok = Write(Title(), folder + "title.ogg", -1.5f);
    // Write is called before && ok, so every file is attempted even after an earlier failure.
    ok = Write(Game(), folder + "game.ogg", -1.0f) && ok;
    ok = Write(Result(), folder + "result.ogg", -1.5f) && ok;
    return ok ? 0 : 1;
}
