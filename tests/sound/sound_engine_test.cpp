// The sound engine stand-in on its own: the file layer, bank loading and its
// failures, events and voices, end-of-event callbacks, memory through the
// program's hooks, and real samples through OpenAL Soft's loopback device.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/report_lines.h"
#include "sound_fixtures.h"

using namespace soundfixture;

namespace {

// The engine brought up by hand, the way a program does it, over a scratch bank folder.
class Engine : public ::testing::Test {
protected:
    // Runs before each test, so the standard banks are already on disk. Tests add their own banks
    // with m_dir.Write before calling Start.
    void SetUp() override { WriteGameBanks(m_dir); }

    // The output is chosen before the engine starts. StartEngine fails through ASSERT, which only
    // returns from that helper, so HasFatalFailure stops the bank loading here. Init.bnk is loaded
    // before main.bnk. The listener is registered and made the default before the emitter is
    // registered.
    void Start(soundtest::Output output = soundtest::Output::Null) {
        soundtest::SetOutput(output);
        StartEngine(m_io, BankDir(m_dir.Path()));
        if (HasFatalFailure()) return;
        AkBankID id;
        ASSERT_EQ(AK::SoundEngine::LoadBank("Init.bnk", AK_DEFAULT_POOL_ID, id), AK_Success);
        ASSERT_EQ(AK::SoundEngine::LoadBank("main.bnk", AK_DEFAULT_POOL_ID, id), AK_Success);
        ASSERT_EQ(AK::SoundEngine::RegisterGameObj(kListener, "listener"), AK_Success);
        ASSERT_EQ(AK::SoundEngine::SetDefaultListeners(&kListener, 1), AK_Success);
        ASSERT_EQ(AK::SoundEngine::RegisterGameObj(kEmitter, "emitter"), AK_Success);
    }

    void TearDown() override { StopEngine(m_io); }

    // The default orientation faces +z with +y up, the same orientation the first panning cases
    // give the listener. The ASSERT only returns from Place.
    static void Place(AkGameObjectID id, AkVector position, AkVector front = {0, 0, 1},
                      AkVector top = {0, 1, 0}) {
        AkTransform t;
        t.Set(position, front, top);
        ASSERT_EQ(AK::SoundEngine::SetPosition(id, t), AK_Success);
    }

    // Object IDs for the tests. The tests show that ID 0 and any unregistered ID such as 99 make
    // PostEvent fail, and that 3 is free for an extra object.
    static constexpr AkGameObjectID kListener = 1;
    static constexpr AkGameObjectID kEmitter = 2;
    // Members are constructed in declaration order, so the test state is reset before the scratch
    // folder and file layer exist. They are destroyed in reverse order.
    EngineTestState m_state;
    ScratchDir m_dir;
    CAkFilePackageLowLevelIOBlocking m_io;
};

// The list is a function-local static because the engine takes a plain function pointer. The list
// outlives each test, so tests clear it before posting.
struct Ended {
    static std::vector<AkEventCallbackInfo>& List() {
        static std::vector<AkEventCallbackInfo> list;
        return list;
    }
    // Each info is copied so its fields can be checked after the engine returns. Any callback type
    // other than AK_EndOfEvent fails the test.
    static void Callback(AkCallbackType type, AkCallbackInfo* info) {
        EXPECT_EQ(type, AK_EndOfEvent);
        List().push_back(*static_cast<AkEventCallbackInfo*>(info));
    }
};

// Returns -1 when /proc/self/fd cannot be opened. readlink does not add a terminator, so only n
// bytes are compared. "." and ".." are not links, so readlink fails on them and they are skipped.
int CountSockets() {
    int sockets = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) {
        char target[256];
        std::string path = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, (size_t)n).rfind("socket:", 0) == 0) ++sockets;
    }
    closedir(dir);
    return sockets;
}

}  // namespace

// A bank called extra.bnk exists in both folders, with different events. With English(US) set,
// LoadBank takes the language folder's copy, so 901 posts and 902 is unknown. short.wav exists
// only in the bank folder, so the single voice shows the fallback to it.
TEST_F(Engine, LanguageFolderIsSearchedBeforeTheBankFolder) {
    m_dir.Write("wwisePrj/GeneratedSoundBanks/Windows/English(US)/extra.bnk",
                "drivegame-soundbank 1\nevent 901\nplay short.wav\nend\n");
    m_dir.Write("wwisePrj/GeneratedSoundBanks/Windows/extra.bnk",
                "drivegame-soundbank 1\nevent 902\nplay short.wav\nend\n");
    Start();
    ASSERT_EQ(AK::StreamMgr::SetCurrentLanguage(AKTEXT("English(US)")), AK_Success);
    AkBankID id;
    ASSERT_EQ(AK::SoundEngine::LoadBank("extra.bnk", AK_DEFAULT_POOL_ID, id), AK_Success);
    EXPECT_NE(AK::SoundEngine::PostEvent(901, kEmitter), AK_INVALID_PLAYING_ID);
    EXPECT_EQ(AK::SoundEngine::PostEvent(902, kEmitter), AK_INVALID_PLAYING_ID);
    // Audio beside the banks is found in the bank folder when the language folder lacks it.
    EXPECT_EQ(soundtest::Voices().size(), 1u);
}

// Both names would make the language folder point outside the bank folder.
TEST_F(Engine, LanguagesThatLeaveTheBankFolderAreRefused) {
    Start();
    EXPECT_EQ(AK::StreamMgr::SetCurrentLanguage(AKTEXT("..")), AK_InvalidParameter);
    EXPECT_EQ(AK::StreamMgr::SetCurrentLanguage(AKTEXT("a/b")), AK_InvalidParameter);
}

// broken.bnk misspells "play" on its third line, after the header and event lines. Start has
// already loaded main.bnk, so loading it again gives AK_BankAlreadyLoaded. The final post shows
// main.bnk still works after every failure.
TEST_F(Engine, BadBanksFailWithAReasonAndTheEngineGoesOn) {
    m_dir.Write("wwisePrj/GeneratedSoundBanks/Windows/broken.bnk",
                "drivegame-soundbank 1\nevent 5\nplya a.wav\n");
    m_dir.Write("wwisePrj/GeneratedSoundBanks/Windows/empty.bnk", "");
    m_dir.Write("wwisePrj/GeneratedSoundBanks/Windows/dir.bnk/x", "");
    Start();
    struct Case {
        const char* bank;
        AKRESULT result;
        const char* reason;
    } cases[] = {
        {"missing.bnk", AK_FileNotFound, "LoadBank(\"missing.bnk\"): file not found"},
        {"broken.bnk", AK_InvalidFile, "LoadBank(\"broken.bnk\"): line 3: unknown keyword 'plya'"},
        {"empty.bnk", AK_InvalidFile, "LoadBank(\"empty.bnk\"): the file is empty"},
        {"dir.bnk", AK_Fail, "LoadBank(\"dir.bnk\"): not a regular file"},
        {"../outside.bnk", AK_Fail, "LoadBank(\"../outside.bnk\"): the file layer refused"},
        {"main.bnk", AK_BankAlreadyLoaded, "LoadBank(\"main.bnk\"): already loaded"},
    };
    for (const Case& c : cases) {
        AkBankID id;
        EXPECT_EQ(AK::SoundEngine::LoadBank(c.bank, AK_DEFAULT_POOL_ID, id), c.result) << c.bank;
        // rfind with position 0 only matches at the start, so this checks that the reason is a
        // prefix of the last error.
        EXPECT_EQ(soundtest::LastError().rfind(c.reason, 0), 0u) << soundtest::LastError();
    }
    EXPECT_NE(AK::SoundEngine::PostEvent(kShort, kEmitter), AK_INVALID_PLAYING_ID);
}

// A report naming a long file is cut where every report line is, at a character: on stderr
// and in the engine's last error alike.
TEST_F(Engine, ALongReportIsCutAtACharacter) {
    // The name starts with 0, 1 or 2 'x' characters and then repeats a three-byte UTF-8 character
    // past twice the line limit. Each shift moves the natural cut onto a different byte of a
    // character. The length may fall up to 3 bytes short of the limit, which leaves room for the
    // bytes of a split character to be dropped. The byte after the kept part must not be a
    // continuation byte of the form 10xxxxxx. The last error is the printed line without its
    // "sound: " prefix.
    Start();
    const std::string mark = reports::kCutMark;
    for (size_t before = 0; before < 3; ++before) {  // the cut falls on each byte of a character
        std::string name(before, 'x');
        while (name.size() < 2 * reports::kLineBytes) name += "音";
        AkBankID id;
        EXPECT_NE(AK::SoundEngine::LoadBank(name.c_str(), AK_DEFAULT_POOL_ID, id), AK_Success);
        const std::vector<std::string> printed = reportstest::TakePrinted();
        ASSERT_FALSE(printed.empty());
        const std::string& line = printed.back();
        const std::string whole = "sound: LoadBank(\"" + name;
        ASSERT_LE(line.size(), reports::kLineBytes) << before;
        ASSERT_GE(line.size(), reports::kLineBytes - 3) << before;
        const size_t kept = line.size() - mark.size();
        EXPECT_EQ(line, whole.substr(0, kept) + mark) << before;
        EXPECT_NE((unsigned char)whole[kept] & 0xC0, 0x80) << "the cut splits a character, " << before;
        EXPECT_EQ(soundtest::LastError(), line.substr(std::string("sound: ").size())) << before;
    }
}

// The missing file is reported but the bank still loads. With no clock advance, the event ends on
// the first RenderAudio because it has nothing to play.
TEST_F(Engine, MissingAudioIsReportedAtLoadAndTheEventStillEnds) {
    m_dir.Write("wwisePrj/GeneratedSoundBanks/Windows/holes.bnk",
                "drivegame-soundbank 1\nevent 77\nplay nowhere.ogg\nend\n");
    Start();
    AkBankID id;
    ASSERT_EQ(AK::SoundEngine::LoadBank("holes.bnk", AK_DEFAULT_POOL_ID, id), AK_Success);
    EXPECT_NE(soundtest::LastError().find("'nowhere.ogg': file not found"), std::string::npos);
    Ended::List().clear();
    AkPlayingID p = AK::SoundEngine::PostEvent(77, kEmitter, AK_EndOfEvent, Ended::Callback, nullptr);
    ASSERT_NE(p, AK_INVALID_PLAYING_ID);
    AK::SoundEngine::RenderAudio();
    ASSERT_EQ(Ended::List().size(), 1u);
    EXPECT_EQ(Ended::List()[0].playingID, p);
}

// The three posts use an event in no bank, an unregistered object and object 0. None of them
// leaves a voice or a playing event behind.
TEST_F(Engine, PostsThatCannotStartReturnZero) {
    Start();
    EXPECT_EQ(AK::SoundEngine::PostEvent(12345, kEmitter), AK_INVALID_PLAYING_ID);  // in no bank
    EXPECT_EQ(AK::SoundEngine::PostEvent(kShort, 99), AK_INVALID_PLAYING_ID);       // unregistered object
    EXPECT_EQ(AK::SoundEngine::PostEvent(kShort, 0), AK_INVALID_PLAYING_ID);
    EXPECT_TRUE(soundtest::Voices().empty());
    EXPECT_TRUE(soundtest::PlayingEvents().empty());
}

// Bank names match without regard to case, so "SHORT_BLIP" finds short_blip. A name in no bank
// falls back to the hash. Posting by name resolves in the same way.
TEST_F(Engine, NamesResolveThroughBanksThenTheHash) {
    Start();
    EXPECT_EQ(AK::SoundEngine::GetIDFromString("short_blip"), kShort);  // a name the bank gives
    EXPECT_EQ(AK::SoundEngine::GetIDFromString("SHORT_BLIP"), kShort);
    EXPECT_EQ(AK::SoundEngine::GetIDFromString("bgm_yurumu"), kTitle);
    EXPECT_EQ(AK::SoundEngine::GetIDFromString("nothing_here"), 2505570289u);  // FNV-1 of the name
    AkPlayingID p = AK::SoundEngine::PostEvent("long_blip", kEmitter);
    ASSERT_NE(p, AK_INVALID_PLAYING_ID);
    ASSERT_EQ(soundtest::Voices().size(), 1u);
    EXPECT_EQ(soundtest::Voices()[0].eventID, kLong);
}

TEST_F(Engine, NullOutputEndsVoicesByTheClock) {
    FakeClock clock;
    Start();
    Ended::List().clear();
    int cookie = 0;
    AkPlayingID shortID =
        AK::SoundEngine::PostEvent(kShort, kEmitter, AK_EndOfEvent, Ended::Callback, &cookie);
    AkPlayingID loopID =
        AK::SoundEngine::PostEvent(kTitle, kEmitter, AK_EndOfEvent, Ended::Callback, nullptr);
    AK::SoundEngine::RenderAudio();
    clock.Advance(0.09);
    AK::SoundEngine::RenderAudio();
    EXPECT_TRUE(Ended::List().empty());
    clock.Advance(0.02);
    AK::SoundEngine::RenderAudio();
    ASSERT_EQ(Ended::List().size(), 1u);
    EXPECT_EQ(Ended::List()[0].playingID, shortID);
    EXPECT_EQ(Ended::List()[0].eventID, kShort);
    EXPECT_EQ(Ended::List()[0].gameObjID, kEmitter);
    EXPECT_EQ(Ended::List()[0].pCookie, &cookie);
    // A looping voice plays on however long it runs, until it is stopped.
    clock.Advance(30.0);
    AK::SoundEngine::RenderAudio();
    EXPECT_EQ(soundtest::PlayingEvents(), std::vector<AkPlayingID>{loopID});
    AK::SoundEngine::StopAll(kEmitter);
    EXPECT_TRUE(soundtest::Voices().empty());
    AK::SoundEngine::RenderAudio();
    ASSERT_EQ(Ended::List().size(), 2u);
    EXPECT_EQ(Ended::List()[1].playingID, loopID);
}

// Object 3 keeps its voice when only the emitter is stopped. StopAll with no argument stops every
// object.
TEST_F(Engine, StopAllTakesOneObjectOrEveryObject) {
    Start();
    ASSERT_EQ(AK::SoundEngine::RegisterGameObj(3, "other"), AK_Success);
    AK::SoundEngine::PostEvent(kTitle, kEmitter);
    AK::SoundEngine::PostEvent(kGame, 3);
    AK::SoundEngine::StopAll(kEmitter);
    ASSERT_EQ(soundtest::Voices().size(), 1u);
    EXPECT_EQ(soundtest::Voices()[0].gameObj, 3u);
    AK::SoundEngine::PostEvent(kTitle, kEmitter);
    AK::SoundEngine::StopAll();
    EXPECT_TRUE(soundtest::Voices().empty());
}

// Unregistering removes the voices at once, and a second unregister reports AK_IDNotFound. The end
// callback still arrives on the next render.
TEST_F(Engine, UnregisteringAnObjectStopsItsSoundsAndEndsItsEvents) {
    Start();
    Ended::List().clear();
    AK::SoundEngine::PostEvent(kTitle, kEmitter, AK_EndOfEvent, Ended::Callback, nullptr);
    EXPECT_EQ(AK::SoundEngine::UnregisterGameObj(kEmitter), AK_Success);
    EXPECT_TRUE(soundtest::Voices().empty());
    EXPECT_EQ(AK::SoundEngine::UnregisterGameObj(kEmitter), AK_IDNotFound);
    AK::SoundEngine::RenderAudio();
    EXPECT_EQ(Ended::List().size(), 1u);
}

// The lambda has no capture so that it converts to a function pointer, which is why its result
// goes into a static. Advancing 0.2 s passes the 0.1 s sound. Afterwards the only voice is the one
// the callback posted.
TEST_F(Engine, CallbacksMayCallBackIntoTheEngine) {
    FakeClock clock;
    Start();
    static AkPlayingID reposted;
    reposted = AK_INVALID_PLAYING_ID;
    auto callback = [](AkCallbackType, AkCallbackInfo* info) {
        AK::SoundEngine::UnregisterGameObj(info->gameObjID);
        AK::SoundEngine::RegisterGameObj(info->gameObjID, "again");
        reposted = AK::SoundEngine::PostEvent(kShort, info->gameObjID);
    };
    AK::SoundEngine::PostEvent(kShort, kEmitter, AK_EndOfEvent, callback, nullptr);
    AK::SoundEngine::RenderAudio();
    clock.Advance(0.2);
    AK::SoundEngine::RenderAudio();
    EXPECT_NE(reposted, AK_INVALID_PLAYING_ID);
    EXPECT_EQ(soundtest::Voices().size(), 1u);
}

// The baseline is taken before Start, and TearDown is called inside the test so that the engine is
// down before the last reading. The loopback output is used because its device memory and
// streaming buffer go through the virtual hooks.
TEST_F(Engine, TakesItsMemoryThroughTheHooksAndGivesItAllBack) {
    const soundtest::MemoryStats before = soundtest::Memory();
    {
        Start(soundtest::Output::Loopback);
        AK::SoundEngine::PostEvent(kTone, kEmitter);
        AK::SoundEngine::RenderAudio();
        const soundtest::MemoryStats during = soundtest::Memory();
        EXPECT_GT(during.allocCalls, before.allocCalls);
        EXPECT_GT(during.bytesInUse, before.bytesInUse);
        // The device's I/O memory is reserved and the voice's streaming buffer committed through the virtual
        // hooks.
        EXPECT_GT(during.virtualAllocCalls, before.virtualAllocCalls + 1);
        EXPECT_GT(during.virtualBytesInUse, before.virtualBytesInUse);
        TearDown();
    }
    const soundtest::MemoryStats after = soundtest::Memory();
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.virtualBytesInUse, before.virtualBytesInUse);
    EXPECT_EQ(after.allocCalls - before.allocCalls, after.freeCalls - before.freeCalls);
}

// Counts the process's socket descriptors before and after Comm::Init.
TEST_F(Engine, CommunicationOpensNoPort) {
    const int before = CountSockets();
    AkCommSettings settings;
    AK::Comm::GetDefaultInitSettings(settings);
    EXPECT_EQ(AK::Comm::Init(settings), AK_Success);
    EXPECT_EQ(CountSockets(), before);
    AK::Comm::Term();
}

// Start is not called, so the engine is brought up step by step here, and TearDown then takes down
// whatever was started.
TEST_F(Engine, StartsInOrderOnly) {
    // No sound engine without a memory manager, no bank without a stream manager.
    AkInitSettings init;
    AkPlatformInitSettings platform;
    EXPECT_EQ(AK::SoundEngine::Init(&init, &platform), AK_MemManagerNotInitialized);
    EXPECT_FALSE(AK::SoundEngine::IsInitialized());
    AkMemSettings mem;
    ASSERT_EQ(AK::MemoryMgr::Init(&mem), AK_Success);
    ASSERT_EQ(AK::SoundEngine::Init(&init, &platform), AK_Success);
    AkBankID id;
    EXPECT_EQ(AK::SoundEngine::LoadBank("Init.bnk", AK_DEFAULT_POOL_ID, id), AK_StreamMgrNotInitialized);
    AkMusicSettings music;
    EXPECT_EQ(AK::MusicEngine::Init(&music), AK_Success);
    AK::MusicEngine::Term();
}

// ---- real samples through the loopback device ----------------------------------------

TEST_F(Engine, LoopbackPlaysALoopAndStopsItToSilence) {
    // The listener is at the origin and the emitter 2 units ahead. Twelve blocks of a quarter
    // second each make 3 s of a 1 s file, and both channels must stay above 0.02 RMS in every
    // block. After StopAll, a tenth of a second is measured with its first 256 frames left out.
    Start(soundtest::Output::Loopback);
    ASSERT_EQ(soundtest::ActiveOutput(), soundtest::Output::Loopback);
    const int rate = soundtest::LoopbackRate();
    Place(kListener, {0, 0, 0});
    Place(kEmitter, {0, 0, 2});
    ASSERT_NE(AK::SoundEngine::PostEvent(kTone, kEmitter), AK_INVALID_PLAYING_ID);
    // Several seconds of a one-second file: the loop keeps sounding as the queue is fed.
    for (int i = 0; i < 12; ++i) {
        AK::SoundEngine::RenderAudio();
        Levels l = Render(rate / 4);
        EXPECT_GT(l.left, 0.02) << "block " << i;
        EXPECT_GT(l.right, 0.02) << "block " << i;
    }
    AK::SoundEngine::StopAll(kEmitter);
    AK::SoundEngine::RenderAudio();
    Levels l = Render(rate / 10, 256);
    EXPECT_LT(l.peak, 1e-4);
}

// short.wav lasts 0.1 s. The first 0.05 s still sounds and has not ended, and the next 0.1 s runs
// past its end. The callback then arrives on the following RenderAudio, and what comes after is
// silent.
TEST_F(Engine, LoopbackOneShotEndsAfterItsSamples) {
    Start(soundtest::Output::Loopback);
    Ended::List().clear();
    AK::SoundEngine::PostEvent(kShort, kEmitter, AK_EndOfEvent, Ended::Callback, nullptr);
    AK::SoundEngine::RenderAudio();
    const int rate = soundtest::LoopbackRate();
    EXPECT_GT(Render(rate / 20).peak, 0.01);
    AK::SoundEngine::RenderAudio();
    EXPECT_TRUE(Ended::List().empty());
    Render(rate / 10);
    AK::SoundEngine::RenderAudio();
    EXPECT_EQ(Ended::List().size(), 1u);
    EXPECT_LT(Render(rate / 20).peak, 1e-4);
}

// front and top orient the listener, source places the emitter, and label names the test instance.
struct Placement {
    const char* label;
    AkVector front, top, source;
    int louder;  // +1 right, -1 left, 0 about even
};

class LoopbackPanning : public Engine, public ::testing::WithParamInterface<Placement> {};

TEST_P(LoopbackPanning, SourceSideDecidesTheLouderChannel) {
    Start(soundtest::Output::Loopback);
    const Placement& p = GetParam();
    Place(kListener, {0, 0, 0}, p.front, p.top);
    Place(kEmitter, p.source);
    AK::SoundEngine::PostEvent(kTone, kEmitter);
    AK::SoundEngine::RenderAudio();
    Levels l = Render(soundtest::LoopbackRate() / 5, 512);
    ASSERT_GT(l.left + l.right, 0.01);
    if (p.louder > 0) {
        EXPECT_GT(l.right, 1.5 * l.left);
    } else if (p.louder < 0) {
        EXPECT_GT(l.left, 1.5 * l.right);
    } else {
        EXPECT_NEAR(l.left / l.right, 1.0, 0.1);
    }
}

// The label becomes the test name, so labels hold only letters, digits and underscores, as gtest
// requires for names.
INSTANTIATE_TEST_SUITE_P(
    Table, LoopbackPanning,
    ::testing::Values(Placement{"right", {0, 0, 1}, {0, 1, 0}, {3, 0, 0}, +1},
                      Placement{"left", {0, 0, 1}, {0, 1, 0}, {-3, 0, 0}, -1},
                      Placement{"ahead", {0, 0, 1}, {0, 1, 0}, {0, 0, 3}, 0},
                      // Facing +x with y up, +z is on the left (the engine's space is left-handed).
                      Placement{"facing_x_source_z", {1, 0, 0}, {0, 1, 0}, {0, 0, 3}, -1},
                      // The game's listener: top along z; front along -x puts -y on the right.
                      Placement{"top_z", {-1, 0, 0}, {0, 0, 1}, {0, -3, 0}, +1}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.label); });
