// The sound wrapper against the engine stand-in: the start-up order and what
// a failed step leaves running, the guards while the engine is down, named
// objects, stops, the per-frame transforms as numbers, and play-at-a-point.
#include "sound/wwise.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "framework/framework_peers.h"
#include "game/car.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/win_testing.h"
#include "scene/scene.h"
#include "sound_fixtures.h"
#include "tools/hostile/sound_files.h"

// The wrapper's program-lifetime state.
extern int g_entityCount;
// With g_entityCount above, which numbers the default "Entity #n" names, this list outlives each
// test. Each PlayAtLocation with a position appends one entry. The entry's address is the
// temporary object's identifier and its value is the playing ID. The entry is erased when that
// event ends, so tests compare the list's size with a count taken at their start.
extern std::list<int> g_playAtLocationIDs;

using namespace soundfixture;

namespace {

// Builds the identifier the wrapper registers for a record, which is its address cast to
// AkGameObjectID, in decimal, so expected call strings can be made from record pointers.
std::string Id(const void* p) { return std::to_string((AkGameObjectID)(uintptr_t)p); }

// Gives the engine-side name of the first registered object with this identifier, or an empty
// string when none matches; tests use the empty result to show an object was unregistered.
std::string NameOf(AkGameObjectID id) {
    for (const auto& o : soundtest::Objects())
        if (o.id == id) return o.name;
    return "";
}

// Gives the first registered object with this name, or 0 when none matches; tests treat 0 as "not
// registered".
AkGameObjectID IdNamed(const std::string& name) {
    for (const auto& o : soundtest::Objects())
        if (o.name == name) return o.id;
    return 0;
}

// Number of objects registered with the engine at the moment, listeners included.
size_t ObjectCount() { return soundtest::Objects().size(); }

// A scratch bank folder as the working directory, and the engine's test state reset.
class Wrapper : public ::testing::Test {
protected:
    // The comma expression writes the banks into m_dir before m_cwd is built, so the working
    // directory switches to a folder that already holds them; this relies on m_dir being declared
    // before m_cwd. Draining assertions first keeps earlier tests' assertions out of this one.
    Wrapper() : m_cwd((WriteGameBanks(m_dir), m_dir.Path())) { win32test::TakeAssertions(); }
    // Drains assertions this test left unread so they cannot show up in the next test.
    ~Wrapper() override { win32test::TakeAssertions(); }

    // The listener record, found through the engine by its name.
    AkGameObjectID Listener() const { return IdNamed("MainListener"); }

    // Declared first, so it is built before and destroyed after everything below, around the whole
    // life of the wrapper.
    EngineTestState m_state;
    ScratchDir m_dir;
    ChangeDir m_cwd;
    // Declared last, so it is destroyed first, while the working directory and the engine state
    // are still in place.
    CWwise m_wwise;
};

}  // namespace

TEST_F(Wrapper, StartsAndStopsTheEngineInOrder) {
    // Recording starts before Init so every engine call Init makes is captured in order.
    soundtest::RecordCalls(true);
    m_wwise.Init();
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    // Read after Init, because the MainListener record is only registered then; its address-based
    // identifier goes into the expected strings.
    const std::string listener = std::to_string(Listener());
    EXPECT_EQ(soundtest::TakeCalls(), (std::vector<std::string>{
                                          "MemoryMgr::Init maxPools=20",
                                          "StreamMgr::Create",
                                          "LowLevelIO::Init asyncOpen=0",
                                          "StreamMgr::CreateDevice",
                                          "SoundEngine::Init defaultPool=2097152 lowerPool=4194304",
                                          "MusicEngine::Init",
                                          "Comm::Init",
                                          "LowLevelIO::SetBasePath wwisePrj/GeneratedSoundBanks/Windows/",
                                          "StreamMgr::SetCurrentLanguage English(US)",
                                          "SoundEngine::LoadBank Init.bnk pool=-1",
                                          "SoundEngine::LoadBank main.bnk pool=-1",
                                          "SoundEngine::RegisterGameObj " + listener + " MainListener",
                                          "SoundEngine::RegisterGameObj 10001 Listener (Default)",
                                          "SoundEngine::SetDefaultListeners 10001",
                                      }));
    // The only default listener is DEFAULT_LISTENER_ID, the fixed 10001 registered above, not the
    // MainListener record.
    EXPECT_EQ(soundtest::DefaultListeners(), std::vector<AkGameObjectID>{DEFAULT_LISTENER_ID});
    // Two objects: the MainListener record and the default listener.
    EXPECT_EQ(ObjectCount(), 2u);

    // Teardown runs in the reverse of Init's order, but only the MainListener record is
    // unregistered, not 10001.
    m_wwise.Uninit();
    EXPECT_EQ(soundtest::TakeCalls(), (std::vector<std::string>{
                                          "SoundEngine::UnregisterGameObj " + listener,
                                          "Comm::Term",
                                          "MusicEngine::Term",
                                          "SoundEngine::Term",
                                          "LowLevelIO::Term",
                                          "StreamMgr::DestroyDevice 0",
                                          "StreamMgr::Destroy",
                                          "MemoryMgr::Term",
                                      }));
    // After Uninit the engine reports itself down and the stream manager is gone, which is what
    // lets a later Init start over.
    EXPECT_FALSE(AK::SoundEngine::IsInitialized());
    EXPECT_EQ(AK::IAkStreamMgr::Get(), nullptr);
}

// One row of the failure table: the engine call made to fail, the single assertion Init must
// raise, and whether the sound engine counts as up afterwards.
struct FailedStep {
    const char* call;
    const char* assertion;
    bool engineUp;  // what IsInitialized reports afterwards
};

class WrapperInitFailure : public Wrapper, public ::testing::WithParamInterface<FailedStep> {};

TEST_P(WrapperInitFailure, StopsThereAndUninitStillTermsEverything) {
    const FailedStep& step = GetParam();
    // Only the named call fails; every other call behaves normally.
    soundtest::SetFailures({step.call});
    soundtest::RecordCalls(true);
    m_wwise.Init();
    EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>{step.assertion});
    std::vector<std::string> calls = soundtest::TakeCalls();
    ASSERT_FALSE(calls.empty());
    // rfind with position 0 checks that the last recorded call begins with the failed call's name.
    // For example "SoundEngine::Init defaultPool=..." begins with "SoundEngine::Init", so Init
    // recorded nothing after the failure.
    EXPECT_EQ(calls.back().rfind(step.call, 0), 0u) << "Init went on past " << step.call;
    // Only MusicEngine::Init and Comm::Init fail after SoundEngine::Init has succeeded, so only
    // those rows leave the engine up.
    EXPECT_EQ(AK::SoundEngine::IsInitialized(), step.engineUp);

    // What still runs: no listener record exists, so the listener operations do nothing.
    D3DXVECTOR3 v(1, 2, 3);
    m_wwise.SetListenerPos(&v);
    m_wwise.SetListenerRot(&v);
    EXPECT_EQ(m_wwise.PostEvent(kTitle), 0u);  // on identifier 0, which no object has
    m_wwise.StopAll();
    // A record is still made and returned even though start-up stopped early.
    WWISE_GAMEOBJ* obj = m_wwise.CreateGameObj(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), "BGM_YURUMU2");
    ASSERT_NE(obj, nullptr);
    m_wwise.Update();
    calls = soundtest::TakeCalls();
    // With the sound engine up, the post reaches it on object 0 with flags 0, the new record is
    // registered, and Update sends that record's position and renders; no listener transform is
    // sent.
    if (step.engineUp) {
        EXPECT_EQ(calls, (std::vector<std::string>{"SoundEngine::PostEvent 1801198963 0 flags=0",
                                                   "SoundEngine::RegisterGameObj " + Id(obj) + " BGM_YURUMU2",
                                                   "SoundEngine::SetPosition " + Id(obj),
                                                   "SoundEngine::RenderAudio"}));
    } else {
        // With the sound engine down, none of the calls above reached it and no frame was
        // rendered.
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(soundtest::RenderCount(), 0);
    }

    // Uninit after a partial start still terms each module, whether or not its Init ran.
    m_wwise.Uninit();
    calls = soundtest::TakeCalls();
    for (const char* term :
         {"Comm::Term", "MusicEngine::Term", "SoundEngine::Term", "LowLevelIO::Term", "MemoryMgr::Term"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string(term)), calls.end()) << term;
    // The memory manager is termed last, as in the full teardown.
    EXPECT_EQ(calls.back(), "MemoryMgr::Term");

    // Nothing is left behind: a later start-up succeeds from scratch.
    soundtest::SetFailures({});
    // A second wrapper starts with no assertion, so the failed start-up left nothing that blocks a
    // restart.
    CWwise again;
    again.Init();
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    EXPECT_TRUE(AK::SoundEngine::IsInitialized());
    again.Uninit();
}

// The rows follow Init's order. Each assertion string must match the raised expression text
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapperInitFailure,
    ::testing::Values(FailedStep{"MemoryMgr::Init", "!\"Could not create the memory manager.\"", false},
                      FailedStep{"StreamMgr::Create", "!\"Could not create the Stream Manager\"", false},
                      FailedStep{"StreamMgr::CreateDevice",
                                 "!\"Could not create the streaming device and Low-Level I/O system\"",
                                 false},
                      FailedStep{"SoundEngine::Init", "!\"Could not initialize the Sound Engine.\"", false},
                      FailedStep{"MusicEngine::Init", "!\"Could not initialize the Music Engine.\"", true},
                      FailedStep{"Comm::Init", "!\"Could not initialize communication.\"", true}),
    [](const ::testing::TestParamInfo<FailedStep>& info) {
        // The test name is the failed call with its colons removed, e.g. "StreamMgr::CreateDevice"
        // becomes "StreamMgrCreateDevice", because test names take only letters, digits and
        // underscores.
        std::string name = info.param.call;
        name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
        return name;
    });

// A second scratch folder, written with false, becomes the working directory in place of the
// fixture's. Init raises exactly one assertion, and the engine's error text names main.bnk.
TEST_F(Wrapper, MissingMainBankRaisesOneAssertionAndRunsOn) {
    ScratchDir bare;
    WriteGameBanks(bare, false);
    ChangeDir cwd(bare.Path());
    m_wwise.Init();
    EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>{"retValue == AK_Success"});
    EXPECT_NE(soundtest::LastError().find("main.bnk"), std::string::npos);
    // Init went on past the failed bank load: the listener record is registered.
    EXPECT_NE(Listener(), 0u);
    EXPECT_EQ(m_wwise.PostEvent(kTitle), 0u);  // the event came with the missing bank
    m_wwise.Update();
    // The frame is still rendered once.
    EXPECT_EQ(soundtest::RenderCount(), 1);
    m_wwise.Uninit();
}

TEST_F(Wrapper, WhileTheEngineIsDownNothingReachesIt) {
    soundtest::RecordCalls(true);
    WWISE_GAMEOBJ* obj = m_wwise.CreateGameObj(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 0), "BGM_YURUMU2");
    ASSERT_NE(obj, nullptr);
    // Both calls return 0 instead of an engine result while the engine is down.
    EXPECT_EQ(m_wwise.RegisterGameObj(obj, "x"), 0);
    EXPECT_EQ(m_wwise.UnregisterGameObj(obj), 0);
    EXPECT_EQ(m_wwise.PostEvent(kTitle), 0u);
    m_wwise.PostEventOnObj(kGame, "BGM_YURUMU2");
    m_wwise.PostEventByName("BGM_YURUMU2", "BGM_YURUMU2");
    m_wwise.StopAll();
    m_wwise.StopAllOnObj("absent");  // not even the name check runs
    // Without the engine no name maps to an ID.
    EXPECT_EQ(m_wwise.GetID("BGM_YURUMU"), 0u);
    m_wwise.SetRTPC(1, 2.0f);
    m_wwise.SetState(1, 2);
    D3DXVECTOR3 where(4, 5, 6);
    EXPECT_EQ(m_wwise.PlayAtLocation(kShort, &where), 0u);
    EXPECT_EQ(m_wwise.PlayAtLocationByName("short_blip", &where), 0u);
    m_wwise.DeleteGameObj("BGM_YURUMU2");  // the record stays
    m_wwise.Update();
    // None of the calls above reached the engine and none raised an assertion.
    EXPECT_TRUE(soundtest::TakeCalls().empty());
    EXPECT_TRUE(win32test::TakeAssertions().empty());

    // The record itself still changes.
    m_wwise.SetObjPos("BGM_YURUMU2", &where);
    // SetObjPos writes the named record's m_pos whether or not the engine is up.
    EXPECT_EQ(obj->m_pos, where);
    // Log talks to the engine all the same.
    m_wwise.Log("hello");
    EXPECT_EQ(soundtest::TakeCalls(),
              std::vector<std::string>{"Monitor::PostString 1 0 18446744073709551615 0 0 hello"});
    m_wwise.Uninit();  // frees the records it kept, engine or not
}

TEST_F(Wrapper, CreateGameObjReplacesARecordUnderTheSameName) {
    m_wwise.Init();
    WWISE_GAMEOBJ* first = m_wwise.CreateGameObj(D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 0), "BGM_YURUMU2");
    // A voice on the first record lets the test see that it stops when the record is replaced.
    m_wwise.PostEventOnObj(kGame, "BGM_YURUMU2");
    ASSERT_EQ(soundtest::Voices().size(), 1u);
    // Recording starts after the first record, so only the replacement's calls are captured.
    soundtest::RecordCalls(true);
    WWISE_GAMEOBJ* second = m_wwise.CreateGameObj(D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(0, 0, 0), "BGM_YURUMU2");
    EXPECT_NE(first, second);
    EXPECT_EQ(second->m_pos, D3DXVECTOR3(2, 0, 0));
    // The new record is registered before the old one goes; the old one's sound goes with it.
    EXPECT_EQ(soundtest::TakeCalls(), (std::vector<std::string>{
                                          "SoundEngine::RegisterGameObj " + Id(second) + " BGM_YURUMU2",
                                          "SoundEngine::UnregisterGameObj " + Id(first),
                                      }));
    // Unregistering the old record ended its voice.
    EXPECT_TRUE(soundtest::Voices().empty());
    EXPECT_EQ(ObjectCount(), 3u);  // MainListener, the default listener, the new record
    // The map holds the new record alone: one transform per frame under its identifier.
    m_wwise.Update();
    AkTransform t;
    // The frame's transform under the new record's identifier carries its x of 2, not the old
    // record's 1.
    ASSERT_TRUE(soundtest::LastPosition((AkGameObjectID)(uintptr_t)second, &t));
    EXPECT_FLOAT_EQ(t.Position().X, 2.0f);
    m_wwise.Uninit();
}

// Without a name there is no key to keep a record under: one assertion, no
// record, no engine object, and no default name used up.
TEST_F(Wrapper, CreateGameObjWithoutANameMakesNothing) {
    // Init runs first so the missing name, not the engine being down, is what stops the call.
    m_wwise.Init();
    // Snapshot of the default-name counter, to show a failed create hands out no "Entity #n" name.
    const int named = g_entityCount;
    const size_t objects = ObjectCount();
    soundtest::RecordCalls(true);
    EXPECT_EQ(m_wwise.CreateGameObj(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 0), nullptr), nullptr);
    EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>{"!\"引数の名前が不正\""});
    EXPECT_TRUE(soundtest::TakeCalls().empty());
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(g_entityCount, named);
    m_wwise.Update();  // the per-frame step meets no broken record
    m_wwise.Uninit();
}

TEST_F(Wrapper, RegisterWithoutANameCountsDefaultNamesFromOneWhileTheEngineIsUp) {
    // The counter is reset so the expected names start at "Entity #1".
    g_entityCount = 0;
    WWISE_GAMEOBJ a{}, b{}, c{};
    // While the engine is down the call returns 0 before a default name is made, so the counter
    // stays 0.
    EXPECT_EQ(m_wwise.RegisterGameObj(&a, nullptr), 0);  // engine down: no name handed out
    EXPECT_EQ(g_entityCount, 0);
    m_wwise.Init();
    EXPECT_EQ(m_wwise.RegisterGameObj(&a, nullptr), AK_Success);
    EXPECT_EQ(m_wwise.RegisterGameObj(&b, nullptr), AK_Success);
    EXPECT_EQ(m_wwise.RegisterGameObj(&c, "named"), AK_Success);
    // Each unnamed register advances the counter and then names the object, giving 1 then 2.
    EXPECT_EQ(NameOf((AkGameObjectID)(uintptr_t)&a), "Entity #1");
    EXPECT_EQ(NameOf((AkGameObjectID)(uintptr_t)&b), "Entity #2");
    EXPECT_EQ(NameOf((AkGameObjectID)(uintptr_t)&c), "named");
    // Every record registered here is unregistered before Uninit.
    EXPECT_EQ(m_wwise.UnregisterGameObj(&a), AK_Success);
    m_wwise.UnregisterGameObj(&b);
    m_wwise.UnregisterGameObj(&c);
    m_wwise.Uninit();
}

TEST_F(Wrapper, StopAllStopsTheListenerAloneAndStopAllOnObjTheNamedObject) {
    m_wwise.Init();
    m_wwise.CreateGameObj(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), "BGM_YURUMU2");
    const AkGameObjectID bgm = IdNamed("BGM_YURUMU2");
    // PostEvent posts on the MainListener record, as the first voice's object shows.
    AkPlayingID title = m_wwise.PostEvent(kTitle);
    EXPECT_NE(title, 0u);
    m_wwise.PostEventOnObj(kGame, "BGM_YURUMU2");
    // Two voices: the title music on the listener record and the game music on the BGM record.
    ASSERT_EQ(soundtest::Voices().size(), 2u);
    EXPECT_EQ(soundtest::Voices()[0].gameObj, Listener());

    // StopAll ends only the listener record's voice; the BGM record's voice keeps playing.
    m_wwise.StopAll();
    ASSERT_EQ(soundtest::Voices().size(), 1u);
    EXPECT_EQ(soundtest::Voices()[0].gameObj, bgm);

    soundtest::RecordCalls(true);
    // An unknown name raises the name assertion and makes no engine call.
    m_wwise.StopAllOnObj("absent");
    EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>{"!\"引数の名前が不正\""});
    EXPECT_TRUE(soundtest::TakeCalls().empty());
    // Stops every voice on the named object but leaves it registered under the same identifier and
    // name.
    m_wwise.StopAllOnObj("BGM_YURUMU2");
    EXPECT_TRUE(soundtest::Voices().empty());
    EXPECT_EQ(IdNamed("BGM_YURUMU2"), bgm);  // stopped, still registered and named

    // An absent name is silent for a post and for a delete.
    m_wwise.PostEventOnObj(kGame, "absent");
    m_wwise.DeleteGameObj("absent");
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    // The only recorded call since recording began is the StopAll on the BGM object.
    EXPECT_EQ(soundtest::TakeCalls(),
              std::vector<std::string>{"SoundEngine::StopAll " + std::to_string(bgm)});
    m_wwise.Uninit();
}

TEST_F(Wrapper, PostByNameDeleteAndTheSoundDesignOperations) {
    m_wwise.Init();
    WWISE_GAMEOBJ* obj = m_wwise.CreateGameObj(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), "sfx");
    // The event is looked up by its name and posted on the record named "sfx".
    m_wwise.PostEventByName("long_blip", "sfx");
    ASSERT_EQ(soundtest::Voices().size(), 1u);
    EXPECT_EQ(soundtest::Voices()[0].eventID, kLong);
    // GetID maps an event name to the same ID the named constants hold.
    EXPECT_EQ(m_wwise.GetID("BGM_RESULT"), kResult);
    soundtest::RecordCalls(true);
    m_wwise.SetRTPC(7, 0.5f);
    m_wwise.SetState(8, 9);
    // Both values are passed to the engine unchanged.
    EXPECT_EQ(soundtest::TakeCalls(), (std::vector<std::string>{
                                          "SoundEngine::SetRTPCValue 7 0.5 18446744073709551615 0 4 0",
                                          "SoundEngine::SetState 8 9",
                                      }));
    // Deleting the record stops its voice and unregisters it.
    m_wwise.DeleteGameObj("sfx");
    EXPECT_TRUE(soundtest::Voices().empty());
    EXPECT_EQ(NameOf((AkGameObjectID)(uintptr_t)obj), "");
    D3DXVECTOR3 p(1, 1, 1);
    m_wwise.SetObjPos("sfx", &p);  // gone from the map
    EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>{"!\"引数の名前が不正\""});
    m_wwise.Uninit();
}

// ---- the per-frame step -----------------------------------------------------------------

namespace {

// Compares each component within 1e-6; the label tells which vector failed.
void ExpectVector(const AkVector& v, double x, double y, double z, const char* what) {
    EXPECT_NEAR(v.X, x, 1e-6) << what;
    EXPECT_NEAR(v.Y, y, 1e-6) << what;
    EXPECT_NEAR(v.Z, z, 1e-6) << what;
}

}  // namespace

TEST_F(Wrapper, UpdateHandsOverTheListenerAndEveryRecordThenRenders) {
    m_wwise.Init();
    const D3DXVECTOR3 pos(10, 2, -3);
    const D3DXVECTOR3 rot(0.7f, 2.0f, 0.3f);  // x is not read
    m_wwise.SetListenerPos(&pos);
    m_wwise.SetListenerRot(&rot);
    m_wwise.CreateGameObj(D3DXVECTOR3(-5, 1, 4), D3DXVECTOR3(0, 0.25f, -0.5f), "BGM_YURUMU2");
    soundtest::RecordCalls(true);
    m_wwise.Update();

    // The transform reads rot.z as a and rot.y minus the float quarter turn as b. Here a = 0.3 and
    // b = 2.0 - 1.5707964 ≈ 0.4292, so the front is about (0.9093 × 0.9553, 0.4161 × 0.9553,
    // 0.2955) = (0.869, 0.398, 0.296).
    const double a = 0.3f, b = 2.0f - 1.5707964f;
    AkTransform t;
    // The default listener's top is tilted along with a, not fixed.
    ASSERT_TRUE(soundtest::LastPosition(DEFAULT_LISTENER_ID, &t));
    ExpectVector(t.Position(), 10, 2, -3, "listener position");
    ExpectVector(t.OrientationFront(), cos(b) * cos(a), sin(b) * cos(a), sin(a), "listener front");
    ExpectVector(t.OrientationTop(), -cos(b) * sin(a), -sin(b) * sin(a), cos(a), "listener top");

    // The listener record again under its own identifier, with top (0, 1, 0).
    ASSERT_TRUE(soundtest::LastPosition(Listener(), &t));
    ExpectVector(t.Position(), 10, 2, -3, "record position");
    ExpectVector(t.OrientationFront(), cos(b) * cos(a), sin(b) * cos(a), sin(a), "record front");
    ExpectVector(t.OrientationTop(), 0, 1, 0, "record top");

    // The record's own rotation is (0, 0.25, -0.5), so a2 = -0.5 and b2 = 0.25 minus the quarter
    // turn.
    const double a2 = -0.5f, b2 = 0.25f - 1.5707964f;
    ASSERT_TRUE(soundtest::LastPosition(IdNamed("BGM_YURUMU2"), &t));
    ExpectVector(t.Position(), -5, 1, 4, "object position");
    ExpectVector(t.OrientationFront(), cos(b2) * cos(a2), sin(b2) * cos(a2), sin(a2), "object front");
    ExpectVector(t.OrientationTop(), 0, 1, 0, "object top");

    // The listener first, then the map's records, then one render.
    std::vector<std::string> calls = soundtest::TakeCalls();
    // Four calls: the default listener, then the listener record and the BGM record in map order
    // (not checked), then one render.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "SoundEngine::SetPosition 10001");
    EXPECT_EQ(calls[3], "SoundEngine::RenderAudio");
    m_wwise.Uninit();
}

TEST_F(Wrapper, TheCarsListenerRotationFacesAlongTheCar) {
    m_wwise.Init();
    // The car hands over (0, yaw - pi/2, 0); with yaw 0, b = -pi: front (-1, 0, 0), top (0, 0, 1).
    const D3DXVECTOR3 rot(0, 0.0f - 1.5707964f, 0);
    m_wwise.SetListenerRot(&rot);
    m_wwise.Update();
    AkTransform t;
    ASSERT_TRUE(soundtest::LastPosition(DEFAULT_LISTENER_ID, &t));
    ExpectVector(t.OrientationFront(), -1, 0, 0, "front");
    ExpectVector(t.OrientationTop(), 0, 0, 1, "top");
    m_wwise.Uninit();
}

// The whole road from the car to the ears: the car hands the listener its
// place and turn, the wrapper hands them to the engine, OpenAL Soft mixes.
// Heading a quarter turn (yaw pi/2), the listener faces (0, -1, 0) with its top
// along +z, so +x lies on its right. A turn handed over with the wrong sign
// faces it the other way and swaps the two sides. Its top along +z is the car's
// own right, where a source sits straight above the listener: heard evenly.
TEST_F(Wrapper, TheCarsListenerHearsItsRightSideOnTheRightChannel) {
    // Loopback output lets Render read back the mixed samples.
    soundtest::SetOutput(soundtest::Output::Loopback);
    m_wwise.Init();
    // Stops the test if the mix cannot be read back, since every level below depends on it.
    ASSERT_EQ(soundtest::ActiveOutput(), soundtest::Output::Loopback);
    // The car reaches this wrapper through the manager; the pointer is cleared before the wrapper
    // goes down.
    CManagerTest::Wwise() = &m_wwise;
    // The car is created heading a quarter turn (yaw pi/2).
    CCar* car = CCar::Create(D3DXVECTOR3(10, 0, -20), D3DXVECTOR3(0, 1.5707964f, 0), "car");
    const struct {
        const char* label;
        D3DXVECTOR3 offset;  // of the source from the car
        int louder;          // +1 right, -1 left, 0 even
    } cases[] = {{"+x", D3DXVECTOR3(3, 0, 0), +1},
                 {"-x", D3DXVECTOR3(-3, 0, 0), -1},
                 {"the car's right, +z", D3DXVECTOR3(0, 0, 3), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case hands the listener the car's current place and turn before the source is made.
        car->Update();
        // Each case creates "tone" again, replacing the previous case's record under that name.
        m_wwise.CreateGameObj(*car->GetPos() + c.offset, D3DXVECTOR3(0, 0, 0), "tone");
        m_wwise.PostEventOnObj(kTone, "tone");
        m_wwise.Update();
        // A fifth of a second of output at the loopback rate, measured per channel.
        const Levels l = Render(soundtest::LoopbackRate() / 5, 512);
        // Stopped before the next case so the cases' tones never overlap.
        m_wwise.StopAllOnObj("tone");
        // Something must be heard before the channels are compared; this also keeps the ratio
        // below from dividing by zero.
        ASSERT_GT(l.left + l.right, 0.01);
        if (c.louder > 0) {
            // A 1.5 times margin separates a side from the middle.
            EXPECT_GT(l.right, 1.5 * l.left);
        } else if (c.louder < 0) {
            EXPECT_GT(l.left, 1.5 * l.right);
        } else {
            EXPECT_NEAR(l.left / l.right, 1.0, 0.1);
        }
    }
    // The manager's pointer and the game objects go before the wrapper, so nothing calls into it
    // after Uninit.
    CManagerTest::Wwise() = nullptr;
    CCar::ReleaseAll();
    CScene::ReleaseAll();
    m_wwise.Uninit();
}

// ---- play at a point -----------------------------------------------------------------------

TEST_F(Wrapper, PlayAtLocationWithoutAPositionIsAPostOnTheListener) {
    m_wwise.Init();
    const size_t before = g_playAtLocationIDs.size();
    // With no position the result is the playing ID of a post on the listener record, not an
    // object identifier.
    AkGameObjectID r = m_wwise.PlayAtLocation(kShort, nullptr);
    EXPECT_NE(r, 0u);
    ASSERT_EQ(soundtest::Voices().size(), 1u);
    EXPECT_EQ(soundtest::Voices()[0].gameObj, Listener());
    EXPECT_EQ(r, soundtest::Voices()[0].playingID);
    // No list entry and no temporary object are made.
    EXPECT_EQ(g_playAtLocationIDs.size(), before);
    EXPECT_EQ(IdNamed("PlayAtLocation"), 0u);
    m_wwise.Uninit();
}

TEST_F(Wrapper, PlayAtLocationMakesATemporaryObjectThatGoesWhenItsEventEnds) {
    // The fake clock decides when voices end, so the event's end comes from Advance.
    FakeClock clock;
    m_wwise.Init();
    const size_t before = g_playAtLocationIDs.size();
    const D3DXVECTOR3 where(7, 8, 9);
    AkGameObjectID temp = m_wwise.PlayAtLocation(kShort, &where);
    ASSERT_NE(temp, 0u);
    // The temporary's identifier is the address of the newest list entry.
    EXPECT_EQ(temp, (AkGameObjectID)(uintptr_t)&g_playAtLocationIDs.back());
    EXPECT_EQ(g_playAtLocationIDs.size(), before + 1);
    // That entry holds the event's playing ID, which is how the end callback finds it.
    EXPECT_EQ((AkPlayingID)g_playAtLocationIDs.back(), soundtest::Voices()[0].playingID);
    EXPECT_EQ(NameOf(temp), "PlayAtLocation");
    AkTransform t;
    ASSERT_TRUE(soundtest::LastPosition(temp, &t));
    ExpectVector(t.Position(), 7, 8, 9, "position");
    // The temporary gets a fixed front (0, 0, 1) and top (0, 1, 0).
    ExpectVector(t.OrientationFront(), 0, 0, 1, "front");
    ExpectVector(t.OrientationTop(), 0, 1, 0, "top");

    m_wwise.Update();  // the voice starts
    // The short event lasts 0.1 s, so 0.2 s is past its end.
    clock.Advance(0.2);
    m_wwise.Update();  // it has ended: the callback removes the entry and the object
    EXPECT_EQ(g_playAtLocationIDs.size(), before);
    EXPECT_EQ(NameOf(temp), "");
    m_wwise.Uninit();
}

TEST_F(Wrapper, PlayAtLocationOfAnEventThatDoesNotStartUndoesItself) {
    m_wwise.Init();
    const size_t before = g_playAtLocationIDs.size();
    const size_t objects = ObjectCount();
    const D3DXVECTOR3 where(1, 2, 3);
    // An event that does not start leaves no entry and no object behind.
    EXPECT_EQ(m_wwise.PlayAtLocation(424242, &where), 0u);
    EXPECT_EQ(g_playAtLocationIDs.size(), before);
    EXPECT_EQ(ObjectCount(), objects);
    // A name that maps to no event returns 0 the same way.
    EXPECT_EQ(m_wwise.PlayAtLocationByName("no_such_event", &where), 0u);
    EXPECT_EQ(g_playAtLocationIDs.size(), before);
    // A known name adds an entry as a plain PlayAtLocation does.
    EXPECT_NE(m_wwise.PlayAtLocationByName("short_blip", &where), 0u);
    EXPECT_EQ(g_playAtLocationIDs.size(), before + 1);
    m_wwise.Uninit();
}

class PlayAtLocationOrder : public Wrapper, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayAtLocationOrder, TwoTemporariesEachRemoveOnlyTheirOwnEntry) {
    FakeClock clock;
    m_wwise.Init();
    const size_t before = g_playAtLocationIDs.size();
    // true posts the short event first, false the long one, so removal is checked from either end
    // of the list.
    const bool shortFirst = GetParam();
    const D3DXVECTOR3 a(1, 0, 0), b(2, 0, 0);
    AkGameObjectID first = m_wwise.PlayAtLocation(shortFirst ? kShort : kLong, &a);
    AkGameObjectID second = m_wwise.PlayAtLocation(shortFirst ? kLong : kShort, &b);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    const AkGameObjectID shortObj = shortFirst ? first : second;
    const AkGameObjectID longObj = shortFirst ? second : first;
    // The identifier is the list entry's address, so reading the int stored there gives the long
    // event's playing ID.
    const AkPlayingID longPlaying = (AkPlayingID) * (int*)(uintptr_t)longObj;
    m_wwise.Update();
    clock.Advance(0.15);  // the short one (0.1 s) has ended, the long one (0.3 s) has not
    m_wwise.Update();
    // Only the long event's entry is left, whichever end of the list the short one sat at.
    ASSERT_EQ(g_playAtLocationIDs.size(), before + 1);
    EXPECT_EQ((AkPlayingID)g_playAtLocationIDs.back(), longPlaying);
    EXPECT_EQ(NameOf(shortObj), "");
    EXPECT_EQ(NameOf(longObj), "PlayAtLocation");
    // At 0.35 s in total the long event (0.3 s) has ended too.
    clock.Advance(0.2);
    m_wwise.Update();
    EXPECT_EQ(g_playAtLocationIDs.size(), before);
    EXPECT_EQ(NameOf(longObj), "");
    m_wwise.Uninit();
}

INSTANTIATE_TEST_SUITE_P(Order, PlayAtLocationOrder, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ShortPostedFirst" : "LongPostedFirst");
                         });

// ---- the game's own banks and music ------------------------------------------------------------

TEST(GameBanks, LoadAndEveryModeEventPlaysItsMusic) {
    // There is no fixture here, so Init loads from the working directory as the test starts with
    // it.
    EngineTestState state;
    win32test::TakeAssertions();
    CWwise wwise;
    wwise.Init();  // from the repository's own bank folder
    EXPECT_TRUE(win32test::TakeAssertions().empty()) << soundtest::LastError();
    struct {
        AkUniqueID event;
        const char* file;
    } modes[] = {{1801198963, "title.ogg"}, {1963088955, "game.ogg"}, {4239768699u, "result.ogg"}};
    // Each event must play its own file as one looping voice. StopAll between events keeps the
    // count at one.
    for (const auto& mode : modes) {
        EXPECT_NE(wwise.PostEvent(mode.event), 0u) << mode.file;
        ASSERT_EQ(soundtest::Voices().size(), 1u) << mode.file;
        EXPECT_EQ(soundtest::Voices()[0].file, mode.file);
        EXPECT_TRUE(soundtest::Voices()[0].loop);
        wwise.StopAll();
    }
    wwise.Uninit();
}

// The game's music through the engine sounds as its file does: the same level on each channel, at the
// volume its banks give it (Init.bnk -3 dB, the game's event a further -2 dB).
TEST(GameBanks, EachModeSoundsAsItsFileAtItsBanksVolume) {
    EngineTestState state;
    // Loopback output lets the mixed samples be measured.
    soundtest::SetOutput(soundtest::Output::Loopback);
    CWwise wwise;
    wwise.Init();
    struct {
        AkUniqueID event;
        const char* file;
        double db;
    } modes[] = {
        {1801198963, "title.ogg", -3}, {1963088955, "game.ogg", -5}, {4239768699u, "result.ogg", -3}};
    // Samples per second of the loopback output; each block below renders a quarter second.
    const int rate = soundtest::LoopbackRate();
    for (const auto& mode : modes) {
        ASSERT_NE(wwise.PostEvent(mode.event), 0u) << mode.file;
        double left = 0, right = 0;
        const int blocks = 8;  // two seconds
        for (int i = 0; i < blocks; ++i) {
            wwise.Update();
            const Levels l = Render(rate / 4);
            // Each block's level is squared and averaged over the eight blocks, so the square
            // roots below compare levels over the same two seconds.
            left += l.left * l.left / blocks;
            right += l.right * l.right / blocks;
        }
        // Opens the music file directly to measure the level it has before the engine.
        SF_INFO info = {};
        SNDFILE* file =
            sf_open((std::string(DRIVEGAME_SOURCE_DIR) + "/wwisePrj/GeneratedSoundBanks/Windows/" + mode.file)
                        .c_str(),
                    SFM_READ, &info);
        ASSERT_TRUE(file && info.channels == 2) << mode.file;
        // Room for two seconds of two-channel frames; sf_readf_float fills it and returns the
        // frames actually read.
        std::vector<float> samples((size_t)info.samplerate * 2 * 2);
        const sf_count_t frames = sf_readf_float(file, samples.data(), info.samplerate * 2);
        sf_close(file);
        double fileLeft = 0, fileRight = 0;
        for (sf_count_t i = 0; i < frames; ++i) {
            // Mean square of each channel over the frames read, interleaved left then right.
            fileLeft += samples[2 * i] * samples[2 * i] / frames;
            fileRight += samples[2 * i + 1] * samples[2 * i + 1] / frames;
        }
        // Converts decibels to an amplitude factor, e.g. -3 dB gives 0.708 and -5 dB gives 0.562.
        const double gain = std::pow(10.0, mode.db / 20);
        // The engine's level over the file's level must equal the bank gain within 2%, separately
        // on each channel.
        EXPECT_NEAR(std::sqrt(left / fileLeft), gain, 0.02 * gain) << mode.file;
        EXPECT_NEAR(std::sqrt(right / fileRight), gain, 0.02 * gain) << mode.file;
        // Stop, then render a quarter second, so the next event's measure holds none of this
        // music.
        wwise.StopAll();
        wwise.Update();
        Render(rate / 4);
    }
    wwise.Uninit();
}

// Music as users have it, with a cover picture of 1 MB in its tags, plays as the game's music beside
// the game's own banks in the sound memory the game gives the engine.
TEST(GameBanks, MusicWithACoverPictureOfAMegabytePlays) {
    const std::string banks = "wwisePrj/GeneratedSoundBanks/Windows/";
    const std::string own = std::string(DRIVEGAME_SOURCE_DIR) + "/" + banks;
    // Reads a whole file as raw bytes.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    hostile::FlacRecipe flac;
    // A cover picture of 1 << 20 bytes, one mebibyte.
    flac.pictureBytes = 1 << 20;
    const struct {
        const char* label;
        std::string title;
    } cases[] = {
        {"vorbis",
         hostile::WithComments(read(own + "title.ogg"), {"TITLE=Title", hostile::CoverArtComment(1 << 20)})},
        {"flac", hostile::FlacFile(flac)},
    };
    // Each case gets a fresh folder holding the real banks and other music, with only title.ogg
    // swapped for the case's file.
    for (const auto& c : cases) {
        ScratchDir dir;
        for (const char* name : {"Init.bnk", "main.bnk", "game.ogg", "result.ogg"})
            dir.Write(banks + name, read(own + name));
        dir.Write(banks + "title.ogg", c.title);
        // The working directory changes before the engine state and the wrapper are made, so at
        // the end of each pass they are destroyed before it is restored.
        ChangeDir into(dir.Path());
        EngineTestState state;
        win32test::TakeAssertions();
        CWwise wwise;
        wwise.Init();
        EXPECT_TRUE(win32test::TakeAssertions().empty()) << c.label << ": " << soundtest::LastError();
        EXPECT_NE(wwise.PostEvent(kTitle), 0u) << c.label;
        ASSERT_EQ(soundtest::Voices().size(), 1u) << c.label << ": " << soundtest::LastError();
        // The decoder's memory includes the picture, so it exceeds one mebibyte.
        EXPECT_GT(soundtest::Memory().decoderBytes, 1u << 20) << c.label;  // charged for its picture
        // The next screen's music starts while the cover's still plays.
        EXPECT_NE(wwise.PostEvent(kGame), 0u) << c.label;
        EXPECT_EQ(soundtest::Voices().size(), 2u) << c.label << ": " << soundtest::LastError();
        wwise.Uninit();
    }
}
