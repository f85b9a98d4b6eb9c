// The sound events of the three modes: each plays while its mode is current
// and stops with it; the game's music object is made anew on each visit.
#include "game_fixture.h"
#include "sound/wwise.h"

namespace {

using Events = std::vector<AkUniqueID>;

class ModeSoundTest : public ManagerFixture {
protected:
    void Enter() {
        Key(DIK_RETURN, true);
        Frame();
        Key(DIK_RETURN, false);
        Frame();
    }
};

TEST_F(ModeSoundTest, EachModePlaysItsEventOnlyWhileCurrent) {
    CManager::SetMode(new CModeTitle);
    Frame();
    EXPECT_EQ(EventsOn("MainListener"), Events{EVENT_TITLE});

    Enter();  // game
    EXPECT_EQ(EventsOn("MainListener"), Events{});
    EXPECT_EQ(EventsOn("BGM_YURUMU2"), Events{EVENT_GAME});

    Enter();  // result
    EXPECT_EQ(EventsOn("BGM_YURUMU2"), Events{});
    EXPECT_EQ(EventsOn("MainListener"), Events{EVENT_RESULT});
    EXPECT_EQ(ObjectsNamed("BGM_YURUMU2"), 1);  // stopped, still registered

    Enter();  // title
    EXPECT_EQ(EventsOn("MainListener"), Events{EVENT_TITLE});
}

TEST_F(ModeSoundTest, AGameVisitReplacesTheMusicObject) {
    for (int visit = 0; visit < 3; ++visit) {
        CManager::SetMode(new CModeGame);
        Frame();
        EXPECT_EQ(ObjectsNamed("BGM_YURUMU2"), 1);
        EXPECT_EQ(EventsOn("BGM_YURUMU2"), Events{EVENT_GAME});
        EndMode();
    }
}

// The music object is made at the origin and put back there every frame,
// whatever moved it in between.
TEST_F(ModeSoundTest, TheMusicObjectStaysAtTheOrigin) {
    CManager::SetMode(new CModeGame);
    WWISE_GAMEOBJ* music = nullptr;  // a record's engine identifier is its address
    for (const soundtest::ObjectInfo& object : soundtest::Objects())
        if (object.name == "BGM_YURUMU2") music = reinterpret_cast<WWISE_GAMEOBJ*>(object.id);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->m_pos, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(music->m_rot, D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 away(5, 6, 7);
    CManager::GetWwise()->SetObjPos("BGM_YURUMU2", &away);
    Frame();
    AkTransform heard;
    ASSERT_TRUE(soundtest::LastPosition(reinterpret_cast<AkGameObjectID>(music), &heard));
    EXPECT_EQ(heard.Position().X, 0.0f);
    EXPECT_EQ(heard.Position().Y, 0.0f);
    EXPECT_EQ(heard.Position().Z, 0.0f);
}

TEST_F(ModeSoundTest, TheListenerFollowsTheCar) {
    CManager::SetMode(new CModeGame);
    Key(DIK_W, true);
    Frames(20);
    CCar* car = CCar::GetCar(CPlayer::GetName());
    ASSERT_NE(car, nullptr);
    AkTransform listener;
    ASSERT_TRUE(soundtest::LastPosition(DEFAULT_LISTENER_ID, &listener));
    const AkVector position = listener.Position();
    EXPECT_FLOAT_EQ(position.X, car->GetPos()->x);
    EXPECT_FLOAT_EQ(position.Y, car->GetPos()->y);
    EXPECT_FLOAT_EQ(position.Z, car->GetPos()->z);
}

class EngineDownTest : public ModeSoundTest {
protected:
    void SetUp() override {
        soundFailures_ = {"SoundEngine::Init"};
        ModeSoundTest::SetUp();
    }
};

TEST_F(EngineDownTest, ModesRunUnchangedWithoutSound) {
    CManager::SetMode(new CModeTitle);
    Frames(3);
    for (Screen next : {Screen::Game, Screen::Result, Screen::Title}) {
        Enter();
        EXPECT_STREQ(ScreenName(CurrentScreen()), ScreenName(next));
        Frames(3);
    }
    EXPECT_TRUE(soundtest::Voices().empty());
}

}  // namespace

namespace {

// Repeated cycles through the three screens leave nothing behind: every visit
// of the title finds the same scenes, cars, sound objects and voices.
TEST_F(ModeSoundTest, RepeatedCyclesLeaveNothingBehind) {
    struct Census {
        size_t scenes, cars, objects, voices;
        bool operator==(const Census&) const = default;
    };
    auto take = [] {
        return Census{SceneCount(), GameTestAccess::CarCount(), soundtest::Objects().size(),
                      soundtest::Voices().size()};
    };
    CManager::SetMode(new CModeGame);  // the music object exists from the first game on
    Enter();
    Enter();
    std::vector<Census> atTitle;
    for (int cycle = 0; cycle < 4; ++cycle) {
        Frames(3);
        atTitle.push_back(take());
        Enter();  // game
        Frames(3);
        Enter();  // result
        Frames(3);
        Enter();  // title
    }
    for (size_t i = 1; i < atTitle.size(); ++i) EXPECT_TRUE(atTitle[i] == atTitle[0]) << "cycle " << i;
    EXPECT_EQ(atTitle[0].cars, 0u);
    EXPECT_EQ(atTitle[0].scenes, 2u);
    EXPECT_EQ(atTitle[0].voices, 1u);
}

}  // namespace
