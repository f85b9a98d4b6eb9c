// Shared helpers of the sound tests: a scratch folder with banks and short
// audio files, the current directory moved into it, and a fake clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_testing.h"

namespace soundfixture {

// A fresh empty folder under the system's temporary folder, removed on destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& Path() const { return m_path; }
    // Writes a file under the folder, creating its parent folders.
    void Write(const std::string& relative, const std::string& text) const;

private:
    std::string m_path;
};

// Moves the working directory and moves it back on destruction.
class ChangeDir {
public:
    explicit ChangeDir(const std::string& path);
    ~ChangeDir();

private:
    std::string m_previous;
};

// Writes a 16-bit WAV of a sine wave.
void WriteSine(const std::string& path, int channels, int rate, double seconds, double hz,
               double amplitude = 0.5);

// Writes `frames` frames of a 440 Hz sine in a format libsndfile writes
// (SF_FORMAT_* type | subtype), e.g. a FLAC of four channels or an Ogg Opus.
void WriteAudio(const std::string& path, int format, int channels, int rate, int frames);

// The game's bank folder below a root.
inline std::string BankDir(const std::string& root) {
    return root + "/wwisePrj/GeneratedSoundBanks/Windows/";
}

// Event identifiers of the fixture banks.
constexpr uint32_t kTitle = 1801198963;
constexpr uint32_t kGame = 1963088955;
constexpr uint32_t kResult = 4239768699u;
constexpr uint32_t kShort = 100;  // 0.1 s, once
constexpr uint32_t kLong = 200;   // 0.3 s, once
constexpr uint32_t kTone = 300;   // mono 1 kHz, looped

// Init.bnk, main.bnk and their audio under root's bank folder.
void WriteGameBanks(const ScratchDir& dir, bool withMain = true);

// A clock the null output reads, advanced by hand.
class FakeClock {
public:
    FakeClock();
    ~FakeClock();
    void Advance(double seconds) { m_now += (uint64_t)(seconds * 1e6); }

private:
    uint64_t m_now = 1000000;
};

// Brings the engine up by hand, the way a program does: memory, streams, the
// file layer `io` over the bank folder `folder`, the sound engine. Fails the
// test at the first step that goes wrong.
void StartEngine(CAkFilePackageLowLevelIOBlocking& io, const std::string& folder);
// Takes down whatever StartEngine brought up.
void StopEngine(CAkFilePackageLowLevelIOBlocking& io);

// Root-mean-square levels of the two channels and the peak of either.
struct Levels {
    double left = 0, right = 0, peak = 0;
};
// Renders `frames` stereo frames from the loopback output and measures them,
// skipping `skip` at the start.
Levels Render(int frames, int skip = 0);

// Puts the engine's test state back to defaults around each test.
struct EngineTestState {
    EngineTestState();
    ~EngineTestState();
};

}  // namespace soundfixture
