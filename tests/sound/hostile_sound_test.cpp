// Banks and audio files that are well formed but ask for far more than their
// size: each is held to a bound by counters (files opened, decoders opened,
// bytes read, names compared, lines printed, memory charged).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/soundengine/audio_header.h"
#include "platform/soundengine/bank_format.h"
#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/report_lines.h"
#include "sound_fixtures.h"
#include "support/alloc_counter.h"
#include "tools/hostile/hostile_common.h"
#include "tools/hostile/sound_files.h"

using namespace soundfixture;
namespace fs = std::filesystem;

namespace {

// What the engine has done since a point: files asked for, decoders opened, lines printed.
struct Work {
    uint64_t opens, decoders, bytesRead, lines;
    static Work Now() {
        const soundtest::FileStats files = soundtest::Files();
        return {files.opens, soundtest::Memory().decodersOpened, files.bytesRead,
                reportstest::GetCounters().printed};
    }
    Work Since(const Work& start) const {
        return {opens - start.opens, decoders - start.decoders, bytesRead - start.bytesRead,
                lines - start.lines};
    }
};

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Folder());
        fs::copy_file(std::string(DRIVEGAME_SOURCE_DIR) + "/wwisePrj/GeneratedSoundBanks/Windows/title.ogg",
                      Folder() + "title.ogg");
    }
    void Start(soundtest::Output output = soundtest::Output::Null) {
        soundtest::SetOutput(output);
        StartEngine(m_io, Folder());
        if (HasFatalFailure()) return;
        ASSERT_EQ(AK::StreamMgr::SetCurrentLanguage(AKTEXT("English(US)")), AK_Success);
        ASSERT_EQ(AK::SoundEngine::RegisterGameObj(kObject, "object"), AK_Success);
    }
    void TearDown() override { StopEngine(m_io); }

    std::string Folder() const { return BankDir(m_dir.Path()); }
    void Write(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(hostile::WriteFile(Folder() + name, bytes));
    }
    AKRESULT Load(const std::string& bank, const char* name = "hostile.bnk") const {
        Write(name, bank);
        AkBankID id;
        return AK::SoundEngine::LoadBank(name, AK_DEFAULT_POOL_ID, id);
    }
    static size_t PostAll(size_t events) {
        size_t posted = 0;
        for (AkUniqueID event = 1; event <= events; ++event)
            posted += AK::SoundEngine::PostEvent(event, kObject) != AK_INVALID_PLAYING_ID;
        return posted;
    }
    static uint64_t InUse() {
        const soundtest::MemoryStats m = soundtest::Memory();
        return m.bytesInUse + m.decoderBytes;
    }

    static constexpr AkGameObjectID kObject = 7;
    EngineTestState m_state;
    ScratchDir m_dir;
    CAkFilePackageLowLevelIOBlocking m_io;
};

}  // namespace

// ---- banks ----------------------------------------------------------------------------

TEST_F(Hostile, AFileSpeltThirtyThousandWaysIsOpenedAndDecodedOnce) {
    Start();
    const std::vector<std::string> spellings = hostile::SpellingsOf("title.ogg", 32768);
    const Work before = Work::Now();
    ASSERT_EQ(Load(hostile::BankOfPlays(spellings, 2048, 16)), AK_Success) << soundtest::LastError();
    const Work load = Work::Now().Since(before);
    EXPECT_EQ(load.opens, 2u);  // the bank and title.ogg
    EXPECT_EQ(load.decoders, 1u);
    EXPECT_EQ(load.lines, 0u);
    // Every spelling still plays the file.
    ASSERT_NE(AK::SoundEngine::PostEvent(2048, kObject), AK_INVALID_PLAYING_ID);
    const std::vector<soundtest::VoiceInfo> voices = soundtest::Voices();
    ASSERT_EQ(voices.size(), 16u) << soundtest::LastError();
    for (const soundtest::VoiceInfo& voice : voices) EXPECT_EQ(voice.file, "title.ogg");  // as first spelt
}

TEST_F(Hostile, NamesThatReachOneFileDecodeItOnce) {
    Write("a.wav", hostile::Wav(1, 22050, 100));
    fs::create_hard_link(Folder() + "a.wav", Folder() + "hard.wav");
    fs::create_symlink(Folder() + "a.wav", Folder() + "soft.wav");
    Start();
    const Work before = Work::Now();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay a.wav\nplay hard.wav\nplay soft.wav\nend\n"),
              AK_Success);
    const Work load = Work::Now().Since(before);
    EXPECT_EQ(load.opens, 4u);
    EXPECT_EQ(load.decoders, 1u);
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::Voices().size(), 3u);
}

TEST_F(Hostile, ABankOfSixtyFiveThousandMissingFilesChecksAFewAndSaysSoInAFewLines) {
    Start();
    const size_t checked = soundtest::MaxFilesCheckedAtLoad();
    const Work before = Work::Now();
    ASSERT_EQ(Load(hostile::BankOfPlays(hostile::MissingFiles(65536), 4096, 16)), AK_Success);
    const Work load = Work::Now().Since(before);
    EXPECT_EQ(load.opens, 1 + checked);
    EXPECT_EQ(load.decoders, 0u);
    const std::vector<std::string> lines = reportstest::TakePrinted();
    ASSERT_EQ(lines.size(), 22u);
    for (size_t i = 0; i < 20; ++i) {
        char expected[96];
        std::snprintf(expected, sizeof expected,
                      "sound: LoadBank(\"hostile.bnk\"): event %zu: '%04zx.ogg': file not found", i / 16 + 1,
                      i);
        EXPECT_EQ(lines[i], expected);
    }
    EXPECT_EQ(lines[20], "sound: LoadBank(\"hostile.bnk\"): " + std::to_string(65536 - checked) +
                             " more audio files are checked as they first play (the first " +
                             std::to_string(checked) + " are checked as a bank loads)");
    EXPECT_EQ(lines[21], "sound: LoadBank: audio files that cannot play: " + std::to_string(checked - 20) +
                             " more like this not shown");

    // A file found missing is looked for again when it plays.
    const Work first = Work::Now();
    EXPECT_NE(AK::SoundEngine::PostEvent(1, kObject), AK_INVALID_PLAYING_ID);
    EXPECT_EQ(Work::Now().Since(first).opens, 16u);
    EXPECT_EQ(soundtest::LastError(), "event 1: cannot play '000f.ogg': file not found");
    AK::SoundEngine::RenderAudio();
    // Posting every event: plays open only so many files before the next render.
    const Work posting = Work::Now();
    EXPECT_EQ(PostAll(4096), 4096u);
    reports::Flush();
    const Work post = Work::Now().Since(posting);
    EXPECT_EQ(post.opens, 2 * soundtest::MaxVoices());
    EXPECT_LE(post.lines, 3u * 21);
    AK::SoundEngine::RenderAudio();
    EXPECT_EQ(PostAll(4096), 4096u);
    EXPECT_EQ(Work::Now().Since(posting).opens, 4 * soundtest::MaxVoices());
}

// Each name a bank gives (an event's, a stop's target, a file's) is found in
// an ordered index: some 12 comparisons among 4,096, and no more where names
// hash alike. Compared with every earlier line, they would take millions.
TEST(HostileBankNames, AreLookedUpNotComparedWithEveryOther) {
    std::vector<std::string> files = hostile::NamesHashingAlike(4096);
    struct Case {
        const char* label;
        std::string text;
        uint64_t names;  // names looked up while the bank is read
    } cases[] = {
        {"stops_by_names_no_event_has", hostile::BankOfStopsByName(4096, 10000), 4096 + 10000},
        {"names_hashing_alike", hostile::BankOfNamesHashingAlike(2048, 12000), 2048 + 12000},
        {"files_hashing_alike", hostile::BankOfPlays(files, 1024, 14), 1024 * 14},
    };
    for (const Case& c : cases) {
        soundengine::Bank bank;
        std::string error;
        const uint64_t before = soundengine::NameComparisons();
        ASSERT_TRUE(soundengine::ParseBank(c.text.data(), c.text.size(), bank, error))
            << c.label << ": " << error;
        EXPECT_LE(soundengine::NameComparisons() - before, 32 * c.names) << c.label;
    }
    // What they resolve to stays right: a stop by a name no event has means its hash.
    soundengine::Bank bank;
    std::string error;
    const std::string text = hostile::BankOfNamesHashingAlike(2048, 1);
    ASSERT_TRUE(soundengine::ParseBank(text.data(), text.size(), bank, error)) << error;
    EXPECT_EQ(bank.events[0].actions[0].target, soundengine::HashName(bank.events[0].name.c_str()));
    EXPECT_EQ(bank.FindName(bank.events[1000].name.c_str()), &bank.events[1000]);
    EXPECT_EQ(bank.media.size(), 0u);
    const std::string plays = hostile::BankOfPlays(files, 1024, 4);
    ASSERT_TRUE(soundengine::ParseBank(plays.data(), plays.size(), bank, error)) << error;
    EXPECT_EQ(bank.media.size(), 4096u);
}

TEST_F(Hostile, NamesPostedAreFoundInAFewComparisons) {
    Start();
    ASSERT_EQ(Load(hostile::BankOfNamesHashingAlike(2048, 0)), AK_Success) << soundtest::LastError();
    const std::string last = hostile::NamesHashingAlike(4096)[2047];  // the last event's
    const uint64_t before = soundengine::NameComparisons();
    EXPECT_EQ(AK::SoundEngine::GetIDFromString(last.c_str()), 2048u);
    EXPECT_NE(AK::SoundEngine::PostEvent(last.c_str(), kObject), AK_INVALID_PLAYING_ID);
    EXPECT_LE(soundengine::NameComparisons() - before, 2u * 16);
}

TEST_F(Hostile, EventsThatAnotherBankHasAreDroppedInOnePass) {
    Start();
    ASSERT_EQ(Load(hostile::BankOfPlays({"title.ogg"}, 4096, 1), "first.bnk"), AK_Success);
    const Work before = Work::Now();
    ASSERT_EQ(Load(hostile::BankOfPlays({"title.ogg"}, 4096, 2), "second.bnk"), AK_Success);
    EXPECT_EQ(Work::Now().Since(before).lines, 21u);
    EXPECT_EQ(reportstest::TakePrinted().back(),
              "sound: LoadBank: events loaded already: 4076 more like this not shown");
    // The first definition plays; unloading the second leaves it.
    ASSERT_EQ(AK::SoundEngine::UnloadBank("second.bnk", nullptr), AK_Success);
    AK::SoundEngine::PostEvent(4096, kObject);
    EXPECT_EQ(soundtest::Voices().size(), 1u);
}

// ---- voices and their decoders -------------------------------------------------------

TEST_F(Hostile, PostingEveryEventOfOneFileOpensNoMoreDecodersThanVoices) {
    Start();
    ASSERT_EQ(Load(hostile::BankOfPlays({"title.ogg"}, 3200, 16)), AK_Success);
    const Work before = Work::Now();
    EXPECT_EQ(PostAll(3200), 3200u);
    AK::SoundEngine::RenderAudio();
    reports::Flush();
    const Work post = Work::Now().Since(before);
    const size_t voices = soundtest::MaxVoices();
    EXPECT_EQ(soundtest::Voices().size(), voices);
    EXPECT_EQ(post.decoders, voices);
    EXPECT_EQ(post.opens, voices);
    EXPECT_EQ(post.lines, 21u);
    const soundtest::MemoryStats playing = soundtest::Memory();
    EXPECT_EQ(playing.decodersOpen, voices);
    EXPECT_GT(playing.decoderBytes, voices * 100 * 1024);  // what the decoders hold is charged
    AK::SoundEngine::StopAll();
    EXPECT_EQ(soundtest::Memory().decodersOpen, 0u);
    EXPECT_EQ(soundtest::Memory().decoderBytes, 0u);
}

TEST_F(Hostile, DecodersCountAgainstTheEnginesMemory) {
    Start();
    ASSERT_EQ(Load(hostile::BankOfPlays({"title.ogg"}, 1, 16)), AK_Success);
    const uint64_t limit = InUse() + 700 * 1024;
    soundtest::SetMemoryLimit(limit);
    const Work before = Work::Now();
    AK::SoundEngine::PostEvent(1, kObject);
    const size_t voices = soundtest::Voices().size();
    EXPECT_GE(voices, 1u);
    EXPECT_LE(voices, 3u);
    EXPECT_LE(InUse(), limit);
    // The plays that do not fit touch no file.
    EXPECT_EQ(Work::Now().Since(before).opens, voices);
    EXPECT_NE(soundtest::LastError().find("out of sound memory"), std::string::npos)
        << soundtest::LastError();
    // A small file plays in what room is left, for what its own header declares.
    AK::SoundEngine::StopAll();
    Write("short.wav", hostile::Wav(1, 22050, 100));
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 2\nplay short.wav\nend\n", "short.bnk"), AK_Success);
    soundtest::SetMemoryLimit(InUse() + 64 * 1024);
    AK::SoundEngine::PostEvent(2, kObject);
    EXPECT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
}

// A decoder is charged what its file declares: the same for every play,
// whatever other threads allocate or free meanwhile.
TEST_F(Hostile, ADecoderIsChargedTheSameEveryTimeWhileAnotherThreadAllocates) {
    Start();
    ASSERT_EQ(Load(hostile::BankOfPlays({"title.ogg"}, 1, 1)), AK_Success);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        std::vector<void*> blocks;
        for (uint32_t x = 1; !stop; x = x * 1103515245u + 12345u) {
            if (blocks.size() < 8 && (x >> 16) % 2) {
                blocks.push_back(std::malloc(300 * 1024));
                std::memset(blocks.back(), 1, 4096);
            } else if (!blocks.empty()) {
                std::free(blocks.back());
                blocks.pop_back();
            }
        }
        for (void* b : blocks) std::free(b);
    });
    std::vector<uint64_t> charges;
    for (int i = 0; i < 10; ++i) {
        AK::SoundEngine::PostEvent(1, kObject);
        charges.push_back(soundtest::Memory().decoderBytes);
        AK::SoundEngine::StopAll();
    }
    stop = true;
    churn.join();
    EXPECT_GT(charges[0], 100u * 1024);
    for (uint64_t charge : charges) EXPECT_EQ(charge, charges[0]);
}

TEST_F(Hostile, AllocationFailureRefusesTheBankOrThePlayAndTheEngineGoesOn) {
    Start();
    const std::string bank = hostile::BankOfPlays(hostile::SpellingsOf("title.ogg", 4096), 256, 16);
    // The engine's pools full, then the program's heap.
    soundtest::SetMemoryLimit(soundtest::Memory().bytesInUse + 2048);
    EXPECT_EQ(Load(bank, "pools.bnk"), AK_InsufficientMemory);
    EXPECT_EQ(soundtest::LastError(), "LoadBank(\"pools.bnk\"): not enough memory");
    soundtest::SetMemoryLimit(0);
    const std::string many = hostile::BankOfPlays(hostile::MissingFiles(4096), 256, 16);
    Write("heap.bnk", many);
    {
        alloccount::FailScope heap(16 * 1024);
        AkBankID id;
        EXPECT_EQ(AK::SoundEngine::LoadBank("heap.bnk", AK_DEFAULT_POOL_ID, id), AK_InsufficientMemory);
    }
    EXPECT_EQ(soundtest::LastError(), "LoadBank(\"heap.bnk\"): not enough memory");
    ASSERT_EQ(Load(bank, "pools.bnk"), AK_Success);
    AkPlayingID playing = 1;
    {
        alloccount::FailScope heap(0);
        soundtest::SetMemoryLimit(soundtest::Memory().bytesInUse + 8);
        playing = AK::SoundEngine::PostEvent(1, kObject);
    }
    soundtest::SetMemoryLimit(0);
    EXPECT_EQ(playing, AK_INVALID_PLAYING_ID);
    EXPECT_TRUE(soundtest::Voices().empty());
    EXPECT_NE(AK::SoundEngine::PostEvent(1, kObject), AK_INVALID_PLAYING_ID);
    EXPECT_EQ(soundtest::Voices().size(), 16u);
}

// ---- the audio files themselves -----------------------------------------------------------

struct AudioCase {
    const char* label;
    std::function<void(const std::string& path)> write;
    const char* reason;  // what refuses it; empty when it plays
    bool decoded;        // whether libsndfile is given the file at all
};

class HostileAudio : public Hostile, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(HostileAudio, IsRefusedBeforeItCostsOrPlaysAtItsSize) {
    const AudioCase& c = GetParam();
    c.write(Folder() + "file");
    Start();
    const Work before = Work::Now();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay file\nend\n"), AK_Success);
    EXPECT_EQ(Work::Now().Since(before).decoders, c.decoded ? 1u : 0u);
    FakeClock clock;
    AK::SoundEngine::PostEvent(1, kObject);
    if (*c.reason) {
        EXPECT_NE(soundtest::LastError().find(c.reason), std::string::npos) << soundtest::LastError();
        EXPECT_TRUE(soundtest::Voices().empty());
        return;
    }
    ASSERT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
    // Charged what its header declares, not what it claims to hold.
    EXPECT_LT(soundtest::Memory().decoderBytes, 256u * 1024);
    // A voice lasts as long as the samples the file holds, whatever its header claims.
    AK::SoundEngine::RenderAudio();
    clock.Advance(0.1);
    AK::SoundEngine::RenderAudio();
    EXPECT_TRUE(soundtest::Voices().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileAudio,
    ::testing::Values(
        AudioCase{
            "flac_of_four_channels",
            [](const std::string& p) { WriteAudio(p, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4, 44100, 100); },
            "unsupported layout: 4 channels", false},
        AudioCase{
            "vorbis_of_three_channels",
            [](const std::string& p) { WriteAudio(p, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 3, 44100, 100); },
            "unsupported layout: 3 channels", false},
        AudioCase{"ogg_opus",
                  [](const std::string& p) { WriteAudio(p, SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 48000, 960); },
                  "an Ogg stream that is not Vorbis", false},
        AudioCase{
            "aiff",
            [](const std::string& p) { WriteAudio(p, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 22050, 100); },
            "not a WAV, FLAC or Ogg Vorbis file", false},
        AudioCase{"text", [](const std::string& p) { hostile::WriteFile(p, "drivegame-soundbank 1\n"); },
                  "not a WAV, FLAC or Ogg Vorbis file", false},
        AudioCase{"empty", [](const std::string& p) { hostile::WriteFile(p, ""); }, "not a WAV", false},
        AudioCase{
            "wav_of_1024_channels",
            [](const std::string& p) { hostile::WriteFile(p, hostile::WavClaiming(1024, 44100, 20480, 10)); },
            "unsupported layout: 1024 channels", false},
        AudioCase{"wav_at_999_hz",
                  [](const std::string& p) { hostile::WriteFile(p, hostile::Wav(1, 999, 10)); },
                  "unsupported layout: 1 channels at 999 Hz", false},
        // libsndfile keeps a record of every chunk: 100,000 of them are more than a decoder may take.
        AudioCase{"wav_of_100000_chunks",
                  [](const std::string& p) { hostile::WriteFile(p, hostile::WavOfManyChunks(100000, 2)); },
                  "KB of sound memory (at most 4608 KB)", false},
        AudioCase{"wav_claiming_4_gb",
                  [](const std::string& p) {
                      hostile::WriteFile(p, hostile::WavClaiming(2, 44100, 0xFFFFFFF0u, 100));
                  },
                  "", true},
        AudioCase{"wav_with_a_megabyte_of_comment",
                  [](const std::string& p) { hostile::WriteFile(p, hostile::WavWithComment(1 << 20, 100)); },
                  "", true},
        // Vorbis files whose setup headers declare codebooks far larger than
        // themselves: refused from the header, before libsndfile builds them.
        AudioCase{"vorbis_book_of_8388607_entries",
                  [](const std::string& p) { hostile::WriteFile(p, hostile::SoundClasses()[0].make()); },
                  "codebook 0 has 8388607 entries (at most 8192)", false},
        AudioCase{"vorbis_256_books_of_4095x4095",
                  [](const std::string& p) { hostile::WriteFile(p, hostile::SoundClasses()[3].make()); },
                  "codebook 0 unpacks to 16769025 values (at most 262144)", false},
        AudioCase{"vorbis_64_residue_maps",
                  [](const std::string& p) { hostile::WriteFile(p, hostile::SoundClasses()[5].make()); },
                  "KB of sound memory (at most 4608 KB)", false},
        AudioCase{"vorbis_cut_short",
                  [](const std::string& p) {
                      hostile::WriteFile(p, hostile::SoundClasses()[3].make().substr(0, 1000));
                  },
                  "cut short in its Ogg pages", false}),
    [](const ::testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.label); });

// A loop of a few frames refills its buffers from memory: from the file, it would seek back and
// read again every few frames.
TEST_F(Hostile, AShortLoopIsReadOnce) {
    Write("tiny.wav", hostile::Wav(1, 48000, 3));
    WriteAudio(Folder() + "tiny.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 48000, 3);
    Start(soundtest::Output::Loopback);
    ASSERT_EQ(
        Load("drivegame-soundbank 1\nevent 1\nplay tiny.wav loop\nend\nevent 2\nplay tiny.ogg loop\nend\n"),
        AK_Success);
    const int rate = soundtest::LoopbackRate();
    for (AkUniqueID event : {1u, 2u}) {
        const Work before = Work::Now();
        ASSERT_NE(AK::SoundEngine::PostEvent(event, kObject), AK_INVALID_PLAYING_ID);
        for (int i = 0; i < 8; ++i) {
            AK::SoundEngine::RenderAudio();
            EXPECT_GT(Render(rate / 4).peak, 0.001) << "event " << event << " block " << i;
        }
        EXPECT_LT(Work::Now().Since(before).bytesRead, 16u * 1024) << "event " << event;
        AK::SoundEngine::StopAll();
    }
}

TEST_F(Hostile, ALoopKeptInMemoryPlaysOnWithoutASeam) {
    WriteSine(Folder() + "cycle.wav", 2, 48000, 0.1, 100.0, 0.5);  // ten whole periods
    Start(soundtest::Output::Loopback);
    ASSERT_EQ(soundtest::LoopbackRate(), 48000);
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay cycle.wav loop\nend\n"), AK_Success);
    ASSERT_NE(AK::SoundEngine::PostEvent(1, kObject), AK_INVALID_PLAYING_ID);
    const Work before = Work::Now();
    std::vector<float> block(2 * 12000);
    double sum = 0, step = 0;
    float last = 0;
    for (int i = 0; i < 8; ++i) {
        AK::SoundEngine::RenderAudio();
        ASSERT_TRUE(soundtest::RenderLoopback(block.data(), 12000));
        for (size_t f = 0; f < 12000; ++f) {
            sum += block[2 * f] * block[2 * f];
            if (i > 0 || f > 0) step = std::max(step, (double)std::fabs(block[2 * f] - last));
            last = block[2 * f];
        }
    }
    EXPECT_NEAR(std::sqrt(sum / (8 * 12000)), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_LT(step, 0.009);  // a 100 Hz sine moves at most 0.0066 a frame
    EXPECT_LT(Work::Now().Since(before).bytesRead, 2 * fs::file_size(Folder() + "cycle.wav"));  // read once
}

TEST_F(Hostile, ALoopOfOneFrameKeepsItsPlaceOverAnyPause) {
    Write("one.wav", hostile::Wav(1, 384000, 1));
    FakeClock clock;
    Start();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay one.wav loop\nend\n"), AK_Success);
    AK::SoundEngine::PostEvent(1, kObject);
    AK::SoundEngine::RenderAudio();
    clock.Advance(1e6);  // eleven days between two renders
    AK::SoundEngine::RenderAudio();
    EXPECT_EQ(soundtest::Voices().size(), 1u);
}

// ---- refusals that end when their file changes ---------------------------------------------

// Whether the engine's last report starts with `text`.
bool Says(const std::string& text) { return soundtest::LastError().rfind(text, 0) == 0; }

TEST_F(Hostile, AFileMissingWhenTheBankLoadsPlaysOnceItIsThere) {
    Start();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay late.wav\nend\n"), AK_Success);
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::LastError(), "event 1: cannot play 'late.wav': file not found");
    EXPECT_TRUE(soundtest::Voices().empty());
    Write("late.wav", hostile::Wav(1, 22050, 100));
    AK::SoundEngine::RenderAudio();
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
}

// A file refused for what it holds is refused again without being read while it stays the
// same file with the same size and times; once it changes, its next play checks it again.
TEST_F(Hostile, ARefusalForWhatAFileHoldsLastsUntilTheFileChanges) {
    const std::string refused = "event 1: cannot play 'bad.wav': unsupported layout: 1 channels at 999 Hz";
    struct Change {
        const char* label;
        std::function<void(const std::string& path)> apply;
    } changes[] = {
        {"written_over",
         [](const std::string& path) { hostile::WriteFile(path, hostile::Wav(1, 22050, 100)); }},
        {"replaced",
         [](const std::string& path) {
             hostile::WriteFile(path + ".new", hostile::Wav(1, 22050, 100));
             fs::rename(path + ".new", path);
         }},
    };
    Start();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.label);
        AK::SoundEngine::UnloadBank("hostile.bnk", nullptr);
        Write("bad.wav", hostile::Wav(1, 999, 10));
        ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay bad.wav\nend\n"), AK_Success);
        for (int i = 0; i < 3; ++i) {  // still damaged: nothing read, no decoder opened
            const Work before = Work::Now();
            AK::SoundEngine::PostEvent(1, kObject);
            const Work post = Work::Now().Since(before);
            EXPECT_TRUE(Says(refused)) << soundtest::LastError();
            EXPECT_EQ(post.decoders, 0u);
            EXPECT_EQ(post.bytesRead, 0u);
            EXPECT_LE(post.opens, 1u);
            AK::SoundEngine::RenderAudio();
        }
        // Damaged otherwise: checked again, and refused for its new reason.
        Write("bad.wav", hostile::Wav(1, 998, 20));
        AK::SoundEngine::PostEvent(1, kObject);
        EXPECT_TRUE(Says("event 1: cannot play 'bad.wav': unsupported layout: 1 channels at 998 Hz"))
            << soundtest::LastError();
        AK::SoundEngine::RenderAudio();
        for (int i = 0; i < 2; ++i) {  // refused again, as it is now: not read again
            const Work before = Work::Now();
            AK::SoundEngine::PostEvent(1, kObject);
            EXPECT_TRUE(Says("event 1: cannot play 'bad.wav': unsupported layout: 1 channels at 998 Hz"))
                << soundtest::LastError();
            EXPECT_EQ(Work::Now().Since(before).bytesRead, 0u);
            EXPECT_EQ(Work::Now().Since(before).decoders, 0u);
            AK::SoundEngine::RenderAudio();
        }
        change.apply(Folder() + "bad.wav");
        AK::SoundEngine::PostEvent(1, kObject);
        EXPECT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
        AK::SoundEngine::StopAll();
        AK::SoundEngine::RenderAudio();
    }
}

// Two names of one file (here a hard link) share its check: the file is read once as the bank
// loads, and a play under the second name takes the first one's refusal.
TEST_F(Hostile, AFileReachedUnderTwoNamesIsCheckedOnce) {
    Write("a.wav", hostile::Wav(1, 999, 10));
    fs::create_hard_link(Folder() + "a.wav", Folder() + "b.wav");
    Start();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay a.wav\nend\nevent 2\nplay b.wav\nend\n"),
              AK_Success);
    const Work before = Work::Now();
    AK::SoundEngine::PostEvent(2, kObject);
    EXPECT_EQ(Work::Now().Since(before).bytesRead, 0u);
    EXPECT_TRUE(Says("event 2: cannot play 'b.wav': unsupported layout: 1 channels at 999 Hz"))
        << soundtest::LastError();
    EXPECT_TRUE(soundtest::Voices().empty());
}

// Sets a file's modification time; its change time moves to now, as with any change.
void SetModified(const std::string& path, const timespec& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A refused file mended in place, at the same size, so that only its times tell: within the
// same second, or with its old modification time put back (cp -p, rsync -t, an unpacked
// archive), where only the change time moves.
TEST_F(Hostile, AFileMendedInPlaceIsCheckedAgainWhenOnlyItsTimesMove) {
    const std::string path = Folder() + "bad.wav";
    Start();
    for (const bool oldTimeBack : {false, true}) {
        SCOPED_TRACE(oldTimeBack ? "old_modification_time_back" : "same_second");
        AK::SoundEngine::UnloadBank("hostile.bnk", nullptr);
        Write("bad.wav", hostile::Wav(1, 999, 10));
        const timespec modified = {(time_t)std::time(nullptr), 100};
        SetModified(path, modified);
        ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay bad.wav\nend\n"), AK_Success);
        struct stat refused;
        ASSERT_EQ(stat(path.c_str(), &refused), 0);

        const std::string mended = hostile::Wav(1, 22050, 10);
        ASSERT_EQ(mended.size(), (size_t)refused.st_size);
        Write("bad.wav", mended);
        struct stat now;
        do {  // until the file system's clock, which may be coarse, has moved
            SetModified(path, oldTimeBack ? modified : timespec{modified.tv_sec, 200});
            ASSERT_EQ(stat(path.c_str(), &now), 0);
        } while (now.st_ctim.tv_sec == refused.st_ctim.tv_sec &&
                 now.st_ctim.tv_nsec == refused.st_ctim.tv_nsec && usleep(1000) == 0);
        ASSERT_EQ(now.st_ino, refused.st_ino);
        ASSERT_EQ(now.st_mtim.tv_sec, refused.st_mtim.tv_sec);

        AK::SoundEngine::RenderAudio();
        AK::SoundEngine::PostEvent(1, kObject);
        EXPECT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
        AK::SoundEngine::StopAll();
    }
}

// The check's result is kept for each of a bank's files, not for each file it has been:
// a file replaced by new ones again and again keeps one record.
TEST_F(Hostile, AFileReplacedOnFreshInodesKeepsOneRecord) {
    Write("bad.wav", hostile::Wav(1, 999, 10));
    Start();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay bad.wav\nend\n"), AK_Success);
    uint64_t held = 0;
    for (int i = 0; i < 1000; ++i) {
        // The old file stays under another name, so that each new one has an inode of its own.
        fs::rename(Folder() + "bad.wav", Folder() + "old" + std::to_string(i));
        Write("bad.wav", hostile::Wav(1, 999, 10));
        AK::SoundEngine::PostEvent(1, kObject);
        AK::SoundEngine::RenderAudio();
        if (i == 10) held = soundtest::Memory().bytesInUse;
    }
    EXPECT_TRUE(Says("event 1: cannot play 'bad.wav': unsupported layout: 1 channels at 999 Hz"))
        << soundtest::LastError();
    EXPECT_EQ(soundtest::Memory().bytesInUse, held);
}

// A play of a file that has not changed since its check gives libsndfile what the check
// verified without reading the header again: of a long file, only what starting needs.
TEST_F(Hostile, APlayOfAnUnchangedLongFileReadsWhatStartingNeeds) {
    hostile::VorbisRecipe recipe;
    recipe.audioPackets = 20000;  // 7.7 minutes
    recipe.packetBytes = 256;
    const std::string ogg = hostile::VorbisFile(recipe);
    Write("long.ogg", ogg);
    Start();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay long.ogg\nend\n"), AK_Success);
    for (int i = 0; i < 3; ++i) {
        const Work before = Work::Now();
        AK::SoundEngine::PostEvent(1, kObject);
        const Work play = Work::Now().Since(before);
        ASSERT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
        EXPECT_EQ(play.opens, 1u);
        EXPECT_LT(play.bytesRead, ogg.size() / 32) << "of " << ogg.size();
        AK::SoundEngine::StopAll();
        AK::SoundEngine::RenderAudio();
    }
}

// With sound memory short: a file not checked yet is opened only when there is room for the
// least charge; once checked, it keeps its charge, and is not opened again until there is
// room for that (or it changes).
TEST_F(Hostile, AFileWithoutRoomInSoundMemoryIsNotOpenedUntilThereIsRoomForIt) {
    Start();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay late.ogg\nend\n"), AK_Success);
    fs::copy_file(Folder() + "title.ogg", Folder() + "late.ogg");  // not checked at load: missing then
    const auto post = [] {
        const Work before = Work::Now();
        AK::SoundEngine::PostEvent(1, kObject);
        AK::SoundEngine::RenderAudio();
        EXPECT_TRUE(Says("event 1: out of sound memory; 'late.ogg' does not play")) << soundtest::LastError();
        EXPECT_TRUE(soundtest::Voices().empty());
        return Work::Now().Since(before);
    };
    soundtest::SetMemoryLimit(InUse() + soundengine::audiolimits::kLeastCharge - 1024);
    EXPECT_EQ(post().opens, 0u);
    // Room for the least charge, not for what its header declares (some 270 KB).
    soundtest::SetMemoryLimit(InUse() + 64 * 1024);
    EXPECT_EQ(post().opens, 1u);
    for (int i = 0; i < 3; ++i) {
        const Work again = post();
        EXPECT_EQ(again.opens, 0u);
        EXPECT_EQ(again.bytesRead, 0u);
    }
    soundtest::SetMemoryLimit(0);
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
}

// A file whose check at load found no room for its decoder plays once there is room.
TEST_F(Hostile, ARefusalForWantOfMemoryAtLoadEndsOnceMemoryIsFree) {
    Start();
    soundtest::SetMemoryLimit(InUse() + 64 * 1024);
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay title.ogg\nend\n"), AK_Success);
    EXPECT_EQ(soundtest::LastError(), "LoadBank(\"hostile.bnk\"): event 1: 'title.ogg': out of sound memory");
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_TRUE(soundtest::Voices().empty());
    soundtest::SetMemoryLimit(0);
    AK::SoundEngine::RenderAudio();
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
}

// Once plays have opened their share of files since the last render, a play says so, and
// nothing older: the file may have changed since it was last looked at.
TEST_F(Hostile, APlayBeyondTheRendersShareOfOpensSaysSo) {
    Write("bad.wav", hostile::Wav(1, 999, 10));
    std::string bank = "drivegame-soundbank 1\nevent 1\nplay bad.wav\nend\n";
    for (int event = 2; event <= 3; ++event) {
        bank += "event " + std::to_string(event) + "\n";
        for (int play = 0; play < 16; ++play)
            bank += "play missing" + std::to_string(event * 16 + play) + ".wav\n";
        bank += "end\n";
    }
    Start();
    ASSERT_EQ(Load(bank), AK_Success);
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_TRUE(Says("event 1: cannot play 'bad.wav': unsupported layout")) << soundtest::LastError();
    AK::SoundEngine::RenderAudio();
    Write("bad.wav", hostile::Wav(1, 22050, 100));  // mended
    ASSERT_EQ(soundtest::MaxVoices() * 2, 32u);
    AK::SoundEngine::PostEvent(2, kObject);
    AK::SoundEngine::PostEvent(3, kObject);
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::LastError(),
              "event 1: 32 files opened since the last render; 'bad.wav' does not play");
    AK::SoundEngine::RenderAudio();
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::Voices().size(), 1u) << soundtest::LastError();
}

// Root reads any file whatever its mode: for as long as this lives, the thread reads files as
// any other user does (the capabilities that pass over the mode leave its effective set, and
// come back from its permitted set afterwards).
class ReadAsAnyUser {
public:
    ReadAsAnyUser() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_ok = syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = m_ok && syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~ReadAsAnyUser() {
        if (m_ok) syscall(SYS_capset, &m_header, m_saved);
    }
    bool Ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header = {};
    __user_cap_data_struct m_saved[2] = {};
    bool m_ok = false;
};

TEST_F(Hostile, AFileThatMayNotBeReadIsSaidSoNotMissing) {
    Write("locked.wav", hostile::Wav(1, 22050, 100));
    Write("locked.bnk", "drivegame-soundbank 1\nevent 2\nplay locked.wav\nend\n");
    for (const char* name : {"locked.wav", "locked.bnk"}) fs::permissions(Folder() + name, fs::perms::none);
    Start();
    ReadAsAnyUser user;
    ASSERT_TRUE(user.Ok());
    ASSERT_LT(open((Folder() + "locked.wav").c_str(), O_RDONLY), 0);
    AkBankID id;
    EXPECT_EQ(AK::SoundEngine::LoadBank("locked.bnk", AK_DEFAULT_POOL_ID, id), AK_Fail);
    EXPECT_TRUE(Says("LoadBank(\"locked.bnk\"): cannot be read: permission denied"))
        << soundtest::LastError();
    ASSERT_EQ(Load("drivegame-soundbank 1\nevent 1\nplay locked.wav\nend\n"), AK_Success);
    EXPECT_EQ(soundtest::LastError(),
              "LoadBank(\"hostile.bnk\"): event 1: 'locked.wav': cannot be read: permission denied");
    AK::SoundEngine::PostEvent(1, kObject);
    EXPECT_EQ(soundtest::LastError(), "event 1: cannot play 'locked.wav': cannot be read: permission denied");
}
