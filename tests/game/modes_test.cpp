// The three modes driven through the manager frame by frame: the hand-over on
// Enter, what each mode builds and what its end leaves behind.
#include <cmath>
#include <cstdlib>
#include <set>

#include "framework/recording.h"
#include "game_fixture.h"
#include "scene/scene3dpoly.h"
#include "scene/scene_fixture.h"
#include "scene/scenefield.h"
#include "scene/scenemodel.h"
#include "scene/sceneskydome.h"

namespace {

using A = GameTestAccess;

const char PLAYER_NAME[] = "data/MODEL/car/body.x";

struct Point {
    float x, y, z;
    int slot;  // the particle's slot in the pool
};

// World translations of the quads drawn with DrawPrimitive since the last
// clear of the log whose distance from the vertical axis is the spawn ring's:
// the title and result particles.
std::vector<Point> RingParticleDraws() {
    std::vector<Point> found;
    Point world = {0, 0, 0, -1};
    for (const std::string& line : d3d9rec::Calls()) {
        if (line.rfind("SetTransform(256,", 0) == 0) {
            const size_t open = line.find('[');
            const size_t close = line.find(']');
            std::vector<float> m;
            std::string body = line.substr(open + 1, close - open - 1);
            char* cursor = body.data();
            while (*cursor) {
                char* end = nullptr;
                const float value = std::strtof(cursor, &end);
                if (end == cursor) break;
                m.push_back(value);
                cursor = end;
            }
            if (m.size() == 16) world = {m[12], m[13], m[14], -1};
        } else if (line.rfind("DrawPrimitive(", 0) == 0) {
            world.slot = std::atoi(rec::Args(line).at(1).c_str()) / 4;
            if (std::fabs(std::hypot(world.x, world.z) - 51.0f) < 1e-3f) found.push_back(world);
        }
    }
    return found;
}

// Frames since a particle was spawned: the pool moves it up 0.1 a frame.
int Age(const Point& p) { return static_cast<int>(std::lround(p.y * 10.0f)); }

// A seed whose next two draws of rand() % 720 are both 360: r1 = r2 = 0.
const unsigned SEED_BOTH_360 = 11680;

// 0xAARRGGBB of a scene's colour, as the vertices carry it.
D3DCOLOR Argb(CScene3D* scene) {
    return D3DCOLOR_ARGB(*scene->GetColorA(), *scene->GetColorR(), *scene->GetColorG(), *scene->GetColorB());
}

class ModesTest : public ManagerFixture {
protected:
    // Presses Enter for one frame, then lets it go for one.
    void PressEnter() {
        Key(DIK_RETURN, true);
        Frame();
        Key(DIK_RETURN, false);
        Frame();
    }
    static int BackdropColor(CBgCylinder* bg) {
        return (*bg->GetColorR() << 16) | (*bg->GetColorG() << 8) | *bg->GetColorB();
    }
};

TEST_F(ModesTest, EnterCyclesTitleGameResultTitle) {
    CManager::SetMode(new CModeTitle);
    Frame();
    EXPECT_STREQ(ScreenName(CurrentScreen()), "title");
    const Screen cycle[] = {Screen::Game, Screen::Result, Screen::Title, Screen::Game};
    for (Screen next : cycle) {
        Key(DIK_RETURN, true);
        Frame();
        // The successor's scenes exist on the frame of the key press.
        EXPECT_STREQ(ScreenName(CurrentScreen()), ScreenName(next));
        Key(DIK_RETURN, false);
        Frame();
        EXPECT_STREQ(ScreenName(CurrentScreen()), ScreenName(next));
    }
}

TEST_F(ModesTest, HoldingEnterChangesModeOnlyOnce) {
    CManager::SetMode(new CModeTitle);
    Frame();
    Key(DIK_RETURN, true);
    Frames(30);
    EXPECT_STREQ(ScreenName(CurrentScreen()), "game");
    Key(DIK_RETURN, false);
    Frames(2);
    EXPECT_STREQ(ScreenName(CurrentScreen()), "game");
}

TEST_F(ModesTest, EnterOnTheFirstFrameOfTheGameHandsOverAfterThePlayerStep) {
    CManager::SetMode(new CModeGame);
    CCar* car = CCar::GetCar(PLAYER_NAME);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetPos()->y, 1.0f);

    Key(DIK_RETURN, true);
    Frame();

    EXPECT_STREQ(ScreenName(CurrentScreen()), "result");
    EXPECT_EQ(CCar::GetCar(PLAYER_NAME), nullptr);
    // The player stepped the car before the hand-over: the row shows the
    // position after that step (the row lives on after the mode).
    CDebugStr::UpdateAll();
    const std::vector<float> row = DebugRowValues("PLAYER_POS");
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[1], 0.9f, 1e-5f);
    // The result's backdrop was updated by the lists in the same frame: its
    // vertices carry the white of Create, not the black of Init.
    std::vector<CBgCylinder*> bg = ScenesOf<CBgCylinder>(1);
    ASSERT_EQ(bg.size(), 1u);
    VERTEX_3D* vtx = nullptr;
    ASSERT_EQ(A::VertexBuffer(bg[0])->Lock(0, 0, reinterpret_cast<void**>(&vtx), 0), S_OK);
    EXPECT_EQ(vtx[0].diffuse, 0xFFFFFFFFu);
    A::VertexBuffer(bg[0])->Unlock();
}

TEST_F(ModesTest, GameModeBuildsArenaPlayerAndCarAndFollowsTheCar) {
    CManager::SetMode(new CModeGame);
    EXPECT_EQ(ScenesOf<CSceneSkydome>(4).size(), 1u);
    EXPECT_EQ(ScenesOf<CSceneField>(4).size(), 1u);
    EXPECT_EQ(ScenesOf<CSceneModel>(4).size(), 15u);  // five car parts, ten figure parts
    EXPECT_EQ(SceneCount(), 17u);
    std::vector<CSceneSkydome*> sky = ScenesOf<CSceneSkydome>(4);
    EXPECT_EQ(*sky[0]->GetPos(), D3DXVECTOR3(0, -500, 0));
    EXPECT_EQ(*sky[0]->GetScale(), D3DXVECTOR3(1000, 1500, 1000));
    EXPECT_EQ(CPlayer::GetName(), PLAYER_NAME);

    Frames(3);
    CCar* car = CCar::GetCar(PLAYER_NAME);
    ASSERT_NE(car, nullptr);
    // Follow mode: level view, 5 behind the look point at heading 0.
    const D3DXVECTOR3 eye = *CManager::GetCamera()->GetEye();
    const D3DXVECTOR3 look = *car->GetLookAt();
    EXPECT_NEAR(eye.y, look.y + 2.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(eye.x - look.x, eye.z - look.z), 5.0f, 1e-3f);
    EXPECT_GT(eye.z, look.z);
}

TEST_F(ModesTest, DrivingMovesTheCarForwardWithTheCameraBehind) {
    CManager::SetMode(new CModeGame);
    Frames(5);
    CCar* car = CCar::GetCar(PLAYER_NAME);
    ASSERT_NE(car, nullptr);
    const D3DXVECTOR3 start = *car->GetPos();
    Key(DIK_W, true);
    Frames(60);
    EXPECT_LT(car->GetPos()->z, start.z - 10.0f);
    EXPECT_NEAR(car->GetPos()->x, start.x, 1e-3f);
    EXPECT_GT(CManager::GetCamera()->GetEye()->z, car->GetPos()->z);
}

TEST_F(ModesTest, EveryEndLeavesNoSceneCarOrParticle) {
    struct Case {
        const char* name;
        CMode* (*make)();
    };
    const Case cases[] = {
        {"title", [] { return static_cast<CMode*>(new CModeTitle); }},
        {"game", [] { return static_cast<CMode*>(new CModeGame); }},
        {"result", [] { return static_cast<CMode*>(new CModeResult); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CManager::SetMode(c.make());
        Frames(10);
        ASSERT_GT(SceneCount(), 0u);
        EndMode();
        EXPECT_EQ(SceneCount(), 0u);
        EXPECT_EQ(CCar::GetCar(PLAYER_NAME), nullptr);
        d3d9rec::ClearCalls();
        CEffect3DPoly::Update();
        CEffect3DPoly::Draw();
        EXPECT_TRUE(d3d9rec::CallsNamed("DrawPrimitive").empty());
        // The camera is free again: it looks at (0, 2, 0) from (0, 2, 5).
        CManager::GetCamera()->Update();
        const D3DXVECTOR3 eye = *CManager::GetCamera()->GetEye();
        EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
        EXPECT_NEAR(eye.y, 2.0f, 1e-4f);
        EXPECT_NEAR(eye.z, 5.0f, 1e-4f);
    }
}

TEST_F(ModesTest, EnteringTheGameAgainBuildsEverythingAnew) {
    CManager::SetMode(new CModeGame);
    Frames(2);
    CCar* first = CCar::GetCar(PLAYER_NAME);
    PressEnter();  // result
    PressEnter();  // title
    PressEnter();  // game again
    EXPECT_STREQ(ScreenName(CurrentScreen()), "game");
    EXPECT_EQ(ScenesOf<CSceneSkydome>(4).size(), 1u);
    EXPECT_EQ(ScenesOf<CSceneField>(4).size(), 1u);
    EXPECT_EQ(ScenesOf<CSceneModel>(4).size(), 15u);
    CCar* second = CCar::GetCar(PLAYER_NAME);
    ASSERT_NE(second, nullptr);
    (void)first;
    EXPECT_EQ(GameTestAccess::CarCount(), 1u);
}

TEST_F(ModesTest, TitleBuildsBackdropAndLitOffCircle) {
    CManager::SetMode(new CModeTitle);
    std::vector<CBgCylinder*> bg = ScenesOf<CBgCylinder>(1);
    std::vector<CScene3DPoly*> circle = ScenesOf<CScene3DPoly>(1);
    ASSERT_EQ(bg.size(), 1u);
    ASSERT_EQ(circle.size(), 1u);
    EXPECT_EQ(SceneCount(), 2u);
    EXPECT_EQ(*bg[0]->GetPos(), D3DXVECTOR3(0, -42, 0));
    EXPECT_EQ(*bg[0]->GetSize(), D3DXVECTOR3(1000, 500, 1000));
    EXPECT_EQ(*circle[0]->GetSize(), D3DXVECTOR3(100, 1, 100));
    EXPECT_TRUE(circle[0]->GetLightOff());
    EXPECT_EQ(*circle[0]->GetColorR(), 255);
    EXPECT_EQ(*circle[0]->GetColorG(), 192);
    EXPECT_EQ(*circle[0]->GetColorB(), 64);
}

TEST_F(ModesTest, ResultBuildsOnlyTheBackdropAtGroundLevel) {
    CManager::SetMode(new CModeResult);
    EXPECT_EQ(SceneCount(), 1u);
    std::vector<CBgCylinder*> bg = ScenesOf<CBgCylinder>(1);
    ASSERT_EQ(bg.size(), 1u);
    EXPECT_EQ(*bg[0]->GetPos(), D3DXVECTOR3(0, 0, 0));
    Frames(3);
    EXPECT_EQ(SceneCount(), 1u);
}

// Colour steps come every fifth frame of a class-wide counter that carries
// over from one visit of the screen to the next.
TEST_F(ModesTest, ScreenColourStepsEveryFifthFrameAndKeepsItsPhaseAcrossVisits) {
    for (bool title : {true, false}) {
        SCOPED_TRACE(title ? "title" : "result");
        const int start = (255 << 16) | (192 << 8) | 64;

        CManager::SetMode(title ? static_cast<CMode*>(new CModeTitle) : new CModeResult);
        int previous = start;
        std::vector<int> changes;
        const int frames = 13;
        for (int frame = 1; frame <= frames; ++frame) {
            Frame();
            const int now = BackdropColor(ScenesOf<CBgCylinder>(1)[0]);
            if (now != previous) changes.push_back(frame);
            previous = now;
        }
        ASSERT_GE(changes.size(), 2u);
        EXPECT_LE(changes[0], 5);
        for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 5);

        // Leave without stepping the counter further, come back, and find the
        // next step where the counter puts it.
        EndMode();
        CManager::SetMode(title ? static_cast<CMode*>(new CModeTitle) : new CModeResult);
        EXPECT_EQ(BackdropColor(ScenesOf<CBgCylinder>(1)[0]), (255 << 16) | (255 << 8) | 255);
        int expectedFirst = (changes.back() + 5) - frames;
        previous = start;
        int first = 0;
        for (int frame = 1; frame <= 5 && first == 0; ++frame) {
            Frame();
            if (BackdropColor(ScenesOf<CBgCylinder>(1)[0]) != previous) first = frame;
        }
        EXPECT_EQ(first, expectedFirst);
        EndMode();
    }
}

TEST_F(ModesTest, CycleColorRunsATriangleWaveOnEachChannel) {
    struct Case {
        int steps;
        int r, g, b;
    };
    const Case cases[] = {
        {1, 255, 191, 63},                       // red held at its end for one step, then falling
        {2, 254, 190, 62}, {64, 192, 128, 0},    // blue reaches 0 and turns
        {65, 191, 127, 1}, {511, 255, 191, 63},  // one whole period after the first step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        CModeTitle title;
        CModeResult result;
        title.SetColor(255, 192, 64);
        result.SetColor(255, 192, 64);
        for (int i = 0; i < c.steps; ++i) {
            title.CycleColor(1);
            result.CycleColor(1);
        }
        EXPECT_EQ(*title.GetR(), c.r);
        EXPECT_EQ(*title.GetG(), c.g);
        EXPECT_EQ(*title.GetB(), c.b);
        EXPECT_EQ(*result.GetR(), c.r);
        EXPECT_EQ(*result.GetG(), c.g);
        EXPECT_EQ(*result.GetB(), c.b);
    }
    // Bigger steps stop at the ends too.
    CModeTitle title;
    title.SetColor(250, 3, 128);
    title.CycleColor(10);
    EXPECT_EQ(*title.GetR(), 255);
    EXPECT_EQ(*title.GetG(), 0);
    EXPECT_EQ(*title.GetB(), 118);
    title.CycleColor(10);
    EXPECT_EQ(*title.GetR(), 245);
    EXPECT_EQ(*title.GetG(), 10);
    EXPECT_EQ(*title.GetB(), 108);
}

TEST_F(ModesTest, ScreensSpawnOneParticlePerFrameOnTheRing) {
    for (bool title : {true, false}) {
        SCOPED_TRACE(title ? "title" : "result");
        CManager::SetMode(title ? static_cast<CMode*>(new CModeTitle) : new CModeResult);
        Frames(9);
        // Only the direction of the two draws counts: the point is 51 along it.
        srand(4242);
        const float r1 = static_cast<float>(rand() % 720 - 360) * 0.01f;
        const float r2 = static_cast<float>(rand() % 720 - 360) * 0.01f;
        const float length = std::hypot(r1, r2);
        srand(4242);
        d3d9rec::ClearCalls();
        Frame();

        std::vector<Point> drawn = RingParticleDraws();
        ASSERT_EQ(drawn.size(), 10u);
        std::set<int> ages;
        for (const Point& p : drawn) ages.insert(Age(p));
        EXPECT_EQ(ages, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // The newest, moved once by the pool, sits where the two draws point.
        auto newest = [&] {
            for (const Point& p : drawn)
                if (Age(p) == 1) return p;
            return Point{0, 0, 0, -1};
        };
        EXPECT_NEAR(newest().x, 51.0f * r1 / length, 1e-3f);
        EXPECT_NEAR(newest().y, 0.1f, 1e-5f);
        EXPECT_NEAR(newest().z, 51.0f * r2 / length, 1e-3f);

        // Both draws 360: atan2(0, 0) = 0, and the particle starts at (51, 0, 0).
        srand(SEED_BOTH_360);
        ASSERT_EQ(rand() % 720, 360);
        ASSERT_EQ(rand() % 720, 360);
        srand(SEED_BOTH_360);
        d3d9rec::ClearCalls();
        Frame();
        drawn = RingParticleDraws();
        EXPECT_NEAR(newest().x, 51.0f, 1e-4f);
        EXPECT_NEAR(newest().y, 0.1f, 1e-5f);
        EXPECT_NEAR(newest().z, 0.0f, 1e-4f);
        EndMode();
    }
}

// Every frame the backdrop (and the title's circle) take the screen's colour,
// opaque. Each particle keeps the colour of the frame that spawned it at full
// alpha and loses 1/184 of its half side a frame. Fixed values: the colour
// starts at (255, 192, 64), and its first step gives (255, 191, 63).
TEST_F(ModesTest, ScreensColourBackdropCircleAndParticles) {
    const D3DCOLOR start = 0xFFFFC040, stepped = 0xFFFFBF3F;
    for (bool title : {true, false}) {
        SCOPED_TRACE(title ? "title" : "result");
        CManager::SetMode(title ? static_cast<CMode*>(new CModeTitle) : new CModeResult);
        CBgCylinder* bg = ScenesOf<CBgCylinder>(1).at(0);
        CScene3DPoly* circle = title ? ScenesOf<CScene3DPoly>(1).at(0) : nullptr;
        int frames = 0;
        do {
            d3d9rec::ClearCalls();
            Frame();
            ++frames;
            if (circle) {
                EXPECT_EQ(Argb(circle), Argb(bg)) << "frame " << frames;
            }
        } while (Argb(bg) == start && frames < 5);
        EXPECT_EQ(Argb(bg), stepped);

        const std::vector<Point> drawn = RingParticleDraws();
        EXPECT_EQ(drawn.size(), static_cast<size_t>(frames));
        const std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::EffectVtxBuff(), 4 * 512);
        ASSERT_EQ(v.size(), 4u * 512u);
        for (const Point& p : drawn) {
            SCOPED_TRACE(Age(p));
            const VERTEX_3D* quad = &v[4 * p.slot];
            const float half = 1.0f - static_cast<float>(Age(p)) / 184.0f;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(quad[k].diffuse, Age(p) == 1 ? stepped : start);
            EXPECT_NEAR(quad[0].pos.x, -half, 1e-5f);
            EXPECT_NEAR(quad[0].pos.y, half, 1e-5f);
            EXPECT_NEAR(quad[3].pos.x, half, 1e-5f);
            EXPECT_NEAR(quad[3].pos.y, -half, 1e-5f);
        }
        EndMode();
    }
}

TEST_F(ModesTest, ParticlesLiveNinetyOneDrawnFrames) {
    CManager::SetMode(new CModeTitle);
    Frames(150);
    d3d9rec::ClearCalls();
    Frame();
    EXPECT_EQ(RingParticleDraws().size(), 91u);
}

TEST_F(ModesTest, LeavingTheTitleEndsItsParticlesInTheSameFrame) {
    CManager::SetMode(new CModeTitle);
    Frames(20);
    d3d9rec::ClearCalls();
    Key(DIK_RETURN, true);
    Frame();
    EXPECT_STREQ(ScreenName(CurrentScreen()), "game");
    EXPECT_TRUE(RingParticleDraws().empty());
}

}  // namespace
