/*
 * Implements the helpers the sound tests share. ScratchDir and ChangeDir are guards that undo
 * their work on destruction. The libsndfile writers and WriteGameBanks fill a scratch folder with
 * banks and the audio they name. Render measures what the loopback output produces. FakeClock
 * installs itself as the engine's clock for as long as it lives. StartEngine brings the engine up
 * in the order memory, stream manager, file layer, sound engine, and StopEngine takes it down in
 * the reverse order.
 */
#include "sound_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/soundengine/sound_engine_api.h"

namespace soundfixture {

// mkdtemp replaces the XXXXXX in place in the string's buffer, so afterwards pattern holds the
// folder it created.
ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drivegame-sound-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

// The error_code overload is used so that a failed removal does not throw out of a destructor.
ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// The parent folders are created first, so a test can write nested paths such as "dir.bnk/x".
// Binary mode writes the text byte for byte.
void ScratchDir::Write(const std::string& relative, const std::string& text) const {
    std::filesystem::path path = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The previous directory is read in the initializer, before the body changes it, so the destructor
// can restore it.
ChangeDir::ChangeDir(const std::string& path) : m_previous(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

ChangeDir::~ChangeDir() { std::filesystem::current_path(m_previous); }

// Every channel gets the same sample. The frame count is rounded from seconds times rate: for
// example, 0.1 s at 22050 Hz gives 2205 frames.
void WriteSine(const std::string& path, int channels, int rate, double seconds, double hz, double amplitude) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path);
    const int frames = (int)std::lround(seconds * rate);
    std::vector<float> data((size_t)frames * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[(size_t)i * channels + c] = (float)(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
}

void WriteAudio(const std::string& path, int format, int channels, int rate, int frames) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    std::vector<float> data((size_t)frames * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[(size_t)i * channels + c] = (float)(0.5 * std::sin(2.0 * M_PI * 440.0 * (i + 1) / rate));
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
}

// The WAV files are written whether or not withMain is set. tone.wav runs at 48 kHz for 1 s, while
// the other files run at 22050 Hz.
void WriteGameBanks(const ScratchDir& dir, bool withMain) {
    const std::string banks = "wwisePrj/GeneratedSoundBanks/Windows/";
    dir.Write(banks + "Init.bnk", "drivegame-soundbank 1\nbank Init\n");
    if (withMain) {
        dir.Write(banks + "main.bnk",
                  "drivegame-soundbank 1\n"
                  "bank main\n"
                  "event 1801198963 BGM_YURUMU\n  play music.wav loop\nend\n"
                  "event 1963088955 BGM_YURUMU2\n  play music.wav loop\nend\n"
                  "event 4239768699 BGM_RESULT\n  play music.wav loop\nend\n"
                  "event 100 short_blip\n  play short.wav\nend\n"
                  "event 200 long_blip\n  play long.wav\nend\n"
                  "event 300 tone\n  play tone.wav loop\nend\n");
    }
    WriteSine(BankDir(dir.Path()) + "music.wav", 2, 22050, 0.5, 330.0);
    WriteSine(BankDir(dir.Path()) + "short.wav", 1, 22050, 0.1, 440.0);
    WriteSine(BankDir(dir.Path()) + "long.wav", 1, 22050, 0.3, 440.0);
    WriteSine(BankDir(dir.Path()) + "tone.wav", 1, 48000, 1.0, 1000.0);
}

// The buffer holds interleaved stereo frames, left then right. The RMS divides by frames - skip,
// so the skipped frames count nowhere: for example, 9600 frames with a skip of 512 average over
// 9088.
Levels Render(int frames, int skip) {
    std::vector<float> buffer((size_t)frames * 2);
    EXPECT_TRUE(soundtest::RenderLoopback(buffer.data(), frames));
    Levels l;
    for (int i = skip; i < frames; ++i) {
        l.left += buffer[2 * i] * buffer[2 * i];
        l.right += buffer[2 * i + 1] * buffer[2 * i + 1];
        l.peak = std::max({l.peak, (double)std::fabs(buffer[2 * i]), (double)std::fabs(buffer[2 * i + 1])});
    }
    l.left = std::sqrt(l.left / (frames - skip));
    l.right = std::sqrt(l.right / (frames - skip));
    return l;
}

// The clock lambda captures this, so the engine reads m_now directly. m_now counts microseconds
// and starts at 1000000. The destructor clears the clock again.
FakeClock::FakeClock() {
    soundtest::SetClock([this] { return m_now; });
}

FakeClock::~FakeClock() { soundtest::SetClock(nullptr); }

// Each ASSERT only returns from this function, so a failure leaves the later steps undone. Callers
// check HasFatalFailure before going on.
void StartEngine(CAkFilePackageLowLevelIOBlocking& io, const std::string& folder) {
    AkMemSettings mem;
    ASSERT_EQ(AK::MemoryMgr::Init(&mem), AK_Success);
    AkStreamMgrSettings stm;
    AK::StreamMgr::GetDefaultSettings(stm);
    ASSERT_NE(AK::StreamMgr::Create(stm), nullptr);
    AkDeviceSettings device;
    AK::StreamMgr::GetDefaultDeviceSettings(device);
    ASSERT_EQ(io.Init(device, false), AK_Success);
    AkInitSettings init;
    AkPlatformInitSettings platform;
    AK::SoundEngine::GetDefaultInitSettings(init);
    AK::SoundEngine::GetDefaultPlatformInitSettings(platform);
    ASSERT_EQ(AK::SoundEngine::Init(&init, &platform), AK_Success);
    // Each byte of the folder name is copied into a wide character, which keeps ASCII paths as
    // they are.
    const std::wstring base(folder.begin(), folder.end());
    ASSERT_EQ(io.SetBasePath(base.c_str()), AK_Success);
}

// The stream manager is destroyed only if one exists, so this also runs after a start that never
// created one, as in StartsInOrderOnly.
void StopEngine(CAkFilePackageLowLevelIOBlocking& io) {
    AK::SoundEngine::Term();
    io.Term();
    if (AK::IAkStreamMgr::Get()) AK::IAkStreamMgr::Get()->Destroy();
    AK::MemoryMgr::Term();
}

// The test state is reset and the null output selected before every test, and reset again after
// it, so no output choice, clock or voice list carries over.
EngineTestState::EngineTestState() {
    soundtest::Reset();
    soundtest::SetOutput(soundtest::Output::Null);
}

EngineTestState::~EngineTestState() { soundtest::Reset(); }

}  // namespace soundfixture
