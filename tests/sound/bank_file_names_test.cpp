// Banks and the audio they name, opened through the file layer as Windows
// opens them: folders and files in another letter case, '\' in the names a
// bank writes; a FIFO in their place refused without waiting; and each
// distinct audio file a bank names opened once when the bank loads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/soundengine/file_package_io.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "sound_fixtures.h"
#include "support/file_fixtures.h"

using namespace soundfixture;

namespace {

// The game's file layer, counting the files it is asked to open.
class CountingIO : public CAkFilePackageLowLevelIOBlocking {
public:
    AKRESULT Open(const AkOSChar* name, AkOpenMode mode, AkFileSystemFlags* flags, bool& sync,
                  AkFileDesc& desc) override {
        ++opened[std::string(name, name + std::wcslen(name))];
        return CAkFilePackageLowLevelIOBlocking::Open(name, mode, flags, sync, desc);
    }
    std::map<std::string, int> opened;
};

class BankFiles : public ::testing::Test {
protected:
    // The engine as the game brings it up, over the game's bank folder below the scratch folder;
    // the folder on disk is spelt in other letter cases.
    void Start() {
        StartEngine(m_io, BankDir(m_dir.Path()));
        if (HasFatalFailure()) return;
        ASSERT_EQ(AK::StreamMgr::SetCurrentLanguage(L"English(US)"), AK_Success);
        ASSERT_EQ(AK::SoundEngine::RegisterGameObj(kObject, "object"), AK_Success);
    }
    void TearDown() override { StopEngine(m_io); }
    std::string OnDisk(const std::string& relative) const {
        return m_dir.Path() + "/WWISEPRJ/generatedSoundBanks/windows/" + relative;
    }

    static constexpr AkGameObjectID kObject = 7;
    EngineTestState m_state;
    ScratchDir m_dir;
    CountingIO m_io;
};

TEST_F(BankFiles, BanksAndTheirAudioOpenByWindowsNames) {
    m_dir.Write("WWISEPRJ/generatedSoundBanks/windows/MAIN.bnk",
                "drivegame-soundbank 1\nevent 1\n  play Music\\Title.WAV\nend\n"
                "event 2\n  play voice\\Hello.wav\nend\n");
    WriteSine(OnDisk("music/title.wav"), 2, 22050, 0.2, 330.0);
    WriteSine(OnDisk("english(us)/VOICE/hello.wav"), 1, 22050, 0.2, 440.0);
    Start();
    AkBankID id;
    ASSERT_EQ(AK::SoundEngine::LoadBank("main.bnk", AK_DEFAULT_POOL_ID, id), AK_Success)
        << soundtest::LastError();
    EXPECT_EQ(soundtest::LastError(), "");
    // Written with '\', a name still cannot climb out of the bank folder.
    m_dir.Write("WWISEPRJ/generatedSoundBanks/outside.bnk", "drivegame-soundbank 1\n");
    EXPECT_EQ(AK::SoundEngine::LoadBank("..\\outside.bnk", AK_DEFAULT_POOL_ID, id), AK_Fail);
    for (AkUniqueID event : {1u, 2u})
        EXPECT_NE(AK::SoundEngine::PostEvent(event, kObject), AK_INVALID_PLAYING_ID);
    EXPECT_EQ(soundtest::Voices().size(), 2u) << soundtest::LastError();
}

TEST_F(BankFiles, AFifoInPlaceOfABankOrItsAudioIsRefusedWithoutWaiting) {
    m_dir.Write("WWISEPRJ/generatedSoundBanks/windows/main.bnk",
                "drivegame-soundbank 1\nevent 1\n  play Pipe.wav\nend\n");
    mkfifo(OnDisk("pipe.bnk").c_str(), 0600);
    mkfifo(OnDisk("pipe.wav").c_str(), 0600);
    Start();
    AkBankID id;
    AKRESULT loaded = AK_Success;
    testing::internal::CaptureStderr();
    const bool returned = filefixture::ReturnsWithoutAWriter(
        OnDisk("pipe.bnk"), [&] { loaded = AK::SoundEngine::LoadBank("PIPE.bnk", AK_DEFAULT_POOL_ID, id); });
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Windows/PIPE.bnk': not a regular file"),
              std::string::npos);
    ASSERT_TRUE(returned) << "waited for a writer";
    EXPECT_EQ(loaded, AK_Fail);

    AkPlayingID playing = AK_INVALID_PLAYING_ID;
    ASSERT_TRUE(filefixture::ReturnsWithoutAWriter(OnDisk("pipe.wav"), [&] {
        loaded = AK::SoundEngine::LoadBank("main.bnk", AK_DEFAULT_POOL_ID, id);
        playing = AK::SoundEngine::PostEvent(1, kObject);
    }));
    EXPECT_EQ(loaded, AK_Success);  // audio that cannot play does not fail its bank
    EXPECT_NE(playing, AK_INVALID_PLAYING_ID);
    EXPECT_TRUE(soundtest::Voices().empty());
    EXPECT_NE(soundtest::LastError().find("cannot play 'Pipe.wav'"), std::string::npos)
        << soundtest::LastError();
}

TEST_F(BankFiles, EachAudioFileABankNamesIsOpenedOnceAsItLoads) {
    std::string bank = "drivegame-soundbank 1\n";
    for (int event = 1; event <= 3; ++event) {
        bank += "event " + std::to_string(event) + "\n";
        for (int play = 0; play < 4; ++play) bank += "  play a.wav\n";
        bank += "  play b.wav\n  play missing.wav\nend\n";
    }
    m_dir.Write("WWISEPRJ/generatedSoundBanks/windows/main.bnk", bank);
    WriteSine(OnDisk("a.wav"), 1, 22050, 0.1, 440.0);
    WriteSine(OnDisk("b.wav"), 1, 22050, 0.1, 660.0);
    Start();
    AkBankID id;
    testing::internal::CaptureStderr();
    EXPECT_EQ(AK::SoundEngine::LoadBank("main.bnk", AK_DEFAULT_POOL_ID, id), AK_Success);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sound: LoadBank(\"main.bnk\"): event 1: 'missing.wav': file not found\n");
    EXPECT_EQ(m_io.opened,
              (std::map<std::string, int>{{"main.bnk", 1}, {"a.wav", 1}, {"b.wav", 1}, {"missing.wav", 1}}));
}

}  // namespace
