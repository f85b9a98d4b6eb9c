// The whole program on the OpenGL device: WinMain runs frame by frame on the
// fake clock, Enter is pressed through the injected keyboard, and a frame of
// each screen is read back and looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "framework/main.h"
#include "framework/renderer.h"
#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/d3d9_testing.h"
#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/soundengine/sound_engine_testing.h"
#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"
#include "scene/scene.h"

namespace {

// Copies the frame when the scene lists draw their last list, after the
// scenes and particles and before the debug text and the present; then
// asks to be released.
class CFrameProbe : public CScene {
public:
    explicit CFrameProbe(d3d9test::Frame* out) : CScene(MAX_SCENE_PRIORITY - 1), m_out(out) {}
    void Init() override {}
    void Uninit() override {}
    void Update() override {}
    void Draw() override {
        *m_out = d3d9test::ReadFrame(CRenderer::GetDevice());
        Release();
    }

private:
    d3d9test::Frame* m_out;
};

struct Rgb {
    int r, g, b;
};
Rgb Channels(D3DCOLOR c) {
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
            static_cast<int>(c & 0xFF)};
}

// Mean colour of a rectangle of the frame.
Rgb Mean(const d3d9test::Frame& f, int x0, int y0, int x1, int y1) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb c = Channels(f.At(x, y));
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// What the run does, by frame number: keys, captures and the end.
struct Script {
    std::map<int, std::pair<int, bool>> keys;  // frame -> (DIK code, down)
    std::map<int, d3d9test::Frame*> captures;  // frame -> where the frame goes
    int lastFrame = 0;
};

Script* g_script = nullptr;
int g_frame = 0;
DWORD g_now = 0;

// The frame loop asks the clock once per pass without messages; every call
// moves 17 ms on, so every pass runs one frame step. Between two steps the
// script acts for the coming frame.
DWORD ScriptedClock() {
    g_now += 17;
    ++g_frame;
    auto key = g_script->keys.find(g_frame);
    if (key != g_script->keys.end()) dinputtest::SetKey(key->second.first, key->second.second);
    auto capture = g_script->captures.find(g_frame);
    if (capture != g_script->captures.end()) new CFrameProbe(capture->second);
    if (g_frame == g_script->lastFrame) PostQuitMessage(0);
    return g_now;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!d3d9test::GlAvailable()) GTEST_SKIP() << "no display for an OpenGL device";
        d3d9::SetBackend(d3d9::Backend::GL);
        dinputtest::Reset();
        soundtest::SetOutput(soundtest::Output::Null);
        g_frame = 0;
        g_now = 1000;
        g_script = &script_;
        win32test::SetClock(ScriptedClock);
    }
    void TearDown() override {
        win32test::SetClock({});
        dinputtest::Reset();
        soundtest::Reset();
        g_script = nullptr;
    }
    static void Save(const char* name, const d3d9test::Frame& f) {
        const char* dir = std::getenv("DRIVEGAME_E2E_DUMP");
        if (!dir) return;
        std::string path = std::string(dir) + "/" + name + ".ppm";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return;
        std::fprintf(out, "P6\n%d %d\n255\n", f.width, f.height);
        for (D3DCOLOR c : f.pixels) {
            const Rgb p = Channels(c);
            std::fputc(p.r, out);
            std::fputc(p.g, out);
            std::fputc(p.b, out);
        }
        std::fclose(out);
    }
    Script script_;
};

TEST_F(EndToEndTest, EnterCyclesThroughTheThreeScreens) {
    d3d9test::Frame title, game, driven, result, titleAgain;
    script_.captures[30] = &title;
    script_.keys[40] = {DIK_RETURN, true};  // to the game
    script_.keys[41] = {DIK_RETURN, false};
    script_.captures[60] = &game;
    script_.keys[61] = {DIK_W, true};
    script_.captures[120] = &driven;
    script_.keys[121] = {DIK_W, false};
    script_.keys[130] = {DIK_RETURN, true};  // to the result
    script_.keys[131] = {DIK_RETURN, false};
    script_.captures[160] = &result;
    script_.keys[170] = {DIK_RETURN, true};  // back to the title
    script_.keys[171] = {DIK_RETURN, false};
    script_.captures[200] = &titleAgain;
    script_.lastFrame = 210;

    char name[] = "drivegame";
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, name, 10), 0);

    for (auto [label, frame] :
         {std::pair{"title", &title}, std::pair{"game", &game}, std::pair{"driven", &driven},
          std::pair{"result", &result}, std::pair{"title-again", &titleAgain}}) {
        SCOPED_TRACE(label);
        ASSERT_EQ(frame->width, 800);
        ASSERT_EQ(frame->height, 600);
        Save(label, *frame);
    }

    // Title: the backdrop fades from black at the top to the screen's warm
    // colour at the bottom.
    for (const d3d9test::Frame* f : {&title, &titleAgain}) {
        const Rgb top = Mean(*f, 0, 0, 800, 60);
        const Rgb bottom = Mean(*f, 0, 500, 800, 600);
        EXPECT_LT(top.r + top.g + top.b, 150);
        EXPECT_GT(bottom.r, 180);
        EXPECT_GE(bottom.r, bottom.g);
        EXPECT_GT(bottom.g, bottom.b);
        EXPECT_LT(bottom.b, bottom.r - 60);
    }

    // Game: sky above, grass at the sides below, the figure in front of the
    // car in the middle.
    const Rgb sky = Mean(game, 0, 0, 150, 100);
    EXPECT_GT(sky.b, sky.r + 40);
    const Rgb grass = Mean(game, 0, 450, 150, 600);
    EXPECT_GT(grass.g, grass.r + 20);
    EXPECT_GT(grass.g, grass.b + 20);
    const Rgb figure = Mean(game, 380, 180, 420, 220);
    EXPECT_GT(figure.r, 150);
    EXPECT_GT(figure.g, 150);
    EXPECT_GT(figure.b, 150);

    // After a second of W the car has left the figure behind: the middle
    // shows the arena, the red car stands at the bottom.
    const Rgb middle = Mean(driven, 380, 180, 420, 220);
    EXPECT_GT(middle.g, middle.r + 20);
    const Rgb car = Mean(driven, 360, 500, 440, 560);
    EXPECT_GT(car.r, car.g + 60);
    EXPECT_GT(car.r, car.b + 60);

    // Result: the backdrop stands on the ground, so below the horizon there
    // is only the clear colour.
    const Rgb below = Mean(result, 0, 400, 800, 600);
    EXPECT_EQ(below.r + below.g + below.b, 0);
    const Rgb horizon = Mean(result, 0, 270, 800, 290);
    EXPECT_GT(horizon.r, 100);
    EXPECT_GT(horizon.r, horizon.b + 40);
}

}  // namespace
